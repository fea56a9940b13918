// The guild page by role, its membership actions and windows, on a hub whose requests are recorded.
#include "community/guild.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "community/gchat.h"
#include "community/guild_state.h"
#include "community/name_menu.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/child_window.h"
#include "ui/scroller.h"
#include "ui/tab_bar.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace dorzan;
using dorzan::test::wait_until;

namespace {

// Returns the first top-level window of type W that is on screen. Hidden windows are skipped, so
// null means that nothing of this type is showing, not that it has been destroyed.
template <class W>
W* top() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// ASSERT_TRUE leaves only this helper when w is null: the failure is recorded and the calling test
// runs on without the click.
void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// processEvents does not carry out deleteLater requests by itself, so the second call delivers
// them. Afterwards a QPointer to a window that asked for its own deletion reads null.
void process_events() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds the hub's "guild" event. The rank argument is the user's own rank and is independent of
// the ranks in mates, so a test that needs the two to agree must also call me() with the matching
// nickname: LT하늘 for master, LT모래 for vice, LT구름 for mate.
QJsonObject record(const QString& rank, bool relay_on = true, bool hub_boss = false) {
    QJsonArray mates{
        QJsonObject{{"nick", "LT하늘"}, {"rank", "master"}, {"on", true}},
        QJsonObject{{"nick", "LT모래"}, {"rank", "vice"}, {"on", true}},
        QJsonObject{{"nick", "LT바람"}, {"on", false}},  // no rank: a mate
        QJsonObject{{"nick", "LT구름"}, {"rank", "mate"}, {"on", true}, {"joined", "2026-09-23T03:00:00Z"}},
    };
    return {{"ev", "guild"},
            {"ok", true},
            {"id", 7},
            {"name", "류트상회"},
            {"server", "류트"},
            {"rank", rank},
            {"hub_boss", hub_boss},
            {"mates", mates},
            {"asks", QJsonArray{QJsonObject{{"nick", "LT새싹"}, {"word", "받아 주세요"}}}},
            {"relay", QJsonObject{{"on", relay_on}}},
            {"ally", QJsonObject{}}};
}

// Runs an App with a real main view but no hub. Requests land in sent and get link_up as their
// result; questions land in asked and get answer. A test picks the user with me(), feeds a record
// with open(), acts, and then reads those lists or searches the page for widgets.
class Guild : public ::testing::Test {
  protected:
    void SetUp() override {
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        // The request is recorded before link_up is returned, so an attempt on a dead link still
        // shows up in sent.
        o.send_hook = [this](const QJsonObject& r) {
            sent << r;
            return link_up;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        me("LT구름");
        // Title and text are joined with "|" so that one string checks both. The last argument of
        // the question is not recorded.
        app->hooks.ask.replace([this](App&, const QString& title, const QString& text, const QString&) {
            asked << title + "|" + text;
            return answer;
        });
        open_main(*app);
        main_view(*app)->resize(1000, 700);
        main_view(*app)->show();
    }
    void TearDown() override {
        // The app goes first, while sent, asked and the flags its hooks refer to still exist and
        // animations are still instant. The animation switch is then restored, as it outlives the
        // fixture.
        app.reset();
        set_anim_instant(false);
    }
    // Gives the user the same current and main nickname. A test about alternates has to set
    // me.main separately afterwards.
    void me(const QString& nick) { app->me.nick = app->me.main = nick, app->me.verified = true; }
    // Takes the record in, draws the page, then forgets what that sent, so that sent holds only
    // what the test itself causes.
    void open(const QJsonObject& rec) {
        app->on_event(rec);
        app->show_page("guild", true);
        sent.clear();
    }
    QWidget* page() { return main_view(*app); }
    // Searches the whole main view, at any depth, by object name. Null means the widget does not
    // exist, which is how the tests tell that an action is not offered.
    template <class W = QWidget>
    W* find(const QString& name) {
        return page()->findChild<W*>(name);
    }
    // Reads the keys from guild_tab_items in their order, without looking at the drawn tab bar.
    QStringList tabs() {
        QStringList keys;
        for (const auto& [k, t] : guild_tab_items(*app)) keys << k;
        return keys;
    }
    // Builds the menu texts from the stored record instead of opening a menu. It needs a guild in
    // the state, so open() comes first. The list is empty for a nickname that is not among the
    // mates as well as for a menu without rows.
    QStringList menu(const QString& nick) {
        QStringList out;
        for (const QJsonValue& v : (*app->guild_state().guild)["mates"].toArray())
            if (v["nick"].toString() == nick)
                for (const MenuItem& m : guild_mate_menu_rows(*app, v.toObject())) out << m.text;
        return out;
    }
    std::unique_ptr<App> app;
    QList<QJsonObject> sent;
    QStringList asked;
    bool answer = true;
    bool link_up = true;
};

}  // namespace

TEST_F(Guild, WhatEachRoleIsOffered) {
    // One row per role. The last two rows differ only in hub_boss and expect the same result,
    // which shows that the flag adds no membership action.
    struct Case {
        QString who, rank;
        bool hub_boss;
        bool boss_buttons, leave, asks_tab, del;
        // The expected menus on LT모래 and LT하늘. For the vice, the first is the menu on the user's
        // own nickname: guild_mate_menu_rows still gives rows there.
        QStringList on_vice, on_master;
    } cases[] = {
        {"LT하늘",
         "master",
         false,
         true,
         false,
         true,
         true,
         {"메시지 보내기", "쪽지 보내기", "길드원으로", "길드장 넘기기", "내보내기"},
         {}},
        {"LT모래",
         "vice",
         false,
         true,
         false,
         true,
         false,
         {"메시지 보내기", "쪽지 보내기", "내보내기"},
         {"메시지 보내기", "쪽지 보내기"}},
        {"LT구름",
         "mate",
         false,
         false,
         true,
         false,
         false,
         {"메시지 보내기", "쪽지 보내기"},
         {"메시지 보내기", "쪽지 보내기"}},
        {"LT구름",
         "mate",
         true,
         false,
         true,
         false,
         false,  // hub_boss is for alliance and Discord only
         {"메시지 보내기", "쪽지 보내기"},
         {"메시지 보내기", "쪽지 보내기"}},
    };
    // All rows run on one App, so each open() must also take away what the previous role had.
    // Going from vice to mate, for instance, the invite button has to be gone from the widget
    // tree, or find() would still return it.
    for (const Case& c : cases) {
        me(c.who);
        open(record(c.rank, true, c.hub_boss));
        // Tells the two mate rows apart in a failure message.
        const QString at = c.rank + (c.hub_boss ? "+hub_boss" : "");
        EXPECT_EQ(find("guild_invite") != nullptr, c.boss_buttons) << at.toStdString();
        EXPECT_EQ(find("guild_notice_edit") != nullptr, c.boss_buttons) << at.toStdString();
        EXPECT_EQ(find("guild_leave") != nullptr, c.leave) << at.toStdString();
        EXPECT_EQ(find("guild_delete") != nullptr, c.del) << at.toStdString();
        EXPECT_EQ(tabs().contains("asks"), c.asks_tab) << at.toStdString();
        EXPECT_EQ(menu("LT모래"), c.on_vice) << at.toStdString();
        // For the master, LT하늘 is the user, so that menu is not checked and on_master stays empty.
        if (c.rank != "master") EXPECT_EQ(menu("LT하늘"), c.on_master) << at.toStdString();
    }
    // The master on a mate: promote instead of demote.
    me("LT하늘");
    // LT바람 has no rank in the record, so this also shows that a missing rank gets the menu of a
    // mate.
    open(record("master"));
    EXPECT_EQ(menu("LT바람"),
              (QStringList{"메시지 보내기", "쪽지 보내기", "부길드장 지정", "길드장 넘기기", "내보내기"}));
}

TEST_F(Guild, RowsTabsAndRelayFallback) {
    open(record("mate"));
    EXPECT_EQ(tabs(), (QStringList{"mates", "events", "relay", "ally", "discord"}));
    // The relay tab is chosen while it is offered. The next record turns the relay off, so the
    // saved choice points at a tab that no longer exists and has to fall back to the members, both
    // in the state and in the tab bar.
    app->guild_state().guild_tab = "relay";
    open(record("mate", false));
    EXPECT_EQ(app->guild_state().guild_tab, "mates");
    EXPECT_FALSE(tabs().contains("relay"));
    EXPECT_EQ(find<TabBar>("guild_tabs")->current(), "mates");

    // Own row has no buttons; the master's row is shaded for everyone.
    QList<QWidget*> rows;
    // The rows come in the order of the record, which makes rows[0] the master and rows[1] the
    // vice in the colour checks below.
    for (QWidget* w : page()->findChildren<QWidget*>("mate_row")) rows << w;
    ASSERT_EQ(rows.size(), 4);
    for (QWidget* r : rows) {
        // SetUp made the user LT구름, so just the fourth row may lack the menu button.
        const bool mine = r->property("nick").toString() == "LT구름";
        EXPECT_EQ(r->findChild<Btn*>("mate_menu") == nullptr, mine);
    }
    // The shade is on the row's first child, not on the row widget itself.
    EXPECT_EQ(bg_of(rows[0]->findChildren<QWidget*>()[0]), T("#161d2c"));
    EXPECT_EQ(bg_of(rows[1]->findChildren<QWidget*>()[0]), MAIN_BG);

    // The events tab asks for its list first; its body is the calendar feature's slot.
    int bodies = 0;
    // Replacing the hook puts a counter in place of the calendar's own drawing. One switch of tab
    // must ask for the body exactly once.
    app->hooks.guild_events.replace([&](App&, QWidget*) { ++bodies; });
    guild_tab_to(*app, "events");
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first()["do"].toString(), "guild_ev_list");
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(app->guild_state().guild_tab_prev, "events");
}

