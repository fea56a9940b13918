#pragma once
// The boss-fight recorder and records state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "hub/worker_pipe.h"
#include "ui/medal_colors.h"

namespace dorzan {

struct FightState {
    QPointer<QWidget> fight_now_lbl;
    QMap<int, QJsonObject> fight_local;  // local number -> the recorder's note of a finished fight
    QMap<QString, int> fight_ids;        // the service's record id -> local number
    std::optional<QJsonObject> fight_data;
    std::optional<QString> fight_day;
    std::unique_ptr<WorkerProc> fight_proc;  // the recorder worker while one is held
    std::shared_ptr<FrameQueue> fight_q;     // its notes; made at the first start, kept for the run
};

class App;
// Asks for the user's fight records of the day shown (`fight_mine` {day}).
void fight_ask(App& app);

}  // namespace dorzan
