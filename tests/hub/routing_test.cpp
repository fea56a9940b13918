// The event router, the result router's order, the event `me` and the split of `notes`.
#include <gtest/gtest.h>

#include <stdexcept>

#include "community/people_state.h"
#include "hub/app.h"
#include "hub/routers.h"
#include "hub/show_error.h"
#include "rec_shell.h"
#include "shell/shell_state.h"
#include "support/qt_test_util.h"

using namespace dorzan;

namespace {

// Gives the tests an App whose windows are a RecShell. The factory hands the shell over as a
// unique_ptr, and `shell` is a plain pointer to the same object, so it is usable only while `app`
// lives. Tests drive the App through done, on_event or the queue with poll, then compare
// shell->calls or the App's state.
class RoutingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppOptions o;
        o.autostart = false;
        app = std::make_unique<App>(o, [this](App&) {
            auto s = std::make_unique<test::RecShell>();
            shell = s.get();
            return s;
        });
        // The factory must have run inside the App constructor for `shell` to be set here.
        // Clearing drops whatever construction recorded, so tests start with an empty list.
        shell->calls.clear();
    }
    // Sets the flags directly, because going through splash_fade_out and open_main would add
    // entries to `calls`.
    void main_open() {
        shell->splash_on = false;
        shell->main_on = true;
    }
    test::RecShell* shell = nullptr;
    std::unique_ptr<App> app;
};

}  // namespace

// done returns the row that took the result, and row_name turns it into text to compare. The table
// pins which row wins when several could match: guild_new goes to its own exact row,
// guild_ally_invite to the longer prefix guild_ally_, and guild_out to plain guild. A failed
// party_new reaches the party row and not the general failure.
TEST_F(RoutingTest, EveryResultLandsOnTheRowItsFeatureClaimed) {
    struct Case {
        const char* whats;  // space-separated
        bool ok;
        const char* why;
        // Short forms are filled out in the loop: exact and success gain the kind, and an empty
        // row stands for any_ok with some_skipped. Other texts are compared as written.
        const char* row;  // "exact": the kind itself
    };
    // A prefix needs nothing after it and no separator, so guild_ally_ alone and partyx both
    // match. For room_make and room_invite the word some_skipped decides, not ok: with it both
    // outcomes reach one row, while a failure with busy goes to the general row and a plain
    // success of room_make to none.
    const Case cases[] = {
        {"medal_pick note ask_send ask_reply rank_word fight_size profile_set account_delete "
         "relay_use mod_set report report_act",
         false, "", "exact"},
        {"horn_hide horn_unhide rank_submit rank_decide trade_save trade_done trade_del "
         "member_block member_memo member_delete rank_fix rank_undo adm_guilds adm_guild_set",
         true, "", "exact"},
        {"rank_decide", false, "late:3", "exact"},
        {"mod_set", true, "set", "exact"},
        {"report_act", true, "hide", "exact"},
        // Kinds that begin with "guild" but are other features' own.
        {"cal_save cal_del guild_ev_save guild_ev_del guild_ev_rsvp guild_new", false, "", "exact"},
        {"guild_ally_invite guild_ally_accept guild_ally_", false, "", "prefix guild_ally_"},
        {"guild_dc_make guild_dc_own_set", true, "", "prefix guild_dc_"},
        {"party party_new party_ask party_ask_ok partyx", false, "busy", "prefix party"},
        {"party_ask", true, "cancel", "prefix party"},
        {"guild guild_ask guild_invite guild_news_ok guild_out guild_delete guildx", false, "",
         "prefix guild"},
        {"guild_out", true, "", "prefix guild"},
        {"room_make room_invite", true, "some_skipped", ""},
        {"room_make room_invite", false, "some_skipped", ""},
        {"room_invite room_make", false, "busy", "failure"},
        {"room_make", true, "", "none"},
        {"room_leave", false, "", "any_ok room_leave"},
        {"room_leave", true, "", "any_ok room_leave"},
        {"room_leave", false, "some_skipped", "any_ok room_leave"},
        {"friend_add friend_accept friend_reject friend_cancel friend_remove block unblock "
         "note_del note_del_all",
         true, "", "success"},
        {"friend_add", true, "accepted", "success friend_add"},
        {"friend_add note_del_all whatever chat", false, "already", "failure"},
        {"whatever chat notes", true, "", "none"},
    };
    for (const Case& c : cases)
        for (const QString& what : QString(c.whats).split(' ')) {
            SCOPED_TRACE((what + (c.ok ? " ok " : " failed ") + c.why).toStdString());
            QString want = c.row;
            // For mod_set, "exact" becomes "exact mod_set". "success friend_add" is already
            // complete and stays as it is, since only the bare word matches.
            if (want == "exact" || want == "success") want += ' ' + what;
            if (want.isEmpty()) want = "any_ok " + what + " some_skipped";
            EXPECT_EQ(row_name(app->done({{"what", what}, {"ok", c.ok}, {"why", c.why}})), want);
        }
    // Without `what` or `ok`: the general failure.
    EXPECT_EQ(row_name(app->done({})), "failure");
    EXPECT_EQ(row_name(app->done({{"why", "blocked"}})), "failure");
}

