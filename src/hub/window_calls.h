#pragma once
// What the hub asks of its windows: the splash, sign-up and verification screens, the main
// window, the tray and the message boxes. The windows are built elsewhere; the hub only calls
// this interface, so tests hand it a recording double. Every call has a quiet default.
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>

namespace dorzan {

class App;
struct MyAccount;

class Shell {
  public:
    virtual ~Shell() = default;

    // Splash.
    virtual void show_splash() {}
    virtual QObject* splash() const { return nullptr; }  // the splash shown now, or nothing
    bool splash_up() const { return splash() != nullptr; }
    virtual void splash_say(const QString& text, const QString& colour) { (void)text, (void)colour; }
    // A failure with one action button (`action_text`, "다시 시도" or "신규 가입") and "닫기";
    // with a link, "받는 곳 열기" and "닫기" instead.
    virtual void splash_fail(const QString& text, std::function<void()> action, const QString& link,
                             const QString& action_text) {
        (void)text, (void)action, (void)link, (void)action_text;
    }
    virtual void splash_fade_out(std::function<void()> then) {
        if (then) then();
    }
    virtual void splash_raise() {}
    virtual void start_menu() {}  // the first-run choice leading to sign-up

    // Sign-up and verification.
    virtual bool signup_got(const QJsonObject& ev) {
        (void)ev;
        return false;
    }  // false: none open
    // With the note's stamp: the sign-up connection the event came from.
    virtual bool signup_got(const QJsonObject& ev, const QJsonValue& stamp) {
        (void)stamp;
        return signup_got(ev);
    }
    virtual void signup_close() {}
    virtual bool verify_open() const { return false; }
    virtual void open_verify() {}

    // Main window.
    virtual bool main_exists() const { return false; }
    virtual void open_main() {}
    virtual void show_state(const QString& state) { (void)state; }  // "on", "retry" or "off"
    virtual void show_me(const QString& nick, const QString& world) { (void)nick, (void)world; }
    virtual void show_online(int n) { (void)n; }
    virtual void show_admin(const MyAccount& me) { (void)me; }
    virtual void main_notice(const QString& text, bool ok) { (void)text, (void)ok; }
    virtual void show_update() {}
    virtual void show_page(const QString& page, bool force) { (void)page, (void)force; }
    virtual void destroy_root_children() {}
    virtual void notes_mark() {}  // patch notes seen

    // Tray and boxes.
    virtual void from_tray() {}
    virtual void info_box(const QString& title, const QString& text) { (void)title, (void)text; }
    virtual void warn_box(const QString& title, const QString& text) { (void)title, (void)text; }
};

// The shell the client runs with; the window issues return theirs from here.
std::unique_ptr<Shell> make_shell(App& app);

}  // namespace dorzan
