#pragma once
// Season medals: the medal pictures in their two styles, the caches that keep them for the run,
// a nickname's best crown and its tooltip text, and the season months in Korean time.
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPixmap>
#include <QString>
#include <optional>

#include "ui/medal_colors.h"

class QLabel;
class QWidget;

namespace dorzan {

struct MedalState;

// One crown or award record as the server sends it: rank, size, boss, month, style, fresh.
using Crown = QJsonObject;
using Award = QJsonObject;
// Full nickname -> list of Crown, as in the event `crowns`.
using CrownMap = QJsonObject;

inline constexpr const char* MEDAL_FLAG_FROM = "2026-10";

// "old" or "flag".
QString medal_style(const QJsonObject& record);

// Boss index inside flag keys: the place in FIGHT_BOSSES, 0 for an unknown boss.
int medal_boss_index(const QString& boss);

// px x px pictures with alpha. Throw std::runtime_error when a picture cannot be made.
QImage draw_rank_icon(int size, const QString& boss, int rank, int px, const QString& style = "flag");
QImage draw_rank_icon_old(int size, const QString& boss, int rank, int px);

std::optional<QPixmap> rank_icon(MedalState& hub, int size, const QString& boss, int rank, int px = 16,
                                 const QString& style = "flag");

std::optional<Crown> crown_of(const MedalState& hub, const QString& nick);
QString crown_text(const Crown& crown);

// The medal label put before a nickname, or nullptr when the nickname wears none.
QLabel* crown_label(MedalState& hub, QWidget* parent, const QString& nick, const QString& background,
                    int px = 16);

QString kst_month_now();
QString kst_month_at(qint64 epoch_secs);
// The month before a month text; an empty text for one that is not a month.
QString prev_month_of(const QString& month);

}  // namespace dorzan