// Sends whole replies through on_event and checks the notice text. The unknown reason no_user:3
// gives the same general sentence as no reason at all. The nick loses its leading LT or WF: LT하늘
// is shown as 하늘님. The main window has to be open first, since notices are dropped without it.
TEST_F(RoutingTest, GeneralFailureAndFriendSuccessNotices) {
    main_open();
    struct Case {
        QJsonObject reply;
        QString call;
    };
    const QList<Case> cases{
        {{{"ev", "done"}, {"what", "room_invite"}, {"ok", false}, {"why", "busy"}},
         "red:서버가 바쁩니다. 잠시 뒤 다시 해 주세요."},
        {{{"ev", "done"}, {"what", "x"}, {"ok", false}, {"why", "no_user:3"}}, "red:하지 못했습니다."},
        {{{"ev", "done"}}, "red:하지 못했습니다."},
        {{{"ev", "done"}, {"why", "blocked"}}, "red:차단 관계라서 할 수 없습니다."},
        {{{"ev", "done"}, {"what", "friend_add"}, {"ok", true}, {"why", "accepted"}, {"nick", "LT하늘"}},
         "ok:하늘님과 서로 신청해서 바로 친구가 되었습니다."},
        {{{"ev", "done"}, {"what", "friend_add"}, {"ok", true}, {"nick", "LT하늘"}},
         "ok:하늘님에게 친구 신청을 보냈습니다."},
        {{{"ev", "done"}, {"what", "friend_accept"}, {"ok", true}, {"nick", "WF달"}},
         "ok:달님과 친구가 되었습니다."},
        {{{"ev", "done"}, {"what", "friend_reject"}, {"ok", true}, {"nick", "WF달"}},
         "ok:달님의 친구 신청을 거절했습니다."},
        {{{"ev", "done"}, {"what", "friend_cancel"}, {"ok", true}, {"nick", "WF달"}},
         "ok:달님에게 보낸 친구 신청을 취소했습니다."},
        {{{"ev", "done"}, {"what", "friend_remove"}, {"ok", true}, {"nick", "WF달"}},
         "ok:달님을 친구에서 뺐습니다."},
        {{{"ev", "done"}, {"what", "block"}, {"ok", true}, {"nick", "WF달"}}, "ok:달님을 차단했습니다."},
        {{{"ev", "done"}, {"what", "unblock"}, {"ok", true}, {"nick", "WF달"}},
         "ok:달님의 차단을 풀었습니다."},
        {{{"ev", "done"}, {"what", "note_del"}, {"ok", true}}, "ok:쪽지를 지웠습니다."},
        {{{"ev", "done"}, {"what", "note_del_all"}, {"ok", true}}, "ok:쪽지를 모두 지웠습니다."},
    };
    for (const Case& c : cases) {
        shell->calls.clear();
        app->on_event(c.reply);
        // Comparing the whole list also catches an extra call beside the notice.
        EXPECT_EQ(shell->calls, QStringList{c.call}) << c.call.toStdString();
    }
    // A success of a kind that no row claims stays silent; only failures have a general notice.
    shell->calls.clear();
    app->on_event({{"ev", "done"}, {"what", "whatever"}, {"ok", true}});
    EXPECT_TRUE(shell->calls.isEmpty());
}

// Shows that the general failure notice is itself a row of the router: once the router is emptied,
// guild_ask fails without a word, while party_new still reaches the prefix claimed here.
TEST_F(RoutingTest, AClaimedRowTakesItsAnswersAndAnUnclaimedAnswerDoesNothing) {
    main_open();
    QStringList got;
    // Has to come before on_prefix, or the new claim would be thrown away with the old rows.
    app->results = ResultRouter{};  // the party feature's own row is not under test here
    app->results.on_prefix("party", [&](App&, const QJsonObject& r) { got << r.value("what").toString(); });
    app->on_event({{"ev", "done"}, {"what", "party_new"}, {"ok", false}, {"why", "busy"}});
    app->on_event(
        {{"ev", "done"}, {"what", "guild_ask"}, {"ok", false}, {"why", "busy"}});  // no claim, no failure row
    EXPECT_EQ(got, QStringList{"party_new"});
    EXPECT_TRUE(shell->calls.isEmpty());
}

