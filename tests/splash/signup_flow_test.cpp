/*
 * Runs the start sequence from splash through sign-up or verification to the main window, with a
 * scripted server at the other end of the link. The fixture prepares that server and an empty key
 * store, make() builds the App around a shell that counts main window openings, and to_signup()
 * clicks through to the sign-up screen. Events reach the screens over the network, through the
 * hub's queue with a connection token, or by a direct on_event() call. The first two are
 * asynchronous, so tests wait for a visible result before they check.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>

#include "hub/account_key.h"
#include "hub/app.h"
#include "hub/signup_link.h"
#include "peer.h"
#include "shell/signup_shell.h"
#include "shell/signup_view.h"
#include "shell/splash.h"
#include "shell/verify_view.h"
#include "signup_path.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/theme.h"

using namespace dorzan;
using namespace dorzan::peer;

namespace {

// The start shell with a stand-in for the main window.
struct TestShell : StartShell {
    using StartShell::StartShell;
    // Counted apart from main_up, so that a second opening would show as 2 and not hide behind a
    // flag that is already set.
    int mains = 0;
    bool main_up = false;
    void open_main() override {
        ++mains;
        main_up = true;
    }
    bool main_exists() const override { return main_up; }
};

// The server and its script live in the fixture, so a test changes them before make() to choose
// how the hub will be answered.
class SignupFlow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        theme_set_current("night");
        palette_init();
    }
    void SetUp() override {
        // Screen changes finish at once instead of playing their animation. TearDown switches this
        // back because the setting outlives the fixture.
        set_anim_instant(true);
        ASSERT_TRUE(peer.listen());
        // A key left on the machine would send the hub straight to greeting the server, and the
        // first-run choice would not appear.
        remove_account_key();
        // By default the greeting succeeds for a verified user, which leads on to the main window.
        // Tests that need another path replace or reset this reply.
        peer.hello_reply = QJsonObject{
            {"ok", true}, {"char", "LT하늘바람"}, {"nick", "LT하늘바람"}, {"verified", true}, {"online", 3}};
        // The script is read through the fixture when a frame arrives, so values that a test sets
        // after SetUp still count.
        peer.on_frame = [this](Conn& c, const Frame& f) { serve_signup(c, f, script); };
    }
    void TearDown() override {
        // The app goes first, while the peer, the script and the clock its callbacks use still
        // exist.
        app.reset();
        remove_account_key();
        // One test puts a folder where the key file belongs. Removing the path recursively clears
        // that folder, so later tests can write a key again.
        QDir(account_key_path()).removeRecursively();
        set_anim_instant(false);
    }
    // Waits until the hub has taken and handled every note put so far (it does both in one poll).
    void handled() {
        ASSERT_TRUE(test::wait_until([&] { return app->q.empty(); }, 5000));
    }
    // Builds the hub with short delays and an empty configuration, so settings on the machine play
    // no part. With autostart off, tests call the shell or on_event() themselves and meet no start
    // sequence running alongside.
    void make(bool autostart = true) {
        AppOptions o;
        o.link.url = peer.url();
        o.link.version = "v1.6.5";
        o.link.timing.step = 10;
        o.version = "v1.6.5";
        o.read_config = [] { return QJsonObject(); };
        o.poll_gap = 5;
        o.begin_delay = 5;
        o.autostart = autostart;
        app = std::make_unique<App>(o, [this](App& a) {
            auto s = std::make_unique<TestShell>(a);
            // The countdown reads the fixture's clock, so time moves for it only when a test
            // changes now.
            s->clock = [this] { return now; };
            // Ownership passes to the App with the return below. This plain pointer is good until
            // app.reset().
            shell = s.get();
            return s;
        });
    }
    // Goes the way a user would: waits for the first-run button, clicks it and waits for the view.
    // It needs a machine without a stored key, since otherwise the splash does not offer this
    // button.
    SignupView* to_signup() {
        EXPECT_TRUE(test::wait_until(
            [&] { return shell->splash_window() && !shell->splash_window()->controls().empty(); }));
        auto* b = qobject_cast<QPushButton*>(shell->splash_window()->controls().at(0));
        EXPECT_EQ(b->text(), "신규 가입");
        b->click();
        EXPECT_TRUE(test::wait_until([&] { return shell->signup_view() != nullptr; }));
        return shell->signup_view();
    }
    bool wait_word(SignupView* v, const QString& w) {
        return test::wait_until([&] { return v->word_text() == w; });
    }

    Peer peer;
    SignupScript script;
    std::unique_ptr<App> app;
    TestShell* shell = nullptr;
    // In whole seconds, the unit of the "left" values: adding 5 takes five seconds off a
    // countdown.
    qint64 now = 1'800'000'000;
};

}  // namespace

TEST_F(SignupFlow, FreshMachineSignsUpThenGreets) {
    // The shout comes shortly after the word, which leaves a moment to read step two before the
    // screen closes by itself.
    script.shout_ms = 150;
    make();
    SignupView* v = to_signup();
    EXPECT_EQ(shell->splash(), nullptr) << "the splash is forgotten";
    EXPECT_EQ(app->root->minimumSize(), QSize(680, 580));
    v->pick("하프");
    // Blanks at the ends and inside are typed on purpose. The frame checked below must carry the
    // name without them.
    v->name_field()->setText(" 하늘 바람 ");
    v->go();
    EXPECT_EQ(v->step(), 2);
    // Read straight after go(), before the event loop has run again, so no answer from the server
    // can have changed the line yet.
    EXPECT_EQ(v->state_text(), "● 서버에 접속하는 중…");
    auto first = peer.expect("signup");
    ASSERT_TRUE(first);
    EXPECT_EQ(
        *first,
        (QJsonObject{
            {"do", "signup"}, {"srv", "하프"}, {"name", "하늘바람"}, {"fp", app->fp}, {"ver", "v1.6.5"}}));
    ASSERT_TRUE(wait_word(v, script.word));
    EXPECT_EQ(v->state_text(), "● 거뿔을 기다리는 중…");
    // 300 seconds read as five minutes, with the seconds padded to two digits.
    EXPECT_EQ(v->time_text(), "남은 시간 5 : 00");

    // The shout is seen: the key is stored, the main link greets, the main window opens.
    auto hello = peer.expect("hello");
    ASSERT_TRUE(hello);
    // The code handed out at the end of sign-up is the same one the main link presents as "lic".
    // It must match in three places: the greeting, the hub's memory and the key file.
    EXPECT_EQ((*hello)["lic"].toString(), script.code);
    EXPECT_EQ(app->code, script.code);
    auto key = read_account_key();
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)["code"].toString(), script.code);
    ASSERT_TRUE(test::wait_until([&] { return shell->mains == 1; }));
    EXPECT_EQ(shell->signup_view(), nullptr);
    EXPECT_TRUE(app->me.verified);
}

TEST_F(SignupFlow, RefusalAndBackKeepTheChoices) {
    // The server turns the name down, which must bring the view back from step two to step one
    // with the reason in the note.
    script.refuse = "blocked";
    make();
    SignupView* v = to_signup();
    v->pick("울프");
    v->name_field()->setText("abc");
    v->go();
    ASSERT_TRUE(test::wait_until([&] { return v->step() == 1; }));
    EXPECT_EQ(v->note_text(), "막힌 캐릭터입니다. 제작자에게 문의해 주세요.");
    EXPECT_EQ(v->srv(), "울프");
    EXPECT_EQ(v->name_field()->text(), "abc");
    // A refusal ends the connection too, so the next go() begins with a new one.
    EXPECT_FALSE(v->link().alive());

    // A refused name never leaves the client.
    v->name_field()->setText("ab_cd");
    v->go();
    EXPECT_EQ(v->step(), 1);
    EXPECT_EQ(v->note_text(), "닉네임은 띄어쓰기 없이 한글 · 영어 · 숫자로 16자까지 넣어 주세요.");

    // Back to the splash: a new one with the first-run choice.
    shell->signup_back();
    EXPECT_EQ(shell->signup_view(), nullptr);
    ASSERT_NE(shell->splash_window(), nullptr);
    EXPECT_EQ(shell->splash_window()->status_text(), "처음 쓰는 PC 입니다. 어떻게 시작할까요?");
}

TEST_F(SignupFlow, StaleEventsAfterBackAndStart) {
    // Far longer than the test runs, so the scripted shout cannot finish the sign-up in between.
    script.shout_ms = 60000;
    make();
    SignupView* v = to_signup();
    v->name_field()->setText("first");
    v->go();
    ASSERT_TRUE(wait_word(v, script.word));
    // Kept before going back, because the next go() gives the link a new token and the old one
    // could no longer be asked for.
    const quint64 old_token = v->link().token();
    v->back_one();
    EXPECT_EQ(v->name_field()->text(), "first");
    v->name_field()->setText("second");
    v->go();
    const quint64 token = v->link().token();
    ASSERT_NE(token, old_token);
    ASSERT_TRUE(wait_word(v, script.word));

    // Queued by the abandoned connection before it was closed: dropped on arrival.
    app->q.put("signup_ev",
               {QJsonObject{{"ev", "verify"}, {"word", "OLD"}, {"left", 60}}, qint64(old_token)});
    app->q.put("signup_ev", {QJsonObject{{"ev", "signup_fail"}, {"why", "down"}}, qint64(old_token)});
    handled();
    EXPECT_EQ(v->word_text(), script.word);
    EXPECT_EQ(v->step(), 2);
    EXPECT_TRUE(v->link().alive()) << "the old connection's end leaves the new one open";
    // The counterpart: the same kind of event with the current token is accepted, so the two above
    // were dropped for their token and not for their content.
    app->q.put("signup_ev", {QJsonObject{{"ev", "verify"}, {"word", "NEW"}, {"left", 60}}, qint64(token)});
    ASSERT_TRUE(wait_word(v, "NEW"));
    EXPECT_TRUE(v->link().send({{"do", "verify_new"}}));
    ASSERT_TRUE(peer.wait_connections(2));
}

TEST_F(SignupFlow, StepTwoEventsAndSignupDone) {
    script.shout_ms = 60000;
    peer.hello_reply.reset();  // no greeting: the screen stays to be read
    make();
    SignupView* v = to_signup();
    v->pick("만돌린");
    v->name_field()->setText("하늘");
    v->go();
    ASSERT_TRUE(wait_word(v, script.word));
    const qint64 tok = qint64(v->link().token());
    // Queues an event under the current token and returns once the hub has dealt with it, so the
    // checks can follow directly.
    auto ev = [&](QJsonObject o) {
        app->q.put("signup_ev", {o, tok});
        handled();
    };
    // The message names the character who shouted and the one typed in step one, so the user can
    // see which of the two is wrong.
    ev({{"ev", "verify_fail"}, {"why", "other_name"}, {"char", "남의캐"}});
    EXPECT_EQ(v->state_text(), "● 다른 캐릭터가 외쳤습니다 (남의캐). 하늘 캐릭터로 외쳐 주세요.");
    EXPECT_EQ(v->state_colour(), RED);
    ev({{"ev", "verify_fail"}, {"why", "other_server"}, {"srv", "류트"}});
    EXPECT_EQ(v->state_text(), "● 다른 서버에서 외쳤습니다 (류트). 만돌린 서버에서 외쳐 주세요.");
    // A negative time counts as already expired: the word is still shown, but the time line asks
    // for a new number and the countdown does not run.
    ev({{"ev", "verify"}, {"word", "W2"}, {"left", -5}});
    EXPECT_EQ(v->word_text(), "W2");
    EXPECT_EQ(v->state_text(), "● 거뿔을 기다리는 중…") << "a new word resets the state line";
    EXPECT_EQ(v->time_text(), "번호가 만료되었습니다. 새 번호를 받아 주세요.");
    EXPECT_FALSE(v->ticking());
    // Without "left" the value reads as 0, which is expired as well.
    ev({{"ev", "verify"}, {"word", "W3"}});
    EXPECT_EQ(v->time_text(), "번호가 만료되었습니다. 새 번호를 받아 주세요.") << "missing left";
    // A word with time left starts the countdown again after the two expired ones: 65 seconds give
    // 1 : 05.
    ev({{"ev", "verify"}, {"word", "W4"}, {"left", 65}});
    EXPECT_EQ(v->time_text(), "남은 시간 1 : 05");
    EXPECT_TRUE(v->ticking());
    // Five seconds pass on the clock and one tick redraws: 65 - 5 = 60, shown as 1 : 00. The text
    // follows the clock, not the number of ticks.
    now += 5;
    v->tick();
    EXPECT_EQ(v->time_text(), "남은 시간 1 : 00");
    v->copy();
    EXPECT_EQ(v->state_text(), "● 글을 복사했습니다. 게임에서 붙여 넣어 외쳐 주세요.");

    // Without a code nothing happens; with one the key is kept even when the file cannot be written.
    shell->signup_done({{"ev", "signup_done"}});
    EXPECT_EQ(app->code, "");
    EXPECT_EQ(v->state_text(), "● 글을 복사했습니다. 게임에서 붙여 넣어 외쳐 주세요.");
    ASSERT_TRUE(QDir().mkpath(account_key_path()));  // a folder where the file should go
    // The folder makes writing the key fail, yet sign-up must go on: the code stays in memory and
    // the key file cannot be read. "moved" selects the wording for an account brought over to this
    // PC.
    ev({{"ev", "signup_done"}, {"code", "mem-key"}, {"moved", true}});
    EXPECT_EQ(v->state_text(), "● 확인되었습니다. 이 PC 로 옮겼습니다. 들어갑니다…");
    EXPECT_FALSE(v->ticking());
    EXPECT_EQ(app->code, "mem-key");
    EXPECT_FALSE(read_account_key());
    // The server stays silent to this greeting, but the frame itself proves that the hub connected
    // with the code from memory.
    ASSERT_TRUE(test::wait_until([&] { return !peer.of_kind("hello").isEmpty(); }))
        << "connects with the key in memory";
    EXPECT_EQ(peer.of_kind("hello")[0]["lic"].toString(), "mem-key");
}

TEST_F(SignupFlow, NewAccountWording) {
    make(false);
    shell->signup_show();
    SignupView* v = shell->signup_view();
    v->done(false);
    EXPECT_EQ(v->state_text(), "");  // step one has no state line
    v->name_field()->setText("abc");
    // Entering step two directly opens no connection, so the wording can be checked without a
    // server answer.
    v->step_two();
    v->done(false);
    EXPECT_EQ(v->state_text(), "● 확인되었습니다. 계정을 만들었습니다. 들어갑니다…");
}

TEST_F(SignupFlow, VerificationEvents) {
    make(false);
    app->me.main = "LT하늘바람";
    // Calls the hub on the test's own thread, past the queue and the token check, so the effect
    // can be checked without waiting.
    auto ev = [&](QJsonObject o) { app->on_event(o); };

    ev({{"ev", "verified"}});
    EXPECT_TRUE(app->me.verified) << "marked even without a screen";
    EXPECT_EQ(shell->mains, 0);
    // Cleared so that the second "verified" below has something to change.
    app->me.verified = false;

    // Its word must not turn up later: the screen opened by the next event starts with the waiting
    // text.
    ev({{"ev", "verify"}, {"word", "X"}, {"left", 60}});  // no screen: ignored
    ev({{"ev", "need_verify"}});
    VerifyView* v = shell->verify_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->word_text(), "번호를 받는 중…");
    EXPECT_EQ(v->state_text(), "● 거뿔을 기다리는 중…");
    ev({{"ev", "need_verify"}});
    // The same pointer means the open screen was kept, together with whatever it already shows.
    EXPECT_EQ(shell->verify_view(), v) << "already open: nothing new";

    ev({{"ev", "verify"}, {"word", "도르잔-7"}, {"left", 65}});
    EXPECT_EQ(v->word_text(), "도르잔-7");
    EXPECT_EQ(v->time_text(), "남은 시간 1 : 05");
    EXPECT_EQ(v->state_text(), "● 거뿔을 기다리는 중…");
    v->again();
    EXPECT_EQ(v->word_text(), "번호를 받는 중…");
    EXPECT_EQ(v->word(), "도르잔-7") << "the stored word stays until a new one comes";
    // With "other_name" the server in the event is ignored and just the character appears. Unlike
    // sign-up, the text refers to the character written in the code, as nobody typed a name here.
    ev({{"ev", "verify_fail"}, {"why", "other_name"}, {"char", "LT남"}, {"srv", "울프"}});
    EXPECT_EQ(v->state_text(), "● 다른 캐릭터가 외쳤습니다 (LT남). 코드에 적힌 캐릭터로 외쳐 주세요.");
    ev({{"ev", "verify_fail"}, {"why", "other_server"}, {"srv", "울프"}});
    EXPECT_EQ(v->state_text(), "● 다른 서버에서 외쳤습니다 (울프).");
    // Without a reason the general text is used.
    ev({{"ev", "verify_fail"}});
    EXPECT_EQ(v->state_text(), "● 확인하지 못했습니다. 다시 외쳐 주세요.");

    ev({{"ev", "verified"}});
    EXPECT_TRUE(app->me.verified);
    // The event is handled at once but the main window follows later, hence the wait. By then the
    // verify screen must be gone.
    ASSERT_TRUE(test::wait_until([&] { return shell->mains == 1; }));
    EXPECT_EQ(shell->verify_view(), nullptr);

    // With the main window up, need_verify does nothing.
    ev({{"ev", "need_verify"}});
    EXPECT_EQ(shell->verify_view(), nullptr);
}

// The two leading letters are dropped when a name follows them. "LT" alone is kept whole, since
// cutting it would leave nothing to show, and strings too short to hold a prefix come back
// unchanged.
TEST(VerifyNick, ShownWithoutServerCode) {
    EXPECT_EQ(verify_nick_shown("LT하늘바람"), "하늘바람");
    EXPECT_EQ(verify_nick_shown("LT"), "LT");
    EXPECT_EQ(verify_nick_shown("가"), "가");
    EXPECT_EQ(verify_nick_shown(""), "");
}

TEST_F(SignupFlow, VerifyCloseQuitsThroughTheHub) {
    // An unverified greeting together with the stored key below skips both the first-run choice
    // and the main window, and brings up the verify screen.
    peer.hello_reply = QJsonObject{{"ok", true}, {"char", "LT하늘"}, {"nick", "LT하늘"}, {"verified", false}};
    ASSERT_TRUE(write_account_key("k1", "fp"));
    make();
    ASSERT_TRUE(test::wait_until([&] { return shell->verify_view() != nullptr; }));
    ASSERT_TRUE(peer.expect("hello"));
    ASSERT_TRUE(test::wait_until([&] { return !peer.of_kind("verify_new").isEmpty(); }))
        << "asks for a word at once";
    Btn* close = nullptr;
    // The hub's window may hold other buttons with this text, so hidden ones are passed over.
    for (Btn* b : app->root->findChildren<Btn*>())
        if (b->text() == "닫기" && b->isVisible()) close = b;
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    // The window goes away while the App object stays, so its link can still be asked whether it
    // has come to rest.
    ASSERT_TRUE(test::wait_until([&] { return app->root == nullptr; }));
    EXPECT_EQ(app->link.state(), LinkState::idle);
}
