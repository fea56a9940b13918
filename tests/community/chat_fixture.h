#pragma once
// A hub with the main window open for the chat pages: requests recorded, the text clock fixed at
// NOW, and the system yes/no answering what the test says.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonObject>

#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/anim.h"
#include "ui/texts.h"

namespace dorzan::test {

inline const QDateTime CHAT_NOW = QDateTime::fromString("2026-12-15T12:00:00Z", Qt::ISODate);

class ChatHubFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        set_text_clock([] { return CHAT_NOW; });
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.send_hook = [this](const QJsonObject& r) {
            sent << r;
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
        app->me.verified = true;
        app->hooks.sys_ask.replace([this](App&, QWidget*, const QString& t, const QString& text) {
            asked << t + "|" + text;
            return yes;
        });
        open_main(*app);
        main_view(*app)->resize(1000, 700);
        main_view(*app)->show();
    }
    void TearDown() override {
        app.reset();
        set_text_clock(nullptr);
        set_anim_instant(false);
    }
    void ev(const QJsonObject& e) { app->on_event(e); }

    std::unique_ptr<App> app;
    QList<QJsonObject> sent;
    QStringList asked;
    bool link_up = true, yes = true;
};

}  // namespace dorzan::test
