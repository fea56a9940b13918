/*
 * Connects the hub and the main window in both directions. Calls from the hub arrive at MainShell,
 * which passes them to the current MainView; presses in the window arrive at AppMainHost, which
 * turns them into hub calls and state reads. The view is looked up on each call and skipped when
 * there is none, so the hub can report news before the window exists. register_main_window ties in
 * the rest: it sets the hooks, subscribes to the online and counts events and installs the input
 * filter.
 */
#include "shell/main_shell.h"

#include <utility>

#include "community/friends.h"
#include "community/guild.h"
#include "community/profiles.h"
#include "hub/app.h"
#include "hub/app_const.h"
#include "hub/features.h"
#include "shell/floating_menus.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/patch_notes.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

// The hub is the QObject parent, so it deletes this host and the reference kept here does not
// outlive it. Optional hooks are tested at each call, which lets a feature set its hook after the
// host was made.
class AppMainHost : public QObject, public MainViewHost {
  public:
    explicit AppMainHost(App& app) : QObject(&app), app_(app) { setObjectName("main_view_host"); }
    QString window_title() const override { return app_title(); }
    void char_menu(QPoint at) override {
        if (app_.hooks.char_menu) app_.hooks.char_menu(app_, at);
    }
    void reconnect() override { app_.reconnect(); }
    // The namespace must be written out: inside the class the member of the same name hides the
    // free function.
    void toggle_online() override { dorzan::toggle_online(app_); }
    void show_page(const QString& key) override { app_.show_page(key); }
    void update_now() override {
        if (app_.hooks.update_now) app_.hooks.update_now(app_);
    }
    // An empty name means no guild, and MainView::show_me leaves the guild part out on that basis.
    QString guild_name() const override {
        const QJsonObject* g = guild_record(app_);
        return g ? str(*g, "name") : QString();
    }
    QString role() const override { return app_.me.role; }
    QStringList perms() const override { return app_.me.perm_list(); }
    QString page() const override { return app_.shell_state().page; }
    void show_home_forced() override { app_.show_page("home", true); }
    QPixmap emblem_badge(int side) override {
        return app_.hooks.emblem_badge ? app_.hooks.emblem_badge(app_, side) : QPixmap();
    }

  private:
    App& app_;
};

// A count that comes before the window exists is kept in pending_online instead of being lost.
void got_online(App& app, const QJsonObject& ev) {
    const int n = inum<int>(ev, "n");
    if (MainView* mv = main_view(app))
        mv->show_online(n);
    else
        app.pending_online = n;
}

// The counts are stored first and then read back for the badges, so the stored values are right
// even without a window and the buttons show the same numbers.
void got_counts(App& app, const QJsonObject& ev) {
    badge_counts_put(app, inum<int>(ev, "requests"), inum<int>(ev, "notes"));
    if (MainView* mv = main_view(app)) {
        mv->friend_btn()->set_badge(friend_requests_count(app));
        mv->inbox_btn()->set_badge(unread_notes_count(app));
    }
}

}  // namespace

void MainShell::notes_mark() {
    dorzan::notes_mark(app_);
}

// The object name here must equal the one set in the constructor. If they differed, each call
// would miss the existing host and make another.
MainViewHost& main_view_host(App& app) {
    if (auto* h = app.findChild<AppMainHost*>("main_view_host", Qt::FindDirectChildrenOnly)) return *h;
    return *new AppMainHost(app);
}

// Meant to run once per hub, before its events arrive. The first step ends profile editing on a
// character switch, so a form begun for one character is not carried to the next.
void register_main_window(App& app) {
    app.hooks.switched.add(SwitchStep::home, [](App& a) { profile_edit_end(a); });
    Hooks& h = app.hooks;
    h.page_shown.set([](const App& a) { return a.shell_state().page; });
    h.new_ver.set([](App& a, const QString& ver) {
        // The update check repeats itself: one notice a version.
        if (ver == a.shell_state().new_ver) return;
        // Stored before show_update is called, because that call takes the version from the shell
        // state and not as an argument.
        a.shell_state().new_ver = ver;
        a.notice(QStringLiteral("새 버전 v") + ver +
                 QStringLiteral(" 이 나왔습니다 · 위 [업데이트] 를 눌러 주세요"));
        // Without a window the version is still kept in the state and the notice is still given;
        // only the button is left out.
        if (a.shell().main_exists()) a.shell().show_update();
    });
    h.alts_put.set([](App& a, const QJsonArray& alts) { a.shell_state().alts = alts; });
    h.char_switched.set([](App& a) {
        // The exchange reads the flag and lowers it in one step, so one requested switch is
        // handled once, and a call with the flag down does nothing.
        if (!std::exchange(a.shell_state().char_switch, false)) return;
        // The switch steps run before a page is shown, so the page is built from state they have
        // already reset.
        a.hooks.switched.run(a);
        a.notice(bare(a.me.nick) + QStringLiteral(" 캐릭터로 바꿨습니다."));
        // The page on show is reopened by force for the new character: "friends" stays "friends",
        // while "horn" gives way to "home".
        const QString page = a.shell_state().page;
        a.show_page(page == QLatin1String("horn") ? QStringLiteral("home") : page, true);
    });
    app.events.on("online", got_online);
    app.events.on("counts", got_counts);
    register_page_steps(app);
    install_input_filter(app);
}

bool MainShell::main_exists() const {
    return main_view(app_) != nullptr;
}
void MainShell::open_main() {
    dorzan::open_main(app_);
}

void MainShell::show_state(const QString& state) {
    if (MainView* mv = main_view(app_)) mv->show_state(state);
}

void MainShell::show_me(const QString& nick, const QString& world) {
    if (MainView* mv = main_view(app_)) mv->show_me(nick, world);
}

void MainShell::show_online(int n) {
    if (MainView* mv = main_view(app_)) mv->show_online(n);
}

void MainShell::show_admin(const MyAccount& me) {
    if (MainView* mv = main_view(app_)) mv->show_admin(me.role, me.perm_list());
}

void MainShell::main_notice(const QString& text, bool ok) {
    if (MainView* mv = main_view(app_)) mv->notice(text, ok);
}

void MainShell::show_update() {
    if (MainView* mv = main_view(app_)) mv->show_update(app_.shell_state().new_ver);
}

void MainShell::show_page(const QString& page, bool force) {
    switch_page(app_, page, force);
}

// Empties the root window but keeps the root itself. Direct children are enough, since each takes
// its own descendants along. Windows that have the root as parent are included.
void MainShell::destroy_root_children() {
    if (!app_.root) return;
    // The list is separate from the root's own child list, so removing parents inside the loop
    // does not disturb the iteration.
    for (QWidget* w : app_.root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Out of the root's layout at once; destroyed once the current event is done.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
}

ShellState& App::shell_state() {
    return shell_state_.get();
}

const ShellState& App::shell_state() const {
    return shell_state_.get();
}

}  // namespace dorzan
