#pragma once
// The hub's shell for the start of the run: the splash with its emblem, the first-run choice,
// sign-up and verification. The main window's shell builds on it.
#include <QPointer>
#include <functional>

#include "hub/window_calls.h"
#include "shell/signup_host.h"
#include "shell/signup_view.h"
#include "shell/verify_view.h"

namespace dorzan {

class App;
class Emblem;
class Splash;
class SignupView;
class VerifyView;

class StartShell : public virtual Shell, public SignupHost {
  public:
    static constexpr int SIGNUP_CONNECT_DELAY = 900;  // the made account is told, then the link connects
    static constexpr int VERIFIED_DELAY = 900;

    explicit StartShell(App& app);
    ~StartShell() override;

    // Shell.
    void show_splash() override;
    QObject* splash() const override;
    void splash_say(const QString& text, const QString& colour) override;
    void splash_fail(const QString& text, std::function<void()> action, const QString& link,
                     const QString& action_text) override;
    void splash_fade_out(std::function<void()> then) override;
    void splash_raise() override;
    void start_menu() override;
    bool signup_got(const QJsonObject& ev) override;
    bool signup_got(const QJsonObject& ev, const QJsonValue& stamp) override;
    void signup_close() override;
    bool verify_open() const override;
    void open_verify() override;
    void destroy_root_children() override;

    // The hub's sign-up and verification steps.
    void signup_open();
    void signup_show();
    void signup_back() override;
    void signup_done(const QJsonObject& ev) override;
    void after_verified();
    // The main window is up: the emblem frees its splash art once the fading splash is gone.
    void splash_art_done();

    Splash* splash_window() const;
    SignupView* signup_view() const;
    VerifyView* verify_view() const;

    // SignupHost.
    QWidget* root() override;
    QImage badge(int size) override;
    QString device_id() override;
    QString main_nick() override;
    bool send(const QJsonObject& req) override;
    void close_program() override;
    void error(const QString& text) override;
    qint64 now() override;
    SignupLink::Out signup_out() override;
    SignupLinkOptions signup_options() override;

    // Tests move the clock and shorten the sign-up connection's waits.
    std::function<qint64()> clock;
    std::function<void(SignupLinkOptions&)> tune_signup;

  protected:
    App& app_;

  private:
    void route_events();
    void quit_soon();

    Emblem& emblem_;
    QPointer<Splash> splash_;
    QPointer<SignupView> signup_view_;
    QPointer<VerifyView> verify_view_;
};

}  // namespace dorzan