TEST_F(Guild, JoinRequestsAreAnsweredWithoutAsking) {
    me("LT모래");
    open(record("vice"));
    guild_tab_to(*app, "asks");
    QWidget* row = find("ask_row");
    ASSERT_NE(row, nullptr);
    click(row->findChild<Btn*>("ask_no"));
    ASSERT_EQ(sent.size(), 1);
    // The whole object is compared, so an extra or missing key fails as well as a wrong value.
    EXPECT_EQ(sent[0], (QJsonObject{{"do", "guild_ask_ok"}, {"nick", "LT새싹"}, {"yes", false}}));
    EXPECT_TRUE(asked.isEmpty());

    // Demoted while on the tab: the members show, with their tab lit.
    open(record("mate"));
    // The nickname is still LT모래, listed as vice among the mates. The rank at the top of the
    // record decides, and with "mate" the asks tab is no longer offered.
    EXPECT_EQ(app->guild_state().guild_tab, "mates");
    EXPECT_EQ(find<TabBar>("guild_tabs")->current(), "mates");
    EXPECT_EQ(find("ask_row"), nullptr);
    EXPECT_NE(find("mate_row"), nullptr);
}

TEST_F(Guild, LeavingHandingOverAndRemoving) {
    me("LT하늘");
    open(record("master"));
    guild_leave(*app);  // refused locally
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(asked.isEmpty());
    // Handing over has no request of its own: it is guild_rank with the rank "master" for the
    // other person. The question shows the nickname without its server letters, while the request
    // carries it whole.
    guild_hand_over(*app, "LT모래");
    EXPECT_EQ(asked.last(),
              "길드장 넘기기|모래님에게 길드장을 넘기시겠습니까?\n넘기면 나는 길드원이 됩니다.");
    EXPECT_EQ(sent.last(), (QJsonObject{{"do", "guild_rank"}, {"nick", "LT모래"}, {"rank", "master"}}));
    // With the question refused, the text is still recorded but nothing goes out: sent keeps the
    // single hand-over request.
    answer = false;
    guild_kick(*app, "LT바람");
    EXPECT_EQ(asked.last(), "내보내기|바람님을 길드에서 내보낼까요?");
    EXPECT_EQ(sent.size(), 1);
    me("LT구름");
    open(record("mate"));
    // The answer must be turned back on, or leaving would stop at its question just as the removal
    // did.
    answer = true;
    guild_leave(*app);
    EXPECT_EQ(asked.last(), "길드 나가기|류트상회 길드에서 나가시겠습니까?");
    EXPECT_EQ(sent.last(), (QJsonObject{{"do", "guild_out"}}));
    guild_delete_open(*app);  // not the master: no window
    EXPECT_EQ(top<GuildDeleteWindow>(), nullptr);
}

