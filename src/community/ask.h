#pragma once
// Questions to the operators: the user's question page and the staff's answering page.
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace dorzan {

class App;

// The kinds in button order; the text itself is sent.
extern const QStringList ASK_KINDS;
// Questions longer than this are sent cut; the staff's answers too.
inline constexpr int ASK_MAX = 500;
// A screenshot larger than this is refused before it is read.
inline constexpr qint64 ASK_SHOT_MAX = 20971520;
// The failure text of `ask_send`.
QString ask_why(const QString& why);

void build_ask(App& app, QWidget* page);
QWidget* ask_row(App& app, QWidget* parent, const QJsonObject& q, bool staff);
void build_ask_wait(App& app, QWidget* page);

void ask_keep(App& app);
void ask_pick(App& app, const QString& kind);
void ask_shot_pick(App& app);
void ask_shot_drop(App& app);
void ask_send(App& app);
void ask_reply(App& app, const QJsonObject& q, const QString& text);

// Router branches.
void got_ask_mine(App& app, const QJsonObject& ev);
void got_ask_wait(App& app, const QJsonObject& ev);
void got_ask_count(App& app, const QJsonObject& ev);
void got_ask_reply(App& app, const QJsonObject& ev);
void ask_send_result(App& app, const QJsonObject& r);
void ask_reply_result(App& app, const QJsonObject& r);

}  // namespace dorzan
