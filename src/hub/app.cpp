/*
 * Drives the client from start to exit by notes: the start-up check, the link and the
 * single-instance listener are handed one queue, and a repeating timer pass empties it and turns
 * each note into window changes, hook runs or routed events. Start-up runs from begin through the
 * check on its own thread to a key_ready note, connect, and the greeting that opens the main
 * window or verification. Losses and refusals arrive as notes too and end on the splash, in a
 * retry state or in a box. Page redraws asked for during a pass wait for its end. The quitting
 * flag goes up before teardown, so passes stop.
 */
#include "hub/app.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include "hub/account_key.h"
#include "hub/app_const.h"
#include "hub/features.h"
#include "hub/hub_kit.h"
#include "hub/show_error.h"
#include "hub/single_instance.h"
#include "hub/startup_check.h"
#include "ui/json_util.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/toasts.h"

namespace dorzan {

namespace {
// Runs fn; an exception it throws is shown in the error box, after before_box when one is given.
void guarded(const std::function<void()>& fn, const std::function<void()>& before_box = {}) {
    // Qt does not support exceptions travelling out of a handler into its event loop, so what fn
    // throws is caught here, including types not derived from std::exception.
    try {
        fn();
    } catch (const std::exception& e) {
        if (before_box) before_box();
        show_error(e);
    } catch (...) {
        if (before_box) before_box();
        show_error(QStringLiteral("unknown exception"));
    }
}
}  // namespace

// The version goes in twice: one copy travels with the link options, the other is what check()
// hands to the version gate.
AppOptions default_app_options() {
    AppOptions o;
    o.link.url = QUrl(QString::fromUtf8(config::SERVER));
    o.link.version = APP_VERSION;
    o.version = APP_VERSION;
    o.read_config = [] { return read_app_config(); };
    return o;
}

// The link reads opt.link before opt is moved from, because members are built in declaration order
// and the link is declared before opt_. Swapping those declarations would hand the link emptied
// options.
App::App(AppOptions opt, ShellMaker make) : link(&q, opt.link), opt_(std::move(opt)) {
    root = new QWidget();
    root->setWindowTitle(app_title());
    root->hide();
    // The call is qualified because the class's own connect() hides the inherited one. The root's
    // destruction ends the run, unless quit() or the destructor is already doing so.
    QObject::connect(root, &QObject::destroyed, this, [this] {
        if (!quitting_) QCoreApplication::exit(0);
    });
    kit_ = std::make_unique<HubKit>(*this);
    toasts_ = std::make_unique<Toasts>(*kit_);
    set_kit_host(kit_.get());
    fp = device_id();
    install_features(*this);
    hooks.loads.run(*this);
    // Features are installed and their load hooks run before the shell exists, so the shell starts
    // with them in place. A maker that is empty or returns null gives a plain Shell, which keeps
    // shell_ usable without null checks.
    shell_ = make ? make(*this) : std::make_unique<Shell>();
    if (!shell_) shell_ = std::make_unique<Shell>();
    shell_->show_splash();
    if (opt_.autostart) {
        QTimer::singleShot(opt_.poll_gap, this, &App::poll);
        QTimer::singleShot(opt_.begin_delay, this, &App::begin);
    }
}

App::~App() {
    quitting_ = true;
    // The check thread puts notes into the queue and uses opt_, so it is joined here, while those
    // members still exist. The root goes in the body for the same reason: its windows are
    // destroyed while the hooks and feature states are alive.
    listener_.reset();
    link.close();
    link.join();
    join_check(true);
    toasts_.reset();
    delete root.data();
    // Children of the root asked for the host while they went.
    if (kit_host() == kit_.get()) set_kit_host(nullptr);
}

KitHost& App::kit() {
    return *kit_;
}

int App::run() {
    return QApplication::exec();
}

bool App::send(const QJsonObject& obj) {
    return opt_.send_hook ? opt_.send_hook(obj) : link.send(obj);
}

void App::join_check(bool abort) {
    if (!check_thread_) return;
    // Quitting the thread also ends the configuration request's local wait.
    if (abort) check_thread_->quit();
    check_thread_->wait();
    check_thread_.reset();
}

void App::begin() {
    splash_say(QStringLiteral("코드 확인 중…"), DIM);
    join_check(false);  // a retry waits for the last check to end
    check_thread_.reset(QThread::create([this] { check(); }));
    check_thread_->start();
}

// Runs off the main thread, so it touches no window and answers with one note: fail when the
// version gate objects, need_code when no stored key has a code, otherwise key_ready with the
// code. The gate comes first, so a gated version never reaches the key.
void App::check() {
    QJsonObject cfg;
    try {
        if (opt_.read_config) cfg = opt_.read_config();
    } catch (...) {
        cfg = {};  // no configuration: no gate
    }
    if (auto gate = version_gate(cfg, opt_.version)) {
        q.put(QStringLiteral("fail"), {gate->text, gate->url});
        return;
    }
    const auto key = read_account_key();
    const QString c = key ? str(*key, "code") : QString();
    if (c.isEmpty()) {
        q.put(QStringLiteral("need_code"), {QString()});
        return;
    }
    q.put(QStringLiteral("key_ready"), {c});
}

void App::connect() {
    if (shell_->splash_up()) splash_say(QStringLiteral("도르잔에 접속 중…"), DIM);
    link.start(code, fp);
}

void App::reconnect() {
    if (shell_->main_exists()) shell_->show_state(QStringLiteral("retry"));
    link.start(code, fp);
}

void App::poll() {
    ++passes_;
    // The pass ends before an error box waits, so what its notes stored is drawn beneath it.
    guarded(
        [this] {
            // The flag is read again for each note because a handler may quit. A handler that
            // throws ends the pass, and the notes behind it stay queued for the next one, which is
            // scheduled only when this call returns.
            while (!quitting_) {
                auto n = q.take();
                if (!n) break;
                handle(*n);
            }
        },
        [this] { end_pass(); });
    end_pass();  // nothing when an error already ended it
    if (!quitting_) QTimer::singleShot(opt_.poll_gap, this, &App::poll);
}

void App::end_pass() {
    if (passes_ == 0) return;
    // Lowered before the steps run: in an outermost pass the count is now 0, so a step that forces
    // a redraw gets it at once, and once_after_pass returns false instead of storing work nobody
    // would collect.
    --passes_;
    const auto after = std::exchange(after_pass_, {});
    for (const auto& step : after)
        if (!quitting_) guarded([&] { step.second(*this); });
    if (redraw_key_.isEmpty()) return;
    // The pass's redraws of the shown page, as one, from what all its notes stored.
    const QString key = std::exchange(redraw_key_, QString());
    const std::function<void(App&)> fn = std::exchange(redraw_fn_, {});
    // A step or a later note may have changed the page or closed the main window; the stored
    // redraw is then dropped.
    if (quitting_ || key != hooks.page_shown(*this) || !shell_->main_exists()) return;
    guarded([&] {
        if (fn)
            fn(*this);
        else
            shell_->show_page(key, true);
    });
}

void App::splash_say(const QString& text, const QString& colour) {
    // Fresh progress text ends the failure state, so a later down note may put its own message on
    // the splash again.
    splash_failed_ = false;
    shell_->splash_say(text, colour);
}

void App::splash_fail(const QString& text, const QString& reason) {
    splash_failed_ = true;
    // After these two the stored key can never connect again: offer sign-up instead of a retry.
    if (reason == QLatin1String("gone") || reason == QLatin1String("moved"))
        shell_->splash_fail(
            text,
            [this] {
                splash_failed_ = false;
                shell_->start_menu();
            },
            QString(), QStringLiteral("신규 가입"));
    else
        shell_->splash_fail(
            text, [this] { begin(); }, QString(), QStringLiteral("다시 시도"));
}

void App::handle(const Note& n) {
    const QString& k = n.kind;
    if (k == QLatin1String("wake")) {
        try {
            // The splash is the window to raise while it is up, not the hidden root.
            if (shell_->splash_up()) {
                shell_->splash_raise();
            } else {
                hooks.from_tray(*this);
                shell_->from_tray();
            }
        } catch (const std::exception& e) {
            diag(QStringLiteral("창 불러내기 실패 : ") + QString::fromUtf8(e.what()));
        }
    } else if (k == QLatin1String("new_ver")) {
        hooks.new_ver(*this, n.text());
    } else if (k == QLatin1String("signup_ev")) {
        shell_->signup_got(n.arg(0).toObject(), n.arg(1));
    } else if (k == QLatin1String("need_code")) {
        if (shell_->splash_up()) {
            splash_failed_ = false;
            shell_->start_menu();
        }
    } else if (k == QLatin1String("fail")) {
        if (shell_->splash_up()) {
            splash_failed_ = true;
            shell_->splash_fail(
                n.text(0), [this] { begin(); }, n.text(1), QStringLiteral("다시 시도"));
        }
    } else if (k == QLatin1String("key_ready")) {
        code = n.text();
        connect();
    } else if (k == QLatin1String("hello")) {
        greeting(n.arg(0).toObject());
    } else if (k == QLatin1String("hello_fail")) {
        const QString why = n.text();
        greeted = false;
        hooks.down.run(*this);
        if (why == QLatin1String("deleted")) {
            // On the splash the link is closed below and its stop note never comes: end here.
            end_deleted();
            return;
        }
        // On the splash the link is closed and the user retries by button. With the main window
        // up, a passing refusal shows the retry state, while a stop reason is left to the stopped
        // note.
        if (shell_->splash_up()) {
            link.close();
            splash_fail(why_text(why, QStringLiteral("접속하지 못했습니다.")), why);
        } else if (shell_->main_exists() && !is_stop_why(why)) {
            shell_->show_state(QStringLiteral("retry"));
        }
    } else if (k == QLatin1String("down")) {
        greeted = false;
        hooks.down.run(*this);
        if (shell_->splash_up()) {
            // A refusal already on the splash keeps its own text.
            if (!splash_failed_) {
                link.close();
                splash_fail(QStringLiteral("도르잔 서버에 접속하지 못했습니다."));
            }
        } else if (shell_->main_exists()) {
            shell_->show_state(QStringLiteral("retry"));
        }
    } else if (k == QLatin1String("stopped")) {
        const QString why = n.text();
        greeted = false;
        hooks.down.run(*this);
        if (why == QLatin1String("deleted")) {
            end_deleted();
            return;
        }
        hooks.stopped.run(*this);
        const QString text = why_text(why, QStringLiteral("연결이 끊겼습니다."));
        if (shell_->main_exists()) shell_->show_state(QStringLiteral("off"));
        if (shell_->splash_up() && !shell_->main_exists())
            splash_fail(text, why);
        else
            boxes.put(QStringLiteral("stopped ") + why, BoxKind::warning, APP_NAME, text, {}, {});
    } else if (k == QLatin1String("event")) {
        on_event(n.arg(0).toObject());
    } else if (k == QLatin1String("icon")) {
        if (hooks.icon_soon) hooks.icon_soon(*this, n.text());
    }
}

void App::end_deleted() {
    // Both hello_fail and stopped can report the deletion; the box already held makes the second
    // report do nothing.
    if (boxes.holds(QStringLiteral("deleted"))) return;  // already ending
    if (!remove_account_key())
        diag(QStringLiteral("계정키 파일을 지우지 못했습니다 : ") + account_key_path());
    // The run ends once the box is read; questions still waiting can no longer be answered.
    boxes.drop_all();
    QPointer<App> self(this);
    boxes.put(QStringLiteral("deleted"), BoxKind::info, APP_NAME,
              why_text(QStringLiteral("deleted"), QString()), {}, [self](bool) {
                  if (self) self->quit();
              });
}

void App::greeting(const QJsonObject& reply) {
    me = me_from_hello(reply);
    const int online = inum<int>(reply, "online");
    QPointer<QObject> sp = shell_->splash();
    if (!me.verified) {
        pending_online = online;
        if (sp) {
            splash_say(QStringLiteral("캐릭터 확인이 필요합니다"), SILVER);
            greeted = true;
            // The splash may be replaced or the connection lost during the delay. Comparing the
            // remembered splash and checking greeted, which down clears, keeps an outdated timer
            // from opening verification; the main window's timer below does the same.
            QTimer::singleShot(opt_.greet_verify_delay, this, [this, sp] {
                if (sp && sp == shell_->splash() && greeted)
                    shell_->splash_fade_out([this] { shell_->open_verify(); });
            });
        } else if (!shell_->verify_open()) {
            shell_->open_verify();
        }
        return;
    }
    hooks.alts_put(*this, list(reply, "alts"));
    hooks.greet.run(*this);

    if (sp) {
        splash_say(me.nick + QStringLiteral("님, 어서 오세요"), SILVER);
        greeted = true;
        pending_online = online;
        QTimer::singleShot(opt_.greet_main_delay, this, [this, sp] {
            if (sp && sp == shell_->splash() && greeted)
                shell_->splash_fade_out([this] { shell_->open_main(); });
        });
    } else if (!shell_->main_exists()) {
        // With no main window yet, the count waits in pending_online and leftover windows under
        // the root are cleared before the main one opens. An existing main window is updated in
        // place instead.
        pending_online = online;
        shell_->signup_close();
        shell_->notes_mark();
        shell_->destroy_root_children();
        shell_->open_main();
    } else {
        hooks.reconnect.run(*this);
        shell_->show_state(QStringLiteral("on"));
        shell_->show_me(me.nick, world_of(me.nick));
        shell_->show_online(online);
        hooks.char_switched(*this);
        hooks.reconnected.run(*this);
    }
    hooks.greeted.run(*this);
}

bool App::is_me(const QString& nick) const {
    return !nick.isEmpty() && (nick == me.nick || nick == me.main);
}

QString App::main_nick() const {
    return !me.main.isEmpty() ? me.main : me.nick;
}

void App::quit() {
    if (quitting_) return;
    // Raised first, so that a second call from a quit hook returns at once and the root's later
    // destruction does not exit again.
    quitting_ = true;
    hooks.quit.run(*this);
    toasts_->close_all();
    // Hidden now, destroyed later: quit may run inside a question box's loop or from the handler
    // of a window the root holds. The root goes when control is back in the outermost loop (or
    // with the hub).
    if (root) {
        // Windows parented to the root are separate top-level windows and do not vanish when it is
        // hidden, so each is hidden itself.
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->isWindow()) w->hide();
        root->hide();
    }
    listener_.reset();
    link.close();
    link.join();
    join_check(true);
    if (root) root->deleteLater();
    QCoreApplication::exit(0);
}

