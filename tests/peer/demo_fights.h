#pragma once
// The fight demo's records as other demo files see them: the ranking demo marks a submitted run.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace dorzan::peer {

// The run with that id in any day; empty when there is none.
QJsonObject demo_fight_run(const QJsonValue& id);
// Sets the run's ranking status ("wait", "ok", "no").
void demo_fight_mark(const QJsonValue& id, const QString& status);

}  // namespace dorzan::peer