TEST_F(Guild, DeleteWindowWantsTheExactName) {
    me("LT하늘");
    QJsonObject rec = record("master");
    // The usual guild name has no upper or lower case. A Latin one lets "lute" against "Lute" show
    // that case counts.
    rec["name"] = "Lute";
    open(rec);
    guild_delete_open(*app);
    auto* w = top<GuildDeleteWindow>();
    ASSERT_NE(w, nullptr);
    // The window may delete itself once the request is accepted, so its life is followed through a
    // QPointer and not through w.
    QPointer<GuildDeleteWindow> alive(w);
    w->entry()->set_value("lute");
    w->go();
    EXPECT_TRUE(sent.isEmpty());
    // Spaces around the name are forgiven: the request further down carries plain "Lute".
    w->entry()->set_value("  Lute  ");
    link_up = false;
    w->go();  // offline keeps the window
    process_events();
    EXPECT_TRUE(alive);
    link_up = true;
    w->go();
    EXPECT_EQ(sent.last(), (QJsonObject{{"do", "guild_delete"}, {"name", "Lute"}}));
    process_events();
    // Either outcome counts as closed, destroyed or merely hidden.
    EXPECT_TRUE(!alive || !alive->isVisible());
}

TEST_F(Guild, InviteWindowFiltersAndMarks) {
    me("LT하늘");
    app->me.main = "LT하늘";
    // Set before the window opens, so that the blocked nickname can be filtered from the first
    // list.
    app->people_state().friends.blocked = QJsonArray{QJsonObject{{"nick", "LT미움"}}};
    open(record("master"));
    guild_invite_open(*app);
    GuildInviteWindow* w = ginvite_window(*app);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(sent.isEmpty());
    // The tag comes back with the answer and tells this window's list from those of other searches
    // that use the same "who" request.
    EXPECT_EQ(sent.last(), (QJsonObject{{"do", "who"}, {"srv", "류트"}, {"q", ""}, {"tag", "ginvite"}}));
    QJsonArray people;
    // Each of the first three is left out for a different reason: LT바람 is already a member, LT미움
    // is blocked and LT하늘 is the user. Two of the five remain.
    for (const char* n : {"LT바람", "LT미움", "LT하늘", "LT새잎", "LT풀꽃"})
        people.append(QJsonObject{{"nick", n}});
    app->on_event({{"ev", "who"}, {"tag", "other"}, {"list", people}});
    EXPECT_TRUE(w->people().isEmpty());
    app->on_event({{"ev", "who"}, {"tag", "ginvite"}, {"list", people}});
    EXPECT_EQ(w->people(), (QStringList{"LT새잎", "LT풀꽃"}));

    w->invite("LT새잎");
    EXPECT_EQ(sent.last(), (QJsonObject{{"do", "guild_invite"}, {"nick", "LT새잎"}}));
    // The mark turns to "wait" as soon as the request is sent, before the hub has answered.
    EXPECT_EQ(w->state_of("LT새잎"), "wait");
    // How a result changes the mark. An invitation that was already sent counts as a success, a
    // declined one as a no, and for "offline" the mark is cleared.
    struct Result {
        QJsonObject r;
        QString mark;
    } results[] = {
        {{{"ok", true}}, "sent"},
        {{{"ok", false}, {"why", "already_sent"}}, "sent"},
        {{{"ok", false}, {"why", "declined"}, {"left", 61}}, "no"},
        {{{"ok", false}, {"why", "offline"}}, ""},
    };
    // Taken by value because the loop adds the event's common keys to the object. Each result
    // replaces the mark left by the one before, so no new invitation is needed in between.
    for (Result c : results) {
        c.r["ev"] = "done";
        c.r["what"] = "guild_invite";
        c.r["nick"] = "LT새잎";
        app->on_event(c.r);
        EXPECT_EQ(w->state_of("LT새잎"), c.mark) << c.r["why"].toString().toStdString();
    }
    // This refusal is an event of its own, not the result of a request, and it marks a person whom
    // this window has not invited.
    app->on_event({{"ev", "guild_invite_no"}, {"nick", "LT풀꽃"}});
    EXPECT_EQ(w->state_of("LT풀꽃"), "no");

    // Typing waits, a second window replaces the first.
    GuildInviteWindow::time_scale = 0;
    sent.clear();
    w->search()->set_value("새");
    w->typed();
    // Even with a wait of zero the search is not sent from within typed(). It needs a turn of the
    // event loop, which wait_until provides.
    EXPECT_TRUE(sent.isEmpty());
    wait_until([&] { return !sent.isEmpty(); });
    EXPECT_EQ(sent.last()["q"].toString(), "새");
    // time_scale is static, so it would stay at zero for later tests.
    GuildInviteWindow::time_scale = 1;
    QPointer<GuildInviteWindow> first(w);
    guild_invite_open(*app);
    process_events();
    EXPECT_FALSE(first);
    // The second window has to be fetched again: w pointed at the first, which is gone by now.
    ginvite_window(*app)->close();
    EXPECT_EQ(app->guild_state().ginvite_win, nullptr);
    // A late answer after the window closed. There is nothing to compare, the event just has to
    // pass without a window to fill.
    app->on_event({{"ev", "who"}, {"tag", "ginvite"}, {"list", people}});  // dropped
}

