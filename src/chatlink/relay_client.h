#pragma once
// The hub's side of the guild-chat relay: the reader process (start, stop, poll, progress tick)
// and the relay client (whether to read, the state reported to the service, the phrase, the
// pooled glyph bank, the service's requests passed to the reader and their answers).
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace dorzan {

struct RelayOptions;

class App;

inline constexpr int RELAY_POLL_MS = 150, RELAY_POLL_FIRST_MS = 500, RELAY_POLL_MAX = 50;
inline constexpr int RELAY_BEAT_MS = 60000, RELAY_GLYPH_FIRST_MS = 30000, RELAY_RESYNC_MS = 5000;
inline constexpr int RELAY_TICK_MS = 250, RELAY_STOP_GRACE_MS = 1500, RELAY_STOP_WAIT_MS = 500;

// The reader process.
void relay_start(App& app);
// Returns at once: the process gets its grace and is ended off the main thread.
void relay_stop(App& app);
// At quit: the stop, then a bounded wait for every worker stop still under way.
void relay_quit(App& app);
void relay_poll(App& app);  // one turn, then the next after 150 ms
// One turn of the poll without scheduling the next: the notes taken, then the death check.
void relay_poll_turn(App& app);
void relay_note(App& app, const QJsonObject& note);
void relay_prog_tick(App& app);
// The step text and bar fraction of a link's progress.
QString relay_step_text(const QString& stage);
double relay_bar_frac(const QString& stage, double frac);
bool relay_alive(App& app);
// Puts a command on the running reader's queue; false when none runs or the put failed.
bool relay_put(App& app, const QJsonValue& cmd);

// The relay client.
QJsonObject relay_guild(const App& app);
bool relay_share(const App& app);
// The platform can find and grab the game window.
bool relay_capable();
bool relay_want(const App& app);
QString relay_cur_key(const App& app);
void relay_sync(App& app);
void relay_tell(App& app, bool force = false);
void relay_beat(App& app);
void relay_glyph_tick(App& app);
void relay_set_share(App& app, bool on);
void relay_recal(App& app);
void relay_set_cfg(App& app, const QString& field, const QJsonValue& value);
void relay_ask_phrase(App& app);
void relay_copy_phrase(App& app);
void got_relay_phrase(App& app, const QJsonObject& ev);
void got_relay_glyphs(App& app, const QJsonObject& ev);
// The notice and its dot for the answer to the user's own correction.
std::pair<QString, bool> relay_fix_done_text(const QJsonObject& ev);
// Redraws the guild page when it is shown (on any tab, or only on the relay tab).
void relay_redraw(App& app, bool relay_tab_only = false);

// Seconds of the epoch; tests set their own clock on the hub (relay_clock).
double relay_now(const App& app);

// Reads "이어받기.json" once; a missing, unreadable or malformed file gives all four as nothing.
RelayOptions relay_load();

}  // namespace dorzan