// main_open is left out, so main_exists answers false. Both ways to a notice are tried: the direct
// call, and the general failure of a done event, which would record a red entry if the window were
// open.
TEST_F(RoutingTest, NoticeIsDroppedWithoutTheMainWindow) {
    app->notice("보이지 않음", false);
    app->on_event({{"ev", "done"}, {"ok", false}});
    EXPECT_TRUE(shell->calls.isEmpty());
}

TEST_F(RoutingTest, KindsWithoutABranchChangeNothing) {
    main_open();
    int hits = 0;
    app->events.on("online", [&](App&, const QJsonObject&) { ++hits; });
    for (const QJsonObject& ev :
         {QJsonObject{{"ev", "pong"}}, QJsonObject{{"ev", "kicked"}, {"why", "gone"}},
          QJsonObject{{"ev", "no_such_kind"}}, QJsonObject{{"n", 3}}, QJsonObject{{"ev", 5}}})
        app->on_event(ev);
    EXPECT_EQ(hits, 0);
    EXPECT_TRUE(shell->calls.isEmpty());
    // Proves that the counter is wired up, so the zero above means the earlier events missed this
    // branch and not that it was never registered.
    app->on_event({{"ev", "online"}, {"n", 3}});
    EXPECT_EQ(hits, 1);
}

// A list with the `app` field goes to the notes_show hook. Without that field it is stored under
// its `box`, or under "in" when no box is named.
TEST_F(RoutingTest, NotesGoToPatchNotesOrToTheirBox) {
    QJsonArray shown;
    int patch = 0;
    // The replacement counts its calls, so the last check can show that box lists do not come this
    // way.
    app->hooks.notes_show.replace([&](App&, const QJsonArray& l) {
        ++patch;
        shown = l;
    });
    app->on_event({{"ev", "notes"}, {"app", "pc"}, {"list", QJsonArray{"v1"}}});
    EXPECT_EQ(patch, 1);
    EXPECT_EQ(shown, QJsonArray{"v1"});
    // Both boxes must still be unset here, as patch notes may not fill either of them.
    EXPECT_FALSE(app->people_state().notes["in"]);
    EXPECT_FALSE(app->people_state().notes["out"]);
    app->on_event({{"ev", "notes"}, {"box", "out"}, {"list", QJsonArray{"a"}}});
    EXPECT_EQ(app->people_state().notes["out"], QJsonArray{"a"});
    EXPECT_FALSE(app->people_state().notes["in"]);
    app->on_event({{"ev", "notes"}, {"list", QJsonArray{"b"}}});
    EXPECT_EQ(app->people_state().notes["in"], QJsonArray{"b"});
    EXPECT_EQ(patch, 1);
}

