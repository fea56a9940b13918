#pragma once
// The application hub: created once, owns the note queue, the server link, the signed-in
// account and every feature's state, and routes notes, events and results on the main thread.
#include <QIcon>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "hub/account.h"
#include "hub/hooks.h"
#include "hub/link.h"
#include "hub/note_queue.h"
#include "hub/owned.h"
#include "hub/pages.h"
#include "hub/routers.h"
#include "hub/window_calls.h"

class QTcpServer;
class QThread;

namespace dorzan {

struct ShellState;
struct TrayState;
struct AppLinkState;
struct CharsState;
struct MedalState;
struct ChatState;
struct GuildState;
struct GuildChatState;
struct MsgState;
struct RoomState;
struct PeopleState;
struct CalState;
struct DiscordState;
struct GuildAdmState;
struct ProfileState;
struct ReportState;
struct MemberState;
struct AskState;
struct HornState;
struct AucState;
struct ItemState;
struct TradeBoardState;
struct PartyState;
struct RelayState;
struct OverlayState;
struct FightState;
struct RankState;
class HubKit;
class KitHost;
class OneListener;
class Toasts;

struct AppOptions {
    LinkOptions link;                          // address, trust store, version, waits
    std::function<QJsonObject()> read_config;  // the remote application configuration
    QString version;                           // APP_VERSION
    int poll_gap = 50;
    int begin_delay = 300;
    int greet_main_delay = 1400;   // greeting on the splash -> main window
    int greet_verify_delay = 900;  // unverified greeting on the splash -> verification
    bool autostart = true;         // schedule poll and begin from the constructor
    // Tests: takes every request in place of the link and gives send's answer.
    std::function<bool(const QJsonObject&)> send_hook;
};
// The client's options: the built-in address and keys, the real waits.
AppOptions default_app_options();

using ShellMaker = std::function<std::unique_ptr<Shell>(App&)>;

class App : public QObject {
    Q_OBJECT
  public:
    explicit App(AppOptions opt = default_app_options(), ShellMaker make = make_shell);
    ~App() override;  // stops and joins every thread the hub started

    // Attributes of the hub itself.
    QPointer<QWidget> root;  // hidden root window; the run ends when it is destroyed
    NoteQueue q;
    Link link;

  private:
    // Declared after the note queue and the link: a state's threads are stopped in its own
    // destructor while both are still there, and every window and slot goes before the states.
    Owned<ShellState> shell_state_;
    Owned<TrayState> tray_state_;
    Owned<AppLinkState> app_link_state_;
    Owned<CharsState> chars_state_;
    Owned<MedalState> medal_state_;
    Owned<ChatState> chat_state_;
    Owned<GuildState> guild_state_;
    Owned<GuildChatState> gchat_state_;
    Owned<MsgState> msg_state_;
    Owned<RoomState> room_state_;
    Owned<PeopleState> people_state_;
    Owned<CalState> cal_state_;
    Owned<DiscordState> discord_state_;
    Owned<GuildAdmState> guild_adm_state_;
    Owned<ProfileState> profile_state_;
    Owned<ReportState> report_state_;
    Owned<MemberState> member_state_;
    Owned<AskState> ask_state_;
    Owned<HornState> horn_state_;
    Owned<AucState> auc_state_;
    Owned<ItemState> item_state_;
    Owned<TradeBoardState> trade_state_;
    Owned<PartyState> party_state_;
    Owned<RelayState> relay_state_;
    Owned<OverlayState> overlay_state_;
    Owned<FightState> fight_state_;
    Owned<RankState> rank_state_;

  public:
    QIcon icon;
    QString fp;
    QString code;
    MyAccount me;
    bool greeted = false;
    int pending_online = 0;

    EventRouter events;
    ResultRouter results;
    Hooks hooks;
    PageRegistry pages;
    BoxQueue boxes{*this};  // the boxes server events raise, one at a time

