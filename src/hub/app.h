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

#include "chatlink/overlay_state.h"
#include "chatlink/relay_state.h"
#include "community/ask_state.h"
#include "community/cal_state.h"
#include "community/chat_state.h"
#include "community/discord_state.h"
#include "community/gchat_state.h"
#include "community/guild_adm_state.h"
#include "community/guild_state.h"
#include "community/member_state.h"
#include "community/msg_state.h"
#include "community/people_state.h"
#include "community/profile_state.h"
#include "community/report_state.h"
#include "community/room_state.h"
#include "fights/fight_state.h"
#include "fights/rank_state.h"
#include "hub/account.h"
#include "hub/hooks.h"
#include "hub/link.h"
#include "hub/note_queue.h"
#include "hub/pages.h"
#include "hub/routers.h"
#include "hub/window_calls.h"
#include "market/auc_state.h"
#include "market/horn_state.h"
#include "market/item_state.h"
#include "market/party_state.h"
#include "market/trade_state.h"
#include "shell/shell_state.h"
#include "ui/medals.h"

class QTcpServer;
class QThread;

namespace dorzan {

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

// Each feature's state is a base of its own, so its attribute names stay flat (`app.chat_buf`).
// A new feature adds its state struct here as one more base.
class App : public QObject,
            public ShellState,
            public MedalState,
            public ChatState,
            public GuildState,
            public GuildChatState,
            public MsgState,
            public RoomState,
            public PeopleState,
            public CalState,
            public DiscordState,
            public GuildAdmState,
            public ProfileState,
            public ReportState,
            public MemberState,
            public AskState,
            public HornState,
            public AucState,
            public ItemState,
            public TradeBoardState,
            public PartyState,
            public RelayState,
            public OverlayState,
            public FightState,
            public RankState {
    Q_OBJECT
  public:
    explicit App(AppOptions opt = default_app_options(), ShellMaker make = make_shell);
    ~App() override;  // stops and joins every thread the hub started

    // Attributes of the hub itself.
    QPointer<QWidget> root;  // hidden root window; the run ends when it is destroyed
    NoteQueue q;
    Link link;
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
};

}  // namespace dorzan
