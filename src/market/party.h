#pragma once
// The party finder's rules and hub operations: the party record's readings, the filter, the
// requests of the page and its cards, and the branches of the party events and results.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <functional>

namespace dorzan {

class App;

// Why a party action failed, by reason word ("하지 못했습니다." for others).
QString party_why(const QString& why);
// Why a joined party vanished, by reason word (empty for others).
QString party_gone_why(const QString& why);

// Readings of a PartyPost.
int party_need(const QJsonObject& p);  // 1 when missing or zero
int party_now(const QJsonObject& p);   // `count`, else the number of `mates`
bool party_is_full(const QJsonObject& p);
bool party_mine(const App& app, const QJsonObject& p);    // the recruiter is me
bool party_joined(const App& app, const QJsonObject& p);  // one of `mates` is me
bool party_asked(const App& app, const QJsonObject& p);   // one of `asks` is me

// The parties the page shows, in the order of `parties`.
QJsonArray party_shown(const App& app);
void party_find(App& app, const QString& text);
void party_toggle_open(App& app);
void got_party(App& app, const QJsonObject& ev);
void got_party_one(App& app, const QJsonObject& ev);
void party_new_open(App& app);
void party_asks_open(App& app, const QJsonObject& p);
void party_do(App& app, const QString& kind, const QJsonObject& p);
void party_delete(App& app, const QJsonObject& p);
void party_ask(App& app, const QJsonObject& p);
void party_voice(App& app, const QJsonObject& p);
void party_gone_clear(App& app);
void party_auto_toggle(App& app);

// Event branches and the result row.
void got_party_auto_set(App& app, const QJsonObject& ev);
void got_party_join(App& app, const QJsonObject& ev);
void got_party_full(App& app, const QJsonObject& ev);
void got_party_ask_new(App& app, const QJsonObject& ev);
void got_party_in(App& app, const QJsonObject& ev);
void got_party_no(App& app, const QJsonObject& ev);
void got_party_gone_mine(App& app, const QJsonObject& ev);
void got_party_voice(App& app, const QJsonObject& ev);
void party_done(App& app, const QJsonObject& reply);

// Redraws the shown party page in place now, or once at the end of this pass.
void party_redraw(App& app);
void party_redraw_soon(App& app);

// The party posts as the service last sent them.
const QJsonArray& party_list(const App& app);

}  // namespace dorzan
