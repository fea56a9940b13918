#pragma once
// The boss-fight recorder and records state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "hub/worker_spawn.h"
#include "ui/medal_colors.h"

namespace dorzan {

class App;
class FrameQueue;
class WorkerProc;

struct FightState {
    QPointer<QWidget> fight_now_lbl;
    QJsonObject fight_now;               // the recorder's last "now" note
    QMap<int, QJsonObject> fight_local;  // local number -> the recorder's note of a finished fight
    QMap<QString, int> fight_ids;        // the service's record id (as text) -> local number
    int fight_seq = 0;                   // the last local number given out
    int fight_restarts = 0;              // watchdog restarts in this run; never reset
    std::optional<QJsonObject> fight_data;
    std::optional<QString> fight_day;
    QString fight_filter = QStringLiteral("all");  // "all" or "clear"
    QSet<QString> fight_open;                      // opened failure groups by their newest run's id
    std::unique_ptr<WorkerProc> fight_proc;        // the recorder worker while one is held
    std::shared_ptr<FrameQueue> fight_q;           // its notes; made at the first start, kept for the run
    QList<QJsonObject> fight_unsent;               // fight_log requests the link did not take, in order
    // The worker's program and arguments (empty: this executable as the "fight" worker); tests
    // start a scripted stand-in. The hub adds the fight folder to the first frame.
    WorkerSpawn fight_spawn;
    int fight_poll_gap = 500, fight_watch_gap = 15000;  // ms
};

}  // namespace dorzan
