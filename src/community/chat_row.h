#pragma once
// The chat-line row of a ChatView, shared by public and guild chat: pills, medal, glowing name,
// painted @-tags, the hover action and the nickname menu; the service notice card; the alliance
// pill colours.
#include <QJsonObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "ui/chat_view.h"

class QTextEdit;

namespace dorzan {

class App;
class Pill;

// An action on a line (delete one's own, correct a relayed one).
using LineAction = std::function<void(App&, const QJsonObject& item)>;

// The row of one item: a notice card for `sys` "notice", else a chat line.
std::unique_ptr<ViewRow> chat_row(App& app, const QJsonObject& item, LineAction on_del = {},
                                  LineAction on_fix = {});
std::unique_ptr<ViewRow> notice_row(App& app, const QJsonObject& item);

// The painted runs of a tagged text, in its own character positions.
QList<QTextLayout::FormatRange> tag_formats(App& app, const QJsonObject& item);
// The tagged text as a read-only text box (for places outside a ChatView).
QTextEdit* tag_text(App& app, QWidget* parent, const QJsonObject& item, const QString& bg);

// The AI mark shows: the user's guild's relay has `ai_tag` on.
bool ai_tag_on(const App& app);

// The alliance colours by place (text, fill, outline; dark design).
struct AllyColour {
    const char* fg;
    const char* fill;
    const char* outline;
};
extern const std::array<AllyColour, 7> ALLY_COLORS;
// The pill face of an allied guild: its place in the alliance, modulo 7; a guild not in it takes
// the second colour.
PillFace ally_face(const App& app, const QString& name);
Pill* ally_pill(App& app, QWidget* parent, const QString& name);

}  // namespace dorzan