// Checks apply_me_event on a plain MyAccount, with no App or shell. The function edits the account
// in place and returns whether role or permissions changed; a moved name alone returns false. A
// role or perms field missing from the event leaves the old value.
TEST(MeEvent, Transitions) {
    auto acct = [](QString nick, QString main, QString role, std::optional<QStringList> perms) {
        MyAccount m;
        m.nick = nick;
        m.main = main;
        m.role = role;
        m.perms = perms;
        m.verified = true;
        return m;
    };
    struct Case {
        const char* name;
        MyAccount before;
        QJsonObject ev;
        MyAccount after;
        bool changed;
    };
    // The new nick goes to main, and to nick only if the two were equal before: LT구름 with main
    // LT하늘 becomes LT구름 with LT별, but LT하늘 in both becomes LT별 in both. An empty nick is ignored,
    // while an empty role is a real value and ends mod. Permissions compare as ordered lists, so
    // a, b turning into b, a counts as a change.
    const QList<Case> cases{
        {"alternate keeps nick, main moves",
         acct("LT구름", "LT하늘", "", QStringList{}),
         {{"nick", "LT별"}},
         acct("LT구름", "LT별", "", QStringList{}),
         false},
        {"main character: both move",
         acct("LT하늘", "LT하늘", "", QStringList{}),
         {{"nick", "LT별"}},
         acct("LT별", "LT별", "", QStringList{}),
         false},
        {"no role, no perms: both kept",
         acct("LT하늘", "LT하늘", "mod", QStringList{"report"}),
         {{"nick", ""}},
         acct("LT하늘", "LT하늘", "mod", QStringList{"report"}),
         false},
        {"empty role ends the role",
         acct("LT하늘", "LT하늘", "mod", QStringList{"report"}),
         {{"role", ""}},
         acct("LT하늘", "LT하늘", "", QStringList{"report"}),
         true},
        {"null role and perms count as empty",
         acct("LT하늘", "LT하늘", "admin", QStringList{"a"}),
         {{"role", QJsonValue()}, {"perms", QJsonValue()}},
         acct("LT하늘", "LT하늘", "", QStringList{}),
         true},
        {"perms order matters",
         acct("LT하늘", "LT하늘", "mod", QStringList{"a", "b"}),
         {{"perms", QJsonArray{"b", "a"}}},
         acct("LT하늘", "LT하늘", "mod", QStringList{"b", "a"}),
         true},
        {"no main yet: nick stands in",
         acct("LT하늘", "", "", std::nullopt),
         {},
         acct("LT하늘", "LT하늘", "", QStringList{}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyAccount m = c.before;
        EXPECT_EQ(apply_me_event(m, c.ev), c.changed);
        EXPECT_EQ(m.nick, c.after.nick);
        EXPECT_EQ(m.main, c.after.main);
        EXPECT_EQ(m.role, c.after.role);
        // perm_list is compared and not perms, so an unset optional and an empty list look the
        // same. The last case starts from nullopt and expects an empty list.
        EXPECT_EQ(m.perm_list(), c.after.perm_list());
        EXPECT_TRUE(m.verified);
    }
}

// The notices depend on entering or leaving exactly mod: admin to mod announces the role, mod to
// admin announces its end, and no role to admin says nothing. Losing mod on reports or rank_wait
// also moves the user to home, while guilds_adm stays where it is.
TEST_F(RoutingTest, MeEventNoticesFollowTheModRole) {
    struct Case {
        const char* from;
        const char* to;
        const char* page;
        QStringList calls;  // after show_me and show_admin
    };
    const QString made = "ok:운영자가 되었습니다. 왼쪽 [관리] 메뉴를 확인해 주세요.";
    const QString lost = "ok:운영자에서 해제되었습니다.";
    const QList<Case> cases{
        {"", "mod", "home", {made}},       {"mod", "", "reports", {lost, "page:home!"}},
        {"mod", "", "guilds_adm", {lost}}, {"mod", "admin", "rank_wait", {lost, "page:home!"}},
        {"admin", "mod", "home", {made}},  {"", "admin", "home", {}},
    };
    main_open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "->" + c.to + " on " + c.page);
        // Role and page are set afresh, so a case does not depend on what the one before it left
        // behind.
        app->me = MyAccount{"LT하늘", "LT하늘", c.from, QStringList{}, true};
        app->shell_state().page = c.page;
        shell->calls.clear();
        app->on_event({{"ev", "me"}, {"nick", "LT하늘"}, {"role", c.to}});
        // The redraw comes first in all the cases; the notice and the page change follow these two
        // entries.
        QStringList want{"show_me:LT하늘|류트", QString("show_admin:") + c.to};
        want << c.calls;
        EXPECT_EQ(shell->calls, want);
    }
    // Continues from the last case, which left the role at admin. The new permissions redraw the
    // account and admin parts but bring no notice, because the role stays the same.
    shell->calls.clear();
    app->on_event({{"ev", "me"}, {"perms", QJsonArray{"rank"}}});  // permission words alone
    EXPECT_EQ(shell->calls, (QStringList{"show_me:LT하늘|류트", "show_admin:admin"}));
}

// With the main window open, a change to mod would redraw and give a notice. Here the account must
// be updated all the same, with nothing recorded.
TEST_F(RoutingTest, MeEventBeforeTheMainWindowDrawsNothing) {
    app->on_event({{"ev", "me"}, {"nick", "LT별"}, {"role", "mod"}});
    EXPECT_EQ(app->me.role, "mod");
    EXPECT_EQ(app->me.main, "LT별");
    EXPECT_TRUE(shell->calls.isEmpty());
}

// Both events are queued before a single poll. The exception must not escape poll: its message
// goes to the error box, and the pass ends there with the second event still waiting.
TEST_F(RoutingTest, AFailingBranchReachesTheErrorBoxAndLaterNotesWait) {
    QStringList boxes;
    set_error_box([&](const QString&, const QString& t) { boxes << t; });
    int later = 0;
    app->events.on("bad", [](App&, const QJsonObject&) { throw std::runtime_error("branch failed"); });
    app->events.on("good", [&](App&, const QJsonObject&) { ++later; });
    app->q.put("event", {QJsonObject{{"ev", "bad"}}});
    app->q.put("event", {QJsonObject{{"ev", "good"}}});
    app->poll();
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("branch failed"));
    EXPECT_EQ(later, 0);
    // The test does not call poll again. The App's own next pass has to pick up the waiting event,
    // which shows that one failing branch does not stop the polling.
    ASSERT_TRUE(test::wait_until([&] { return later == 1; }, 2000));  // the next pass, 50 ms later
    set_error_box(nullptr);
}
