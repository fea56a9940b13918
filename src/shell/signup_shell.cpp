/*
 * Carries the start of a run from the splash through sign-up or verification to the main window,
 * using one root widget whose children are swapped for each screen. A fresh start goes from
 * start_menu to signup_open and signup_show; the sign-up connection's events then reach the view
 * through signup_got, and signup_done stores the key and connects. A need_verify event opens the
 * verification screen instead, and after_verified replaces it with the main window. The screens
 * are held by weak pointers, so each use checks whether its screen still exists.
 */
#include "shell/signup_shell.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QTimer>

#include "hub/account_key.h"
#include "hub/app.h"
#include "hub/app_const.h"
#include "hub/show_error.h"
#include "shell/emblem.h"
#include "shell/signup_view.h"
#include "shell/splash.h"
#include "shell/verify_view.h"
#include "ui/anim.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

namespace dorzan {

// The icon is set on the application too, so windows without an icon of their own get it. The
// event handlers are registered once here and capture this, so the shell has to outlive their use.
StartShell::StartShell(App& app) : app_(app), emblem_(the_emblem()) {
    app_.icon = emblem_icon(emblem_);
    QApplication::setWindowIcon(app_.icon);
    route_events();
}

StartShell::~StartShell() = default;

// ---- Splash ----

void StartShell::show_splash() {
    splash_ = new Splash(emblem_, app_.root.get(), [this] { quit_soon(); });
}

Splash* StartShell::splash_window() const {
    // The pointer can still be set while the splash reports itself as no longer alive; both cases
    // count as no splash, and the callers below rely on that.
    return splash_ && splash_->alive() ? splash_.data() : nullptr;
}

QObject* StartShell::splash() const {
    return splash_window();
}

void StartShell::splash_say(const QString& text, const QString& colour) {
    if (Splash* s = splash_window()) s->say(text, colour);
}

void StartShell::splash_fail(const QString& text, std::function<void()> action, const QString& link,
                             const QString& action_text) {
    if (Splash* s = splash_window()) s->fail(text, std::move(action), link, action_text);
}

// Without a splash the continuation runs at once, within this call, so a caller's next step is not
// lost; an empty function is accepted.
void StartShell::splash_fade_out(std::function<void()> then) {
    if (Splash* s = splash_window())
        s->fade_out(std::move(then));
    else if (then)
        then();
}

void StartShell::splash_raise() {
    if (Splash* s = splash_window()) {
        s->show();
        s->raise();
        s->activateWindow();
    }
}

void StartShell::start_menu() {
    if (!splash_window()) {
        // Back from sign-up: a new splash, animating at once with the frames already made.
        destroy_root_children();
        app_.root->hide();
        splash_ = new Splash(emblem_, app_.root.get(), [this] { quit_soon(); });
    }
    // splash_ is set on both paths here: either a live splash was found or the branch above made
    // one.
    splash_->ask_start([this] { signup_open(); });
}

void StartShell::signup_open() {
    if (Splash* s = splash_window())
        s->fade_out([this] { signup_show(); });
    else
        signup_show();
}

void StartShell::splash_art_done() {
    // After the splash's own deferred deletion, so that its pictures are gone too when the freed
    // pages are handed back.
    Emblem* em = &emblem_;
    QTimer::singleShot(0, &app_, [em] { em->release_art(); });
}

// ---- Sign-up ----

void StartShell::signup_show() {
    // This drops the pointer without deleting the splash. From here splash_window() gives null, so
    // later splash calls do nothing.
    splash_ = nullptr;
    destroy_root_children();
    signup_view_ = new SignupView(*this, app_.root.get());
    show_screen_root(app_.root.get());
}

// The view is closed before start_menu, which builds a new splash if the old one is gone.
void StartShell::signup_back() {
    signup_close();
    start_menu();
}

bool StartShell::signup_got(const QJsonObject& ev) {
    if (!signup_view_) return false;  // no sign-up screen: dropped
    signup_view_->got(ev);
    return true;
}

// An event without a stamp is accepted for the view on screen. A stamp that is no integer reads as
// -1 and becomes the largest quint64 before the link compares it with its own token.
bool StartShell::signup_got(const QJsonObject& ev, const QJsonValue& stamp) {
    if (!signup_view_) return false;
    // Queued before the user went back or started again: it belongs to an abandoned connection.
    if (!stamp.isUndefined() && !signup_view_->link().current(quint64(stamp.toInteger(-1)))) return false;
    signup_view_->got(ev);
    return true;
}

// close() also stops the countdown and the connection. Clearing the pointer at once makes later
// events find no view, although the widget is deleted only from the event loop.
void StartShell::signup_close() {
    if (signup_view_) signup_view_->close();
    signup_view_ = nullptr;
}

// An event without a code changes nothing. Otherwise the code is in app_.code before the
// connection is started, and the delay of 900 ms leaves the success line readable.
void StartShell::signup_done(const QJsonObject& ev) {
    const QString code = ev.value("code").toString();
    if (code.isEmpty()) return;
    // A key that cannot be stored still serves this run.
    if (!write_account_key(code, app_.fp)) diag("계정 키를 저장하지 못했습니다");
    app_.code = code;
    if (signup_view_) signup_view_->done(ev.value("moved").toBool(false));
    after(&app_, SIGNUP_CONNECT_DELAY, [this] { app_.connect(); });
}

// ---- Verification ----

SignupView* StartShell::signup_view() const {
    return signup_view_;
}
VerifyView* StartShell::verify_view() const {
    return verify_view_;
}

bool StartShell::verify_open() const {
    return verify_view_ != nullptr;
}

// Does nothing more when the main window or a verification screen exists. An open sign-up is
// closed first, which ends its connection before its widgets go.
void StartShell::open_verify() {
    splash_ = nullptr;
    if (main_exists() || verify_view_) return;
    signup_close();
    destroy_root_children();
    verify_view_ = new VerifyView(*this, app_.root.get());
    show_screen_root(app_.root.get());
}

// The verification screen is taken down before the main window is built in the same root, and the
// friends request goes out just ahead of that.
void StartShell::after_verified() {
    if (verify_view_) verify_view_->close();
    verify_view_ = nullptr;
    destroy_root_children();
    app_.send({{"do", "friends"}});
    open_main();
}

// Word and failure events are dropped while no verification screen is open.
void StartShell::route_events() {
    app_.events.on("verify", [this](App&, const QJsonObject& ev) {
        if (verify_view_) verify_view_->show_word(ev.value("word").toString(), ev.value("left").toDouble(0));
    });
    app_.events.on("verify_fail", [this](App&, const QJsonObject& ev) {
        if (!verify_view_) return;
        // The shouting character takes precedence; the server is used when the event names none.
        // With why = "other_server" and an empty char, extra is the server's name.
        QString extra = ev.value("char").toString();
        if (extra.isEmpty()) extra = ev.value("srv").toString();
        verify_view_->fail(ev.value("why").toString(), extra);
    });
    app_.events.on("verified", [this](App& app, const QJsonObject&) {
        // Recorded even without a verification screen, so the rest of the client sees the new
        // status.
        app.me.verified = true;
        if (!verify_view_) return;
        verify_view_->verified();
        after(&app_, VERIFIED_DELAY, [this] {
            // Checked again because the screen may have been closed during the 900 ms, and the
            // main window must not be opened on its behalf then.
            if (verify_view_) after_verified();
        });
    });
    app_.events.on("need_verify", [this](App&, const QJsonObject&) {
        if (!main_exists() && !verify_view_) open_verify();
    });
}

// Takes direct children only, as each one deletes its own descendants. They are hidden at once
// because deletion waits for the event loop and they would show beside the next screen.
void StartShell::destroy_root_children() {
    QWidget* root = app_.root.get();
    if (!root) return;
    for (QWidget* w : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->deleteLater();  // the caller may be one of their buttons
    }
}

// ---- SignupHost ----

QWidget* StartShell::root() {
    return app_.root.get();
}

QImage StartShell::badge(int size) {
    return emblem_.badge_themed(size);
}

QString StartShell::device_id() {
    return app_.fp;
}

QString StartShell::main_nick() {
    return app_.main_nick();
}

bool StartShell::send(const QJsonObject& req) {
    return app_.send(req);
}

void StartShell::close_program() {
    quit_soon();
}

void StartShell::quit_soon() {
    // From the loop, not from inside the button or key handler whose window quitting destroys.
    QTimer::singleShot(0, &app_, [this] { app_.quit(); });
}

void StartShell::error(const QString& text) {
    show_error(text);
}

qint64 StartShell::now() {
    // An installed clock replaces the system time, and with it every countdown that asks this
    // host.
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

// The function captures the queue's address rather than the shell, as it is called from other
// threads; the event is handled later by whoever takes it from the queue. The token travels along
// so that signup_got can tell an old connection's events from current ones.
SignupLink::Out StartShell::signup_out() {
    NoteQueue* q = &app_.q;
    return [q](const QJsonObject& ev, quint64 token) {
        q->put(QStringLiteral("signup_ev"), {ev, qint64(token)});
    };
}

SignupLinkOptions StartShell::signup_options() {
    SignupLinkOptions o;
    o.url = app_.options().link.url;
    o.ssl = app_.options().link.ssl;
    o.version = app_.options().version;
    // Runs last, so its changes win over the values taken from the application's options.
    if (tune_signup) tune_signup(o);
    return o;
}

}  // namespace dorzan
