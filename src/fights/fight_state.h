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

#include "ui/medal_colors.h"

class QProcess;

namespace dorzan {

struct FightState {
    QPointer<QWidget> fight_now_lbl;
    QMap<int, QJsonObject> fight_local;  // local number -> the recorder's note of a finished fight
    QMap<QString, int> fight_ids;        // the service's record id -> local number
    std::optional<QJsonObject> fight_data;
    std::optional<QString> fight_day;
    QPointer<QProcess> fight_proc;
};

class App;
// Asks for the user's fight records of the day shown (`fight_mine` {day}).
void fight_ask(App& app);

}  // namespace dorzan
