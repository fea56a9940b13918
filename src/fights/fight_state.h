#pragma once
// The boss-fight records and rankings state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QProcess;

namespace dorzan {

inline const QStringList FIGHT_BOSSES{QStringLiteral("브리 레흐 3관"), QStringLiteral("브리 레흐 4관"),
                                      QStringLiteral("탈라 가흐"), QStringLiteral("크롬 바스 심연")};

struct FightState {
    QJsonObject crowns;  // full nickname -> list of Crown
    QPointer<QWidget> fight_now_lbl;
    QMap<int, QJsonObject> fight_local;  // local number -> the recorder's note of a finished fight
    QMap<QString, int> fight_ids;        // the service's record id -> local number
    std::optional<QJsonObject> fight_data;
    std::optional<QString> fight_day;
    QString rank_boss = FIGHT_BOSSES.first();
    int rank_size = 4;
    std::optional<QJsonObject> rank_data, rank_wait_data;
    QPointer<QWidget> rank_fix_win;
    QPointer<QProcess> fight_proc;
};

class App;
// Asks for the user's fight records of the day shown (`fight_mine` {day}).
void fight_ask(App& app);

}  // namespace dorzan