TEST_F(Guild, AsksAndNoticeCutTheirAnswers) {
    open(record("vice"));
    // A name of spaces only is treated as empty and sends nothing.
    guild_ask_send(*app, "   ");
    EXPECT_TRUE(sent.isEmpty());
    // 25 characters are cut to the first 20. The word was not given, and the request still carries
    // it as an empty string.
    guild_ask_send(*app, QString(25, QChar(u'가')));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["name"].toString(), QString(20, QChar(u'가')));
    EXPECT_EQ(sent[0]["word"].toString(), "");
    guild_notice_open(*app);
    auto* ask = top<AskName>();
    ASSERT_NE(ask, nullptr);
    ask->field()->setText("  새 공지  ");
    ask->done();
    process_events();
    // The notice is sent without the spaces around it.
    EXPECT_EQ(sent.last(), (QJsonObject{{"do", "guild_notice"}, {"text", "새 공지"}}));
}

TEST_F(Guild, EventsAndResults) {
    open(record("mate"));
    app->on_event({{"ev", "guild_notice"}, {"text", "오늘 8시"}, {"by", "LT하늘"}});
    EXPECT_EQ(find<QLabel>("guild_notice")->text(), "오늘 8시");
    // LT구름 is the user here, so the event changes the user's own rank at once and the whole guild
    // is asked for again.
    app->on_event({{"ev", "guild_rank"}, {"nick", "LT구름"}, {"rank", "vice"}});
    EXPECT_EQ(app->guild_state().guild_rank, "vice");
    EXPECT_EQ(sent.last()["do"].toString(), "guild");
    sent.clear();
    app->on_event({{"ev", "done"}, {"what", "guild_out"}, {"ok", true}});
    EXPECT_EQ(sent.last()["do"].toString(), "guild");
    sent.clear();
    // Unlike the successful leave above, a failed deletion changes nothing, so the guild is not
    // asked for again.
    app->on_event({{"ev", "done"}, {"what", "guild_delete"}, {"ok", false}, {"why", "name_diff"}});
    EXPECT_TRUE(sent.isEmpty());
    app->on_event({{"ev", "guild_gone"}, {"name", "류트상회"}});
    EXPECT_FALSE(app->guild_state().guild.has_value());
    EXPECT_NE(find("guild_ask"), nullptr);  // the page redrawn without a guild
}

