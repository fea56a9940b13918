#pragma once
// The hub's side of the boss-fight recorder: starting and watching the worker, draining its notes,
// reporting finished fights to the service, the live line and the pictures of this run's fights.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

class App;

inline constexpr int FIGHT_MAX_RESTARTS = 5;
inline constexpr int FIGHT_POLL_MAX = 50;
inline constexpr int FIGHT_STOP_WAIT_MS = 2000;  // how long quit waits for the recorder to end

// The recorder can run here: window services, the array library and a test grab.
bool fight_can_run(QString* why = nullptr);
void fight_start(App& app);
void fight_watch(App& app);
void fight_poll(App& app);
void fight_note(App& app, const QJsonObject& note);
void fight_stop(App& app);
void fight_clean(App& app);
// Sends the fight_log requests that found the link down, in order, while it takes them.
void fight_send_unsent(App& app);
// The live line from the last "now" note; empty without a fight.
QString fight_now_text(const QJsonObject& now);
// The local pictures of a record of this run: `start`, `end` and `near` when present, each a path
// inside the fight folder's "확인"; nothing unless start and end are both there.
std::optional<QJsonObject> fight_shots_of(const App& app, const QJsonValue& id);
// The id of a record as the maps key it: a number without decimals, or the text.
QString fight_id_text(const QJsonValue& id);
// The party of the current character in the party finder: the mates of its newest party, at most four.
QStringList party_mates_now(const App& app);

}  // namespace dorzan