    // Each feature's state, reached through that feature's own accessor (defined beside its
    // registration, the one place besides the feature's files that sees the whole type).
    ShellState& shell_state();  // the page, popups, characters to switch to
    const ShellState& shell_state() const;
    TrayState& tray_state();  // closing and the tray
    const TrayState& tray_state() const;
    AppLinkState& app_link_state();  // the phone-app link
    const AppLinkState& app_link_state() const;
    CharsState& chars_state();  // own characters, deletion, patch notes
    const CharsState& chars_state() const;
    MedalState& medal_state();  // crowns and medal pictures
    const MedalState& medal_state() const;
    ChatState& chat_state();  // public chat
    const ChatState& chat_state() const;
    GuildState& guild_state();  // the guild record and page
    const GuildState& guild_state() const;
    GuildChatState& gchat_state();  // guild chat
    const GuildChatState& gchat_state() const;
    MsgState& msg_state();  // messages
    const MsgState& msg_state() const;
    RoomState& room_state();  // rooms
    const RoomState& room_state() const;
    PeopleState& people_state();  // friends, blocking, notes
    const PeopleState& people_state() const;
    CalState& cal_state();  // the calendar
    const CalState& cal_state() const;
    DiscordState& discord_state();  // Discord links
    const DiscordState& discord_state() const;
    GuildAdmState& guild_adm_state();  // guild administration
    const GuildAdmState& guild_adm_state() const;
    ProfileState& profile_state();  // profiles
    const ProfileState& profile_state() const;
    ReportState& report_state();  // reports
    const ReportState& report_state() const;
    MemberState& member_state();  // members and moderators
    const MemberState& member_state() const;
    AskState& ask_state();  // questions
    const AskState& ask_state() const;
    HornState& horn_state();  // the megaphone feed
    const HornState& horn_state() const;
    AucState& auc_state();  // the auction
    const AucState& auc_state() const;
    ItemState& item_state();  // items, details, icons
    const ItemState& item_state() const;
    TradeBoardState& trade_state();  // the trade board
    const TradeBoardState& trade_state() const;
    PartyState& party_state();  // parties
    const PartyState& party_state() const;
    RelayState& relay_state();  // the guild-chat reader
    const RelayState& relay_state() const;
    OverlayState& overlay_state();  // the overlay
    const OverlayState& overlay_state() const;
    FightState& fight_state();  // the fight recorder
    const FightState& fight_state() const;
    RankState& rank_state();  // rankings
    const RankState& rank_state() const;

    Shell& shell() { return *shell_; }
    // The one desktop toast stack of the run (`app.toasts().show(key, text)`).
    Toasts& toasts() { return *toasts_; }
    // The hub as the widget kit's host (also set as `kit_host()` for the run).
    KitHost& kit();
    const AppOptions& options() const { return opt_; }

    int run();
    bool send(const QJsonObject& obj);
    void begin();
    void check();  // the start-up check's body (runs on its own thread)
    void connect();
    void reconnect();
    void poll();
    void handle(const Note& note);
    bool is_me(const QString& nick) const;
    QString main_nick() const;
    void quit();
    // Starts the single-instance listener on the socket this process owns.
    void one_listen(std::unique_ptr<QTcpServer> server);

    // Routing.
    void on_event(const QJsonObject& ev);
    // Routes one `done` reply; returns the row that took it.
    ResultRow done(const QJsonObject& reply);
    void notice(const QString& text, bool ok = true);
    // The one way to change or redraw the main window's page (forced: a redraw from stored state).
    // Within a poll pass the shown page's forced redraws come once, at the pass's end.
    void show_page(const QString& key, bool force = false);
    // A forced redraw of the shown page `key` done by `redraw` itself (keeping what the page's
    // builder cannot): inside a poll pass it stands for the pass's one redraw and true comes back;
    // outside one, false and nothing is done.
    bool redraw_after_pass(const QString& key, std::function<void(App&)> redraw);
    // Inside a poll pass: `fn` runs once at the pass's end, however often it is asked for under
    // one key (the last one asked runs), and true comes back. Outside one: false, nothing done.
    bool once_after_pass(const QString& key, std::function<void(App&)> fn);

    // The splash shows a failure now (a later `down` keeps it).
    bool splash_failed() const { return splash_failed_; }

  private:
    void greeting(const QJsonObject& reply);
    void splash_fail(const QString& text, const QString& reason = {});
    void splash_say(const QString& text, const QString& colour);
    void join_check(bool abort);
    void end_deleted();

    AppOptions opt_;
    friend class HubKit;
    std::unique_ptr<HubKit> kit_;
    std::unique_ptr<Toasts> toasts_;
    std::unique_ptr<Shell> shell_;
    std::unique_ptr<QThread> check_thread_;
    std::unique_ptr<OneListener> listener_;
    bool splash_failed_ = false;
    bool quitting_ = false;
    void end_pass();
    int passes_ = 0;                       // poll passes running (one, unless a loop nests them)
    QString redraw_key_;                   // the shown page a pass redraws at its end, or empty
    std::function<void(App&)> redraw_fn_;  // its own redraw, else the plain forced one
    std::vector<std::pair<QString, std::function<void(App&)>>> after_pass_;
};

}  // namespace dorzan
