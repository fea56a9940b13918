#pragma once
// The guild page and its membership actions: head card, tabs, member and join-request rows, the
// questions behind each action, and the invitation and deletion windows.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <utility>

#include "ui/child_window.h"

class QLabel;

namespace dorzan {

class App;
class HintEntry;
class Scroller;
struct MenuItem;

// The guild record arrived (or the answer that there is none).
void got_guild(App& app, const QJsonObject& ev);
// The user is out of the guild (removed, or the guild deleted): the failure notice `text`.
void guild_out_of(App& app, const QString& text);

// The tab bar's (key, text) items for the record and role; moves app.guild_tab off "relay" when
// the relay is off.
QList<std::pair<QString, QString>> guild_tab_items(App& app);

void build_guild(App& app, QWidget* page);
QWidget* guild_mate_row(App& app, QWidget* parent, const QJsonObject& mate);
QWidget* guild_ask_row(App& app, QWidget* parent, const QJsonObject& ask);

void guild_tab_to(App& app, const QString& tab);
void guild_ask_open(App& app);
void guild_ask_send(App& app, const QString& name);
void guild_ask_answer(App& app, const QString& nick, bool yes);
void guild_invite_open(App& app);
void guild_invited(App& app, const QJsonObject& ev);
void guild_notice_open(App& app);
void guild_leave(App& app);
// The member menu's own rows (the menu adds its profile row first).
QList<MenuItem> guild_mate_menu_rows(App& app, const QJsonObject& mate);
void guild_mate_menu(App& app, const QJsonObject& mate);
void guild_hand_over(App& app, const QString& nick);
void guild_kick(App& app, const QString& nick);
void guild_delete_open(App& app);

class GuildDeleteWindow : public ChildWindow {
    Q_OBJECT
  public:
    explicit GuildDeleteWindow(App& app);
    void go();
    HintEntry* entry() const { return entry_; }

  private:
    App& app_;
    QString name_;
    HintEntry* entry_ = nullptr;
};

class GuildInviteWindow : public ChildWindow {
    Q_OBJECT
  public:
    // Tests shorten the search delay by this factor.
    static inline double time_scale = 1.0;
    // state -> (text, colour before the theme).
    static const QMap<QString, std::pair<QString, QString>>& STATE();

    explicit GuildInviteWindow(App& app);
    void typed();
    void ask();
    void show_people(const QJsonObject& reply);
    void render();
    void invite(const QString& nick);
    void mark(const QString& nick, const QString& state);
    void close();

    const QString& server() const { return server_; }
    const QStringList& people() const { return people_; }
    QString state_of(const QString& nick) const { return states_.value(nick); }
    HintEntry* search() const { return search_; }
    Scroller* rows() const { return list_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QString server_;
    QStringList people_;
    QMap<QString, QString> states_;
    QTimer search_timer_;
    HintEntry* search_ = nullptr;
    Scroller* list_ = nullptr;
};

GuildInviteWindow* ginvite_window(const App& app);
// The `who` replies tagged "ginvite", for the open invitation window (none: dropped).
void ginvite_who(App& app, const QJsonObject& ev);

// The guild record as stored, nothing outside a guild; the user's role and the page's shown tab.
const QJsonObject* guild_record(const App& app);
QString guild_role(const App& app);
QString guild_shown_tab(const App& app);
// Replaces one field of the stored guild record (outside a guild: nothing).
void guild_record_put(App& app, const QString& key, const QJsonValue& value);
// Whether a new guild's request waits for the operators' answer (the no-guild page's line).
void guild_wait_set(App& app, bool waiting);

}  // namespace dorzan
