#pragma once
// The glowing nickname of a fresh solo first place, and the name label that shows it.
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

#include "ui/medals.h"

class QLabel;
class QWidget;

namespace dorzan {

// The folders searched for the glow font: "Fonts" under the Windows folder (WINDIR).
QStringList glow_font_dirs();

// The nickname's glow colour as "#rrggbb", or nothing.
std::optional<QString> glow_color(const MedalState& hub, const QString& nick);
std::optional<QString> glow_font_file(bool bold);
// The text drawn glowing at a point size, or nothing when no font is found or drawing fails.
std::optional<QPixmap> glow_text(MedalState& hub, const QString& text, int size, bool bold,
                                 const QString& colour, const QString& background);

// A label showing text: the glowing picture when the nickname glows, else a plain label.
// bg defaults to the parent's background, fg to SILVER.
QLabel* name_label(MedalState& hub, QWidget* parent, const QString& nick, const QString& text, int size = 10,
                   bool bold = false, const QString& bg = {}, const QString& fg = {});

}  // namespace dorzan