// Pictures: DORZAN_SHOT_DIR=/tmp/x ./test_guild --gtest_filter=*Shots*
TEST_F(Guild, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& theme : test::shot_themes()) {
        theme_set_current(theme);
        palette_init();
        // The old app is released before SetUp builds the next, so two never exist together. The
        // theme is set earlier, so the new widgets are created with its colours.
        app.reset();
        SetUp();
        me("LT하늘");
        QJsonObject rec = record("master");
        QJsonArray mates = rec["mates"].toArray();
        // The text comparison gives a mix of states: LT새벽 and LT여름 sort after "LT새" and are
        // offline, the other six are online. With the four from record() that makes twelve mates.
        for (const char* n : {"LT노을", "LT새벽", "LT여름", "LT겨울", "LT가을", "LT봄비", "LT별빛", "LT모과"})
            mates.append(
                QJsonObject{{"nick", n}, {"on", QString(n) < "LT새"}, {"joined", "2026-03-01T10:00:00Z"}});
        // toArray() returned a copy, so the longer list has to be put back.
        rec["mates"] = mates;
        rec["made"] = "2026-02-11T09:00:00Z";
        rec["online"] = 5;
        rec["notice"] =
            "토요일 저녁 9시 길드전 · 늦으면 디스코드로 말해 주세요. 새로 온 분들은 길드 채팅에 인사 "
            "부탁드려요!";
        rec["asks"] = QJsonArray{QJsonObject{{"nick", "LT새싹"}, {"word", "주말마다 접속해요"}},
                                 QJsonObject{{"nick", "LT지나가던"}, {"word", ""}}};
        rec["relay"] =
            QJsonObject{{"on", true}, {"use", true}, {"ai_tag", true}, {"senders", QJsonArray{"LT바람"}}};
        rec["ally"] = QJsonObject{
            {"name", "남부 연합"},
            {"made", "2026-10-02"},
            {"guilds",
             QJsonArray{QJsonObject{{"name", "류트상회"}, {"master", "LT하늘"}, {"n", 12}, {"head", true}},
                        QJsonObject{{"name", "달빛단"}, {"master", "LT달빛"}, {"n", 20}},
                        QJsonObject{{"name", "새벽지기"}, {"master", "LT새벽별"}, {"n", 8}}}},
            {"got", QJsonArray{QJsonObject{{"gid", "g77"}, {"name", "별똥별"}, {"left", "2일"}}}},
            {"sent", QJsonArray{QJsonObject{{"name", "은하수"}, {"left", "1일"}}}},
            {"send", "tag"},
            {"i_head", true}};
        auto shot = [&](const QString& name) {
            // Lets pending layout and paint work finish before the picture is taken.
            QApplication::processEvents();
            main_view(*app)->grab().save(dir + "/" + name + "_" + theme + ".png");
        };
        app->guild_state().guild_tab = "mates";
        open(rec);
        shot("guild_mates");
        guild_tab_to(*app, "asks");
        shot("guild_asks");
        guild_tab_to(*app, "ally");
        shot("guild_ally");
        guild_tab_to(*app, "events");
        shot("guild_events");

        // Guild chat with every kind of line, then the mention popup.
        QJsonArray l;
        // Numbers the lines from 1 and sets them a minute apart, starting an hour ago. The server
        // is filled in only when the key is missing, so the Discord line passes an explicit null
        // to stay without one.
        auto add = [&](QJsonObject o) {
            o["id"] = double(l.size() + 1);
            o["at"] = now.addSecs(-3600 + l.size() * 60).toString(Qt::ISODate);
            if (!o.contains("srv")) o["srv"] = "류트";
            l.append(o);
        };
        for (int i = 0; i < 20; ++i)
            add({{"from", "LT바람"}, {"text", QString("길드 이야기 %1").arg(i + 1)}});
        add({{"from", "LT모래"}, {"text", "폰으로 들어왔어요"}, {"dev", "phone"}});
        add({{"from", "디코길드원"},
             {"text", "디스코드에서 인사드려요"},
             {"dc", true},
             {"srv", QJsonValue()}});
        add({{"from", "LT달빛"}, {"text", "@동맹 오늘 같이 가실 분"}, {"ally", "달빛단"}});
        add({{"from", "LT구름"},
             {"text", "게임에서 읽은 줄입니다"},
             {"game", true},
             {"by", "LT바람"},
             {"ai", true}});
        add({{"from", "LT구름"},
             {"text", "바로잡은 게임 줄"},
             {"game", true},
             {"by", "LT바람"},
             {"fixed", "LT하늘"}});
        add({{"from", "LT모래"}, {"text", "@하늘 보스 같이 가요"}, {"tags", QJsonArray{"LT하늘"}}});
        add({{"from", "LT바람"}, {"text", "@모두 길드전 10분 전!"}, {"tags", QJsonArray{"*"}}});
        add({{"from", "LT하늘"}, {"text", "네 알겠습니다"}, {"to_ally", true}});
        app->show_page("gchat");
        app->on_event({{"ev", "guild_hist"}, {"list", l}, {"before", 0}, {"more", true}});
        shot("gchat");
        GchatPanel* p = gchat_panel(*app);
        ASSERT_NE(p, nullptr);
        p->entry->setFocus();
        p->entry->set_value("오늘 @");
        // "오늘 @" is four characters long, so position 4 is right behind the @, where the mention
        // popup is wanted.
        p->entry->setCursorPosition(4);
        gchat_tag_pop(*app);
        shot("gchat_popup");

        // As a plain member.
        me("LT구름");
        rec["rank"] = "mate";
        rec["ally"] = QJsonObject{};
        app->guild_state().guild_tab = "mates";
        open(rec);
        shot("guild_mate");
        guild_tab_to(*app, "ally");
        shot("guild_ally_none");

        // The two windows.
        me("LT하늘");
        rec["rank"] = "master";
        open(rec);
        guild_invite_open(*app);
        GuildInviteWindow* w = ginvite_window(*app);
        QJsonArray people;
        for (const char* n : {"LT하늘빛", "LT새싹", "LT여울", "LT이슬"})
            people.append(QJsonObject{{"nick", n}});
        app->on_event({{"ev", "who"}, {"tag", "ginvite"}, {"list", people}});
        // Sets the marks directly, so all states appear in one picture without sending any
        // invitation.
        w->mark("LT새싹", "sent");
        w->mark("LT여울", "no");
        dorzan::test::spin(300);
        w->grab().save(dir + "/guild_invite_" + theme + ".png");
        w->close();
        guild_delete_open(*app);
        auto* d = top<GuildDeleteWindow>();
        ASSERT_NE(d, nullptr);
        QApplication::processEvents();
        d->grab().save(dir + "/guild_delete_" + theme + ".png");
        d->close();
    }
    // Theme and palette are global, so later tests would otherwise run in the last theme
    // photographed.
    theme_set_current("night");
    palette_init();
}
