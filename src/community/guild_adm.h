#pragma once
// New guilds (the request window, its upload and the staff approval page) and guild
// administration (the guild list and the relay settings window).
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>

#include "ui/child_window.h"

class QLabel;

namespace dorzan {

class GuildList;

class App;
class HintEntry;
class Toggle;

// A screenshot larger than this (20 MiB) is refused before it is read.
inline constexpr qint64 GUILD_SHOT_MAX = 20971520;

struct RelayItem {
    const char* key;
    const char* title;
    const char* sub;
};
// The switches of the settings window, in order.
extern const std::array<RelayItem, 4> RELAY_ITEMS;

// Closes an open request window and opens a new one.
void guild_new_open(App& app);

class GuildNewWindow : public ChildWindow {
    Q_OBJECT
  public:
    explicit GuildNewWindow(App& app);
    void pick();
    void apply();
    void close();
    const QString& path() const { return path_; }
    HintEntry* name_entry() const { return name_; }
    QLabel* shot_box() const { return box_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    HintEntry* name_ = nullptr;
    QLabel* box_ = nullptr;
    QString path_;
};

// The event `guild_shot`: files the request with the stored shot's name.
void guild_shot_done(App& app, const QJsonObject& ev);
// The `done` of `guild_new`.
void guild_new_result(App& app, const QJsonObject& r);

void build_guild_news(App& app, QWidget* page);
// Approves (after a yes) or refuses (with an optional reason) one request; the list is asked
// for again 600 ms after an answer went out.
void guild_news_answer(App& app, const QJsonObject& request, bool yes);
// Opens a record's stored screenshot in the web browser.
void guild_shot_open_in_browser(App& app, const QJsonObject& rec);

void build_guilds_adm(App& app, QWidget* page);
// "26.10.24", "—" when missing or unreadable.
QString adm_guild_when(const QString& iso);
// seen_text of the moment; "기록 없음" for missing or 0, "—" when unreadable.
QString adm_guild_last(const QJsonValue& epoch);
// The local filter: srv empty or the guild's server; q empty or in the name or the bare master.
QJsonArray adm_guild_filter(const QJsonArray& guilds, const QString& q, const QString& srv);
// The same on the staff's kept list, whose words are read once.
QJsonArray adm_guild_filter(const GuildList& guilds, const QString& q, const QString& srv);
// The failure text of `adm_guilds` / `adm_guild_set`.
QString adm_guild_why(const QString& why);

class GuildSetWindow : public ChildWindow {
    Q_OBJECT
  public:
    GuildSetWindow(App& app, const QJsonObject& guild);
    void fill_stat(const QJsonObject& stat);
    // Refills the statistics from a new guild list; the switches stay as set.
    void refresh(const QJsonArray& guilds);
    void save();
    void close();

    const QJsonObject& guild() const { return guild_; }
    QJsonObject switches() const;
    Toggle* toggle(const QString& key) const;
    bool saving() const { return saving_; }
    QString stat_text() const;  // the statistics box's texts, for tests

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QJsonObject guild_;
    std::array<Toggle*, 4> toggles_{};
    QWidget* stat_ = nullptr;
    bool saving_ = false;
};

// The `done` of `adm_guilds` and `adm_guild_set`.
void adm_guild_result(App& app, const QJsonObject& r);

}  // namespace dorzan
