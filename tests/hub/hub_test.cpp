// The hub against the stand-in: start-up check, greeting, failures on the splash and in the main phase.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <atomic>

#include "hub/account_key.h"
#include "hub/app.h"
#include "hub/app_const.h"
#include "market/horn_state.h"
#include "peer.h"
#include "rec_shell.h"
#include "shell/shell_state.h"
#include "support/qt_test_util.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

// The answer to `hello` that lets the hub through to the main window. The tests look for its
// values again later: 7 as the online count, LT구름 as the other character.
const QJsonObject VERIFIED{{"ok", true},       {"char", "LT하늘"}, {"nick", "LT하늘"},
                           {"verified", true}, {"online", 7},      {"alts", QJsonArray{"LT구름"}}};

// Each test sets the peer's answer and the key file first, then calls make() and watches the calls
// the recording shell has noted. The hub runs on the test's own event loop, so nothing moves on
// until a wait or a spin lets that loop run.
class HubTest : public ::testing::Test {
  protected:
    // The key file lies on disk and outlives a test, so it is removed before and after each one. A
    // leftover key would send a test for the first-run menu to the server instead.
    void SetUp() override {
        ASSERT_TRUE(peer.listen());
        remove_account_key();
    }
    void TearDown() override { remove_account_key(); }

    // Builds the hub with its waits cut down so that a retry or a greeting takes a fraction of a
    // second. The configuration is captured by value because the hub asks for it after this
    // function has returned.
    void make(QJsonObject config = {}) {
        AppOptions o;
        o.link.url = peer.url();
        o.link.version = "v1.6.5";
        o.link.timing.retry_gap = 150;
        o.link.timing.hello_wait = 1000;
        o.link.timing.step = 10;
        o.version = "v1.6.5";
        o.read_config = [config] { return config; };
        o.poll_gap = 5;
        o.begin_delay = 5;
        o.greet_main_delay = 30;
        o.greet_verify_delay = 30;
        app = std::make_unique<App>(o, [this](App&) {
            auto s = std::make_unique<test::RecShell>();
            // The hub owns the shell, and this bare pointer is only for looking. It dangles after
            // app.reset() until the next make() sets it again.
            shell = s.get();
            return s;
        });
    }
    // Matches the whole text of a call anywhere in the record, so a call made earlier satisfies it
    // at once. To prove that something happened a second time, count the calls instead.
    bool wait_call(const QString& c, int ms = 5000) {
        return test::wait_until([&] { return shell->calls.contains(c); }, ms);
    }
    bool wait_prefix(const QString& p, int ms = 5000) {
        return test::wait_until(
            [&] {
                return std::any_of(shell->calls.begin(), shell->calls.end(),
                                   [&](const QString& c) { return c.startsWith(p); });
            },
            ms);
    }
    int count_prefix(const QString& p) const {
        return int(std::count_if(shell->calls.begin(), shell->calls.end(),
                                 [&](const QString& c) { return c.startsWith(p); }));
    }
    // Lists the frames of all connections together, in the order of their arrival.
    QStringList request_kinds() const {
        QStringList k;
        for (const Frame& f : peer.frames) k << f.kind();
        return k;
    }

    Peer peer;
    test::RecShell* shell = nullptr;
    // Declared last so that it is destroyed first, while the peer its link talks to still exists.
    std::unique_ptr<App> app;
};

}  // namespace

TEST_F(HubTest, VerifiedGreetingSendsItsRequestsInOrderThenOpensTheMainWindow) {
    ASSERT_TRUE(write_account_key("K1", "FP"));
    peer.hello_reply = VERIFIED;
    make();
    app->horn_state().horn_alert.words = {"창"};  // never set: the own server (류트) is watched
    ASSERT_TRUE(wait_call("open_main"));
    // One `hello` and the eight requests that follow it. The main window may open before the last
    // of them has arrived, hence the separate wait.
    ASSERT_TRUE(test::wait_until([&] { return peer.frames.size() >= 9; }));
    EXPECT_EQ(request_kinds(), (QStringList{"hello", "friends", "crowns", "fight_mine", "app_info",
                                            "horn_hides", "horn_words", "links", "horns"}));
    EXPECT_EQ(peer.frames[0].obj.value("lic").toString(), "K1");
    // The fingerprint in the greeting is the hub's own, not the "FP" stored in the key file.
    EXPECT_EQ(peer.frames[0].obj.value("fp").toString(), app->fp);
    EXPECT_TRUE(peer.frames[3].obj.contains("day"));
    EXPECT_EQ(peer.frames[8].obj.value("srv").toString(), "류트");
    // The list is compared whole, so an extra or reordered call fails too. The online count is not
    // among the calls: on the first greeting it is only kept in `pending_online`.
    EXPECT_EQ(shell->calls, (QStringList{"show_splash", "say:코드 확인 중…", "say:도르잔에 접속 중…",
                                         "say:LT하늘님, 어서 오세요", "fade_out", "open_main"}));
    EXPECT_EQ(app->pending_online, 7);
    EXPECT_EQ(app->shell_state().alts, QJsonArray{"LT구름"});
    EXPECT_TRUE(app->greeted);
    // Only the character in use counts as oneself. Another character of the same account does not,
    // nor does an empty name.
    EXPECT_TRUE(app->is_me("LT하늘"));
    EXPECT_FALSE(app->is_me("LT구름"));
    EXPECT_FALSE(app->is_me(""));

    // A reconnection in the main phase: "on", the nickname, the count; no second main window.
    peer.last()->drop();
    ASSERT_TRUE(wait_call("state:retry"));
    ASSERT_TRUE(wait_call("state:on"));
    EXPECT_TRUE(shell->calls.contains("show_me:LT하늘|류트"));
    EXPECT_TRUE(shell->calls.contains("online:7"));
    EXPECT_EQ(count_prefix("open_main"), 1);
}

