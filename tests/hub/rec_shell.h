/*
 * Stands in for the real windows by appending a short string to `calls` for what it is asked to
 * do, so a test can compare text and order in one list. The public flags hold its window state:
 * the queries answer from them without leaving an entry, open_main and open_verify set theirs, and
 * splash_fade_out clears splash_on. A test may also set the flags directly, which records nothing.
 */
#pragma once
// A recording double of the hub's windows.
#include <QObject>
#include <QStringList>

#include "hub/account.h"
#include "hub/window_calls.h"

namespace dorzan::test {

class RecShell : public Shell {
  public:
    QStringList calls;
    bool splash_on = true;
    bool main_on = false;
    bool verify_on = false;
    std::function<void()> action;  // the failure screen's button
    QString action_text;
    QObject splash_obj;

    // The address of splash_obj serves only as a non-null answer; the const_cast is needed because
    // a const method hands out a mutable pointer.
    QObject* splash() const override { return splash_on ? const_cast<QObject*>(&splash_obj) : nullptr; }
    void show_splash() override { calls << "show_splash"; }
    void splash_say(const QString& t, const QString&) override { calls << "say:" + t; }
    void splash_fail(const QString& t, std::function<void()> a, const QString& link,
                     const QString& at) override {
        // Kept and not run, so a test can press the button itself. Text t with link u is recorded
        // as "fail:t|u", without a link as "fail:t".
        action = std::move(a);
        action_text = at;
        calls << "fail:" + t + (link.isEmpty() ? QString() : "|" + link);
    }
    void splash_fade_out(std::function<void()> then) override {
        calls << "fade_out";
        // Cleared before `then` runs, so the callback finds no splash and its own calls land after
        // fade_out.
        splash_on = false;
        if (then) then();
    }
    void splash_raise() override { calls << "splash_raise"; }
    void start_menu() override { calls << "start_menu"; }
    bool signup_got(const QJsonObject&) override {
        calls << "signup_got";
        return true;
    }
    void signup_close() override { calls << "signup_close"; }
    bool verify_open() const override { return verify_on; }
    void open_verify() override {
        calls << "open_verify";
        verify_on = true;
    }
    bool main_exists() const override { return main_on; }
    void open_main() override {
        calls << "open_main";
        main_on = true;
    }
    void show_state(const QString& s) override { calls << "state:" + s; }
    void show_me(const QString& n, const QString& w) override { calls << "show_me:" + n + "|" + w; }
    void show_online(int n) override { calls << "online:" + QString::number(n); }
    void show_admin(const MyAccount& me) override { calls << "show_admin:" + me.role; }
    void main_notice(const QString& t, bool ok) override { calls << QString(ok ? "ok:" : "red:") + t; }
    void show_update() override { calls << "show_update"; }
    // The "!" marks f as true: "page:home!" against "page:home".
    void show_page(const QString& p, bool f) override { calls << "page:" + p + (f ? "!" : ""); }
    void destroy_root_children() override { calls << "destroy_root_children"; }
    void notes_mark() override { calls << "notes_mark"; }
    void from_tray() override { calls << "from_tray"; }
    void info_box(const QString&, const QString& t) override { calls << "info:" + t; }
    void warn_box(const QString&, const QString& t) override { calls << "warn:" + t; }
};

}  // namespace dorzan::test
