#pragma once
// The rankings, the podium and record verification: state held by the hub.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "ui/medal_colors.h"

namespace dorzan {

struct RankState {
    QString rank_boss = QString::fromUtf8(FIGHT_BOSSES[0]);
    int rank_size = 4;
    std::optional<QJsonObject> rank_data, rank_wait_data;
    QPointer<QWidget> rank_fix_win;
};

}  // namespace dorzan