TEST_F(HubTest, UnverifiedGreetingLeadsToVerificationOnly) {
    ASSERT_TRUE(write_account_key("K1", "FP"));
    peer.hello_reply = QJsonObject{{"ok", true}, {"nick", "LT하늘"}, {"verified", false}, {"online", 3}};
    make();
    ASSERT_TRUE(wait_call("open_verify"));
    EXPECT_TRUE(shell->calls.contains("say:캐릭터 확인이 필요합니다"));
    EXPECT_EQ(app->pending_online, 3);
    EXPECT_EQ(app->me.nick, "LT하늘");  // no `char`: the main character
    // Longer than the greeting delay of 30, so requests wrongly sent after an unverified greeting
    // would have arrived by now.
    test::spin(100);
    EXPECT_EQ(request_kinds(), QStringList{"hello"});
}

TEST_F(HubTest, NoKeyOrAnEmptyCodeOpensTheFirstRunMenu) {
    make();
    ASSERT_TRUE(wait_call("start_menu"));
    // The old hub has to go before the next make(), because assigning to `app` builds the new hub
    // before it destroys the old one, and two would be alive at once.
    app.reset();
    ASSERT_TRUE(write_account_key("", "FP"));
    make();
    ASSERT_TRUE(wait_call("start_menu"));
    // Neither start got as far as opening a connection: without a usable code there is nothing to
    // greet with.
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(HubTest, MinimumVersionGatesOnTheSplash) {
    // The running version is v1.6.5. Compared as text, "v1.6.10" would sort below it and the gate
    // would stay open; compared number by number, 10 is above 5. No key is written, yet the
    // failure appears and not the first-run menu, so the version is checked before the key.
    make({{"min_version", "v1.6.10"}, {"download_url", "https://example.invalid/get"}});
    ASSERT_TRUE(wait_prefix("fail:"));
    EXPECT_TRUE(shell->calls.contains(
        "fail:새 버전이 나왔습니다. v1.6.10 이상으로 올려 주세요.|https://example.invalid/get"));
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(HubTest, RetryRefusalKeepsItsOwnTextOnTheSplash) {
    ASSERT_TRUE(write_account_key("K1", "FP"));
    peer.hello_reply = QJsonObject{{"ok", false}, {"why", "busy"}};
    make();
    ASSERT_TRUE(wait_prefix("fail:"));
    // Twice the retry gap of 150. If the link went on trying behind the splash, a second failure
    // or a second connection would show in the counts below.
    test::spin(300);
    EXPECT_EQ(count_prefix("fail:"), 1);
    EXPECT_TRUE(shell->calls.contains("fail:" + why_text("busy", "")));
    EXPECT_EQ(shell->action_text, "다시 시도");
    EXPECT_FALSE(app->greeted);
    EXPECT_EQ(peer.connections(), 1);  // closed while the splash shows the failure
    // The retry runs the check again.
    peer.hello_reply = VERIFIED;
    // Does what pressing the button on the splash would do. The answer was changed just before, so
    // the same hub now gets through.
    shell->action();
    ASSERT_TRUE(wait_call("open_main"));
}

TEST_F(HubTest, GoneOrMovedOfferSignUpInsteadOfARetry) {
    // For these two reasons another try with the same key is not offered; the button leads to the
    // sign-up menu. The key file is left alone, unlike after "deleted".
    for (const QString why : {QString("gone"), QString("moved")}) {
        SCOPED_TRACE(why.toStdString());
        ASSERT_TRUE(write_account_key("K1", "FP"));
        peer.hello_reply = QJsonObject{{"ok", false}, {"why", why}};
        make();
        ASSERT_TRUE(wait_prefix("fail:"));
        EXPECT_EQ(shell->action_text, "신규 가입");
        EXPECT_TRUE(read_account_key());  // the key stays
        shell->action();
        // Read without a wait: the menu opens within the action itself.
        EXPECT_EQ(shell->calls.last(), "start_menu");
        app.reset();
    }
}

TEST_F(HubTest, ADropOnTheSplashShowsTheConnectionFailure) {
    ASSERT_TRUE(write_account_key("K1", "FP"));
    // The connection breaks after `hello` and before any answer, so there is no reason to show and
    // the general text appears.
    peer.on_frame = [](Conn& c, const Frame& f) {
        if (f.kind() == "hello") c.drop();
    };
    make();
    ASSERT_TRUE(wait_call("fail:도르잔 서버에 접속하지 못했습니다."));
    EXPECT_EQ(shell->action_text, "다시 시도");
}

TEST_F(HubTest, FinalStopInTheMainPhaseShowsOffAndTheWarningBox) {
    ASSERT_TRUE(write_account_key("K1", "FP"));
    peer.hello_reply = VERIFIED;
    make();
    bool rooms_lost = false;
    // Puts a flag in place of the `rooms` step of the stop sequence. It is set before the loop
    // runs, well ahead of the kick.
    app->hooks.stopped.replace(StopStep::rooms, [&](App&) { rooms_lost = true; });
    ASSERT_TRUE(wait_call("open_main"));
    peer.last()->kick("elsewhere");
    ASSERT_TRUE(wait_call("warn:" + why_text("elsewhere", "")));
    EXPECT_TRUE(shell->calls.contains("state:off"));
    EXPECT_TRUE(rooms_lost);
    // Two retry gaps without a new connection show that the stop is final. After that send()
    // refuses with false.
    test::spin(300);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(app->link.state(), LinkState::stopped);
    EXPECT_FALSE(app->send({{"do", "friends"}}));
}

TEST_F(HubTest, DeletedAccountRemovesTheKeyAndQuits) {
    ASSERT_TRUE(write_account_key("K1", "FP"));
    peer.hello_reply = VERIFIED;
    make();
    ASSERT_TRUE(wait_call("open_main"));
    peer.last()->kick("deleted");
    ASSERT_TRUE(wait_prefix("info:"));
    EXPECT_TRUE(shell->calls.contains("info:" + why_text("deleted", "")));
    // The key is gone by the time the message is shown, so the next start cannot greet with a
    // deleted account.
    EXPECT_FALSE(read_account_key());
    // Hidden at once, destroyed once the loop has the control back.
    EXPECT_TRUE(test::wait_until([&] { return !app->root; }));
}

TEST_F(HubTest, WakeRaisesTheSplashWhileItIsUp) {
    make();
    app->q.put("wake");
    ASSERT_TRUE(wait_call("splash_raise"));
    // The recording shell has no windows, so the test flips the flag by hand. The same note then
    // brings the main window back from the tray instead of raising the splash.
    shell->splash_on = false;
    app->q.put("wake");
    ASSERT_TRUE(wait_call("from_tray"));
}

TEST_F(HubTest, NewVersionIsAnnouncedOnce) {
    make();
    shell->main_on = true;
    app->q.put("new_ver", {"1.7.0"});
    // The second, equal note must change nothing. The spin below gives it time to be handled
    // before the announcements are counted.
    app->q.put("new_ver", {"1.7.0"});
    ASSERT_TRUE(wait_call("show_update"));
    test::spin(50);
    EXPECT_EQ(count_prefix("ok:새 버전 v1.7.0 이 나왔습니다"), 1);
    // Stored as it came, without the "v" that the announcement puts in front.
    EXPECT_EQ(app->shell_state().new_ver, "1.7.0");
}

TEST_F(HubTest, GoingAwayAbortsTheStartupCheckAndJoinsEveryThread) {
    AppOptions o;
    o.link.url = peer.url();
    o.poll_gap = 5;
    o.begin_delay = 1;
    // Atomic because the configuration reader may set it on another thread while the test's loop
    // polls it.
    std::atomic<bool> waiting{false};
    o.read_config = [&waiting] {  // a configuration request that hangs, waiting in a local loop
        waiting = true;
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return QJsonObject();
    };
    auto hub = std::make_unique<App>(o, nullptr);
    // Only once the reader is inside its local loop does the hub's end have something to
    // interrupt.
    ASSERT_TRUE(test::wait_until([&] { return waiting.load(); }));
    hub->link.start("K", "FP");  // a link generation running too
    QElapsedTimer t;
    t.start();
    hub.reset();
    // The local loop would run for 20000 by itself, so ending below 2000 means that it was stopped
    // and not waited out.
    EXPECT_LT(t.elapsed(), 2000);
}