void App::one_listen(std::unique_ptr<QTcpServer> server) {
    if (server) listener_ = std::make_unique<OneListener>(std::move(server), &q);
}

void App::on_event(const QJsonObject& ev) {
    events.route(*this, ev);
}

ResultRow App::done(const QJsonObject& reply) {
    return results.route(*this, reply);
}

void App::show_page(const QString& key, bool force) {
    // A burst of events in one pass rebuilds the shown page once, at the pass's end.
    if (passes_ > 0 && force && key == hooks.page_shown(*this) && shell_->main_exists()) {
        // A redraw function stored for another page must not run for this one. For the same page
        // it is kept: a plain request after redraw_after_pass still ends in the custom redraw, and
        // three forced requests give one redraw.
        if (redraw_key_ != key) redraw_fn_ = {};
        redraw_key_ = key;
        return;
    }
    shell_->show_page(key, force);
}

bool App::once_after_pass(const QString& key, std::function<void(App&)> fn) {
    if (passes_ == 0) return false;
    // A repeated key replaces the function but keeps its place: asking for A, B, then A again runs
    // the newer A first, then B.
    for (auto& [k, f] : after_pass_)
        if (k == key) {
            f = std::move(fn);
            return true;
        }
    after_pass_.emplace_back(key, std::move(fn));
    return true;
}

bool App::redraw_after_pass(const QString& key, std::function<void(App&)> redraw) {
    // False tells the caller that nothing was stored and the redraw is still its own to do.
    // Otherwise the last request of the pass wins.
    if (passes_ == 0 || key != hooks.page_shown(*this) || !shell_->main_exists()) return false;
    redraw_key_ = key;
    redraw_fn_ = std::move(redraw);
    return true;
}

void App::notice(const QString& text, bool ok) {
    if (!shell_->main_exists()) return;  // splash, sign-up and verification: dropped
    shell_->main_notice(text, ok);
}

}  // namespace dorzan
