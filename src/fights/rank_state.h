#pragma once
// The rankings, the podium and record verification: state held by the hub.
#include <QHash>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "ui/medal_colors.h"

namespace dorzan {

class App;

struct RankState {
    QString rank_boss = QString::fromUtf8(FIGHT_BOSSES[0]);
    QString rank_boss_prev = QString::fromUtf8(FIGHT_BOSSES[0]);  // the boss of the last build
    int rank_size = 4;
    int rank_page = 0;
    std::optional<QJsonObject> rank_data, rank_wait_data;
    std::array<QPixmap, 3> podium_pics;     // the podium steps by place, replaced at every build
    std::optional<QString> rank_wait_pick;  // the picked claim's id
    std::optional<int> rank_wait_n;         // a waiting count that came before the main window
    QHash<QString, QPixmap> fight_thumbs;   // screenshot name -> its thumbnail, kept for the run
    QPointer<QWidget> rank_fix_win;
};

}  // namespace dorzan
