#pragma once
// The hub with its main window against the stand-in and its demo answers, through the real link;
// every notice the main window showed is kept.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "demo.h"
#include "hub/account_key.h"
#include "hub/app.h"
#include "peer.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/platform_services.h"

namespace dorzan::test {

using namespace dorzan::peer;

// Keeps every notice: the demo's own pushes (a season notice a few seconds after the greeting) may
// replace one within the same poll pass, before a test looks at the notice line.
class NoticeLog : public MainShell {
  public:
    NoticeLog(App& app, QStringList& log) : MainShell(app), log_(log) {}
    void main_notice(const QString& text, bool ok) override {
        log_ << text;
        MainShell::main_notice(text, ok);
    }

  private:
    QStringList& log_;
};

class StandInFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_base_dir(data.path());
        set_anim_instant(true);
        ASSERT_TRUE(peer.listen());
        demo_attach(peer, ctx);
        peer.hello_reply = QJsonObject{{"ok", true},       {"char", "LT하늘"}, {"nick", "LT하늘"},
                                       {"verified", true}, {"online", 7},      {"alts", QJsonArray{}}};
        ASSERT_TRUE(write_account_key("K1", "FP"));
        AppOptions o;
        o.link.url = peer.url();
        o.link.version = "v1.6.5";
        o.link.timing.retry_gap = 150;
        o.link.timing.step = 10;
        o.version = "v1.6.5";
        o.read_config = [] { return QJsonObject{}; };
        o.poll_gap = 5;
        o.begin_delay = 5;
        o.greet_main_delay = 30;
        app = std::make_unique<App>(o, [this](App& a) { return std::make_unique<NoticeLog>(a, notices); });
        ASSERT_TRUE(test::wait_until([&] { return main_view(*app) != nullptr; }, 15000));
        mv = main_view(*app);
    }
    void TearDown() override {
        app.reset();
        remove_account_key();
        set_anim_instant(false);
    }
    int frames_of(const QString& kind) const { return int(peer.of_kind(kind).size()); }

    QTemporaryDir data;
    QStringList notices;
    Peer peer;
    DemoCtx ctx;
    std::unique_ptr<App> app;
    MainView* mv = nullptr;
};

}  // namespace dorzan::test
