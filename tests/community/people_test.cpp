// The nickname menu, the online list, friend and block actions, the friends and inbox pages and the
// note window, on a hub whose requests are recorded.
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "community/friends.h"
#include "community/name_menu.h"
#include "community/note_window.h"
#include "community/online_list.h"
#include "community/people_pages.h"
#include "community/people_state.h"
#include "people_fixture.h"
#include "shell/floating_menus.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/scroller.h"
#include "ui/theme.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

using People = PeopleFixture;

// Searches the whole widget tree, not just direct children, so a page or a list can be passed
// whole. With an empty name all labels count; otherwise just those with that object name.
QStringList texts_of(QWidget* w, const QString& name = {}) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (name.isEmpty() || l->objectName() == name) out << l->text();
    return out;
}

// Matches a whole label, not a part of one, so texts a row pads with blanks must be given with
// them, as in "  아무도 없습니다".
bool has_text(QWidget* w, const QString& text) {
    return texts_of(w).contains(text);
}

// Buttons come in the order findChildren walks the tree, which the tests compare with the order
// expected on screen.
QStringList buttons_of(QWidget* w) {
    QStringList out;
    for (Btn* b : w->findChildren<Btn*>()) out << b->text();
    return out;
}

}  // namespace

// ---- nickname menu

TEST_F(People, MenuHeightAndSeparatorsFollowTheRowColours) {
    const QString blue = T("#96beff");
    // One menu to build and what it must come to. The colours matter because the separators are
    // worked out from them, not from the texts.
    struct Row {
        const char* name;
        QStringList items;  // colours of the caller's rows; empty: the default rows
        bool profile;
        int rows, seps, height;
    };
    // The heights follow 44 + 31 per row + 8 per separator + 10: five rows with two lines give 44
    // + 155 + 16 + 10 = 225, four with one give 186. In the fourth case the two given rows become
    // three, as the profile row is put in front, and the blue one right below it gets a line; in
    // the last case blue is second as well but has no profile row above it, so no line.
    const Row rows[] = {
        {"default with profile", {}, true, 5, 2, 225},
        {"default without profile", {}, false, 4, 1, 186},
        {"red after gold", {SILVER, GOLD, RED}, false, 3, 1, 155},
        {"blue second under profile", {blue, SILVER}, true, 3, 1, 44 + 93 + 8 + 10},
        {"blue after silver, no profile", {SILVER, blue}, false, 2, 0, 44 + 62 + 10},
    };
    for (const Row& r : rows) {
        QList<MenuItem> items;
        for (const QString& c : r.items) items.append({"x", c, {}});
        // The row list is worked out apart from the widget, so a wrong count can be told from a
        // wrong layout. The menu below gets the caller's own items, not this result, since it adds
        // the profile row itself.
        const QList<MenuItem> shown = name_menu_rows(*app, "LT바람", items, r.profile);
        QStringList colours;
        for (const MenuItem& m : shown) colours << m.colour;
        EXPECT_EQ(shown.size(), r.rows) << r.name;
        EXPECT_EQ(menu_separators(colours, r.profile), r.seps) << r.name;
        auto* menu = new NameMenu(*app, "LT바람", 100, 100, items, r.profile);
        EXPECT_EQ(menu->height(), r.height) << r.name;
        EXPECT_EQ(menu->findChildren<QLabel*>("menu_row").size(), r.rows) << r.name;
        // The shell keeps one current menu, and the one just built takes the place of the menu
        // from the pass before.
        EXPECT_TRUE(app->shell_state().menu == menu) << r.name;
    }
    // The default rows in order, the block row after the note row gets the line.
    const QList<MenuItem> def = name_menu_rows(*app, "LT바람", {}, true);
    QStringList names, colours;
    // The comma keeps both appends in the loop body, so the two lists stay in step by index.
    for (const MenuItem& m : def) names << m.text, colours << m.colour;
    EXPECT_EQ(names, (QStringList{"프로필 보기", "친구 신청", "메시지 보내기", "쪽지 보내기", "차단하기"}));
    // The index is that of the row below the line. Lines above row 1 (after the profile row) and
    // row 4 (the block row) make up the two separators the table expects for the default menu.
    EXPECT_TRUE(menu_break_before(colours, 1, true));
    EXPECT_FALSE(menu_break_before(colours, 2, true));
    EXPECT_TRUE(menu_break_before(colours, 4, true));
}

// Choosing a row must close the menu before its action runs. The other way round, closing would
// take away the menu the action has just opened.
TEST_F(People, MenuChoiceClosesFirstSoTheActionMayOpenAnotherMenu) {
    double now = 100;
    // The grace for new menus is measured on this clock, in seconds, so the test moves time by
    // changing a local variable instead of waiting.
    set_menu_clock([&] { return now; });
    QPointer<NameMenu> second;
    auto* first =
        new NameMenu(*app, "", 50, 50,
                     {{"fix", SILVER,
                       [&] {
                           EXPECT_FALSE(app->shell_state().menu);  // already closed when the action runs
                           second = new NameMenu(*app, "", 60, 60, {{"again", SILVER, {}}}, false);
                       }}},
                     false);
    EXPECT_TRUE(texts_of(first).contains("  fix"));
    // Without a title or nickname the head is empty.
    EXPECT_EQ(first->findChildren<QLabel*>().size(), 1);
    // The action runs inside this call, so the second menu exists as soon as it returns.
    first->choose(0);
    ASSERT_TRUE(second);
    EXPECT_TRUE(app->shell_state().menu == second);
    // Gives whatever the first menu left for the event loop a chance to run; none of it may take
    // the second menu along.
    test::spin(20);
    EXPECT_TRUE(second);  // the new menu stays
    // An unforced close within the grace keeps a new menu; a forced one takes it.
    close_menu(*app, false);
    EXPECT_TRUE(app->shell_state().menu == second);
    // The second menu opened at 100, so the close above found it brand new. At 101 the grace is
    // over and the same unforced close takes it.
    now += 1;
    close_menu(*app, false);
    EXPECT_FALSE(app->shell_state().menu);
    // The test's clock refers to a local variable, so it must not stay installed after this
    // function ends. The real clock is put back in the same unit, seconds.
    set_menu_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; });
}

// ---- online list

class Online : public People {
  protected:
    // The scale is set before the list opens so that the timers started on opening are short too:
    // the 10 s refresh becomes 1 s.
    void SetUp() override {
        People::SetUp();
        OnlinePopup::time_scale = 0.1;
        toggle_online(*app);
        list = qobject_cast<OnlinePopup*>(app->shell_state().popup.data());
        ASSERT_TRUE(list);
    }
    // The scale is static and would carry over into later tests, so it goes back to 1.
    void TearDown() override {
        OnlinePopup::time_scale = 1.0;
        People::TearDown();
    }
    // The total is given apart from the names because the server may know more people than it
    // lists. A nickname ending in "폰" is marked as being on mobile.
    static QJsonObject reply(const QString& srv, int total, const QStringList& nicks,
                             const QString& tag = {}) {
        QJsonArray l;
        for (const QString& n : nicks) l.append(QJsonObject{{"nick", n}, {"mob", n.endsWith("폰")}});
        return {{"ev", "who"}, {"srv", srv}, {"total", total}, {"list", l}, {"tag", tag}};
    }
    // Turns null when the list is destroyed, which the shell may do without the test's help.
    QPointer<OnlinePopup> list;
};

TEST_F(Online, AsksAtOnceAndOnceAfterQuickKeys) {
    // QJsonObject keeps its keys sorted, so the expected text has them in alphabetical order
    // whatever order the code set them in.
    EXPECT_EQ(take(), R"({"do":"who","q":"","srv":""})");
    // The refresh re-armed at its full 10 s stays out of the count below.
    OnlinePopup::time_scale = 1.0;
    // A tick sends a request and arms the next refresh, here at full length. Without it the 1 s
    // refresh from opening could fire during the waits below and be taken for a second search.
    list->tick();
    take();
    OnlinePopup::time_scale = 0.1;
    for (const QString& q : {"a", "ab", "abc", "abcd", "abcde"}) {
        list->search()->set_value(q);
        // Starts the search delay over, so five quick keys leave one pending request, with the
        // last text.
        list->typed();
    }
    EXPECT_EQ(take(), "");
    ASSERT_TRUE(test::wait_until([&] { return !sent.isEmpty(); }));
    test::spin(100);  // past three more search delays: a second request would be in by now
    EXPECT_EQ(take(), R"({"do":"who","q":"abcde","srv":""})");
    // Picking a server tab asks without the search delay and keeps the text already typed.
    list->pick("울프");
    EXPECT_EQ(take(), R"({"do":"who","q":"abcde","srv":"울프"})");
    EXPECT_TRUE(list->tab("울프")->strong());
    EXPECT_FALSE(list->tab("전체")->strong());
}

TEST_F(Online, RendersFriendsFirstAndTheRemainder) {
    // WF달빛 is a friend but not in the reply below, so just one friend row is due: the list shows
    // who is online, not the whole friends list.
    app->people_state().friends.friends = {person("LT바람"), person("WF달빛")};
    ev(reply("", 350, {"MD새벽", "LT바람", "HP노을폰"}));
    EXPECT_EQ(list->title()->text(), "지금 접속한 사람 350명");
    const auto friends = list->rows()->findChildren<QWidget*>("friend_row");
    ASSERT_EQ(friends.size(), 1);
    // Rows show the nickname without its two-letter prefix: "LT바람" reads "바람".
    EXPECT_EQ(friends[0]->findChild<QLabel*>("name")->text(), "바람");
    EXPECT_TRUE(friends[0]->findChild<QLabel*>("name")->font().bold());
    EXPECT_TRUE(friends[0]->findChild<QLabel*>("star"));
    const auto others = list->rows()->findChildren<QWidget*>("online_row");
    ASSERT_EQ(others.size(), 2);
    for (QWidget* r : others) {
        EXPECT_NE(r->findChild<QLabel*>("name")->text(), "바람");
        EXPECT_FALSE(r->findChild<QLabel*>("name")->font().bold());
        EXPECT_FALSE(r->findChild<QLabel*>("star"));
    }
    // The remainder is the total less the people listed, friends included: 350 - 3 = 347.
    EXPECT_EQ(texts_of(list->rows(), "online_more"),
              QStringList{"  그 밖에 347명 · 닉네임 찾기로 찾아 주세요"});

    // A late reply for the old tab is ignored once another is picked.
    list->pick("류트");
    // Drops the request the pick itself sent, so the check after the friends event sees just what
    // that event causes.
    sent.clear();
    ev(reply("", 2, {"MD새벽"}));
    // The earlier reply is still the kept one: picking a tab does not empty it, and the reply for
    // the other server did not replace it.
    EXPECT_EQ(inum(list->data(), "total"), 350);
    ev(reply("류트", 2, {"LT바람", "LT구름"}));
    EXPECT_EQ(list->title()->text(), "지금 접속한 사람 2명  ·  류트");
    EXPECT_TRUE(has_text(list->rows(), "  아무도 없습니다") == false);

    // The friends list re-renders the kept reply without asking.
    ev({{"ev", "friends"}, {"friends", QJsonArray{person("LT구름")}}});
    EXPECT_EQ(take(), "");
    // Friend rows are worked out again from the same two people: LT구름 moves up and LT바람, no longer
    // a friend, becomes an ordinary row.
    const auto now = list->rows()->findChildren<QWidget*>("friend_row");
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now[0]->findChild<QLabel*>("name")->text(), "구름");

    // Only friends: the rest reads "nobody".
    ev(reply("류트", 1, {"LT구름"}));
    EXPECT_TRUE(has_text(list->rows(), "  아무도 없습니다"));
    // One person in total and one listed leaves no remainder, so the line is left out rather than
    // shown with 0.
    EXPECT_TRUE(texts_of(list->rows(), "online_more").isEmpty());
}

// A long reply makes its first rows at once and the rest as the list is scrolled to them: at the end
// every person has one row, friends first, each group in the reply's order, and no stand-in is left.
TEST_F(Online, LongReplyMakesLaterRowsAsTheListScrolls) {
    // The friends sit at places 7 and 40 of the reply, so moving them to the front changes the
    // order visibly, and the later one may lie beyond the first rows made.
    app->people_state().friends.friends = {person("LT사람7"), person("LT사람40")};
    QStringList nicks;
    for (int i = 0; i < 90; ++i) nicks << QString("LT사람%1").arg(i);
    ev(reply("", 90, nicks));
    Scroller* area = list->rows();
    // 90 people less two friends would be 88 ordinary rows; fewer means that some are still to be
    // made.
    EXPECT_LT(area->findChildren<QWidget*>("online_row").size(), 88);
    qint64 ms = 0;
    for (int i = 0; i < 200; ++i) {
        // The time handed over grows by 1000 with each notch, and pending events run before the
        // next one. 200 notches are meant to reach the end with room to spare.
        area->wheel(-120, ms += 1000);
        QCoreApplication::processEvents();
    }
    QStringList names;
    // The layout is walked because it holds the order on screen; findChildren could list rows made
    // late in another order. Layout items without a widget give null and are passed over.
    for (int i = 0; i < area->box()->count(); ++i) {
        QWidget* w = area->box()->itemAt(i)->widget();
        EXPECT_FALSE(w && w->objectName() == "online_later") << "stand-in left at " << i;
        if (w && (w->objectName() == "friend_row" || w->objectName() == "online_row"))
            names << w->findChild<QLabel*>("name")->text();
    }
    QStringList want{"사람7", "사람40"};
    for (int i = 0; i < 90; ++i)
        if (i != 7 && i != 40) want << QString("사람%1").arg(i);
    EXPECT_EQ(names, want);
    EXPECT_EQ(area->findChildren<QWidget*>("friend_row").size(), 2);
}

TEST_F(Online, WhoRepliesOfTheInvitationWindowsAreNotTheLists) {
    // The tag tells who asked. Replies tagged for the invitation windows leave the list's data
    // untouched, so its total still reads 0.
    ev(reply("", 5, {"MD새벽"}, "invite"));
    ev(reply("", 6, {"MD새벽"}, "ginvite"));
    EXPECT_EQ(inum(list->data(), "total"), 0);
    // Entries that are not objects are skipped.
    ev({{"ev", "who"},
        {"srv", ""},
        {"total", 7},
        {"list", QJsonArray{"x", 3, QJsonObject{{"nick", "MD새벽"}}}}});
    // The reply has no tag at all and is taken as the list's own. Of its three entries only the
    // object makes a row.
    EXPECT_EQ(list->rows()->findChildren<QWidget*>("online_row").size(), 1);
}

// Each way of closing must leave exactly one line in the diagnostic file, with the name of the
// caller that closed the list.
TEST_F(Online, ClosingNamesItsCallersAndStopsAsking) {
    auto* menu = new NameMenu(*app, "LT바람", 10, 10);
    (void)menu;
    toggle_online(*app);  // the second press closes
    EXPECT_FALSE(app->shell_state().popup);
    EXPECT_FALSE(app->shell_state().menu);  // a menu goes with the list
    EXPECT_TRUE(diag_text().contains("목록 창 닫음 · 부른 곳 : toggle_online"));
    sent.clear();
    // At scale 0.1 the refresh would come after 1 s, so 1.2 s of silence shows that the timer
    // stopped with the list.
    test::spin(1200);  // past the scaled refresh
    EXPECT_EQ(take(), "");

    toggle_online(*app);
    ASSERT_TRUE(app->shell_state().popup);
    click_main(*app, mv->page());
    EXPECT_FALSE(app->shell_state().popup);
    EXPECT_TRUE(diag_text().contains("목록 창 닫음 · 부른 곳 : click_main"));

    toggle_online(*app);
    auto* l = qobject_cast<OnlinePopup*>(app->shell_state().popup.data());
    ASSERT_TRUE(l);
    l->close();  // Escape and other ends run the same close once
    EXPECT_FALSE(app->shell_state().popup);
    // The object is still read after its close, so closing must not delete it on the spot.
    EXPECT_TRUE(l->closed());
    // Three closes so far, by toggle, click and close(), with one line each.
    EXPECT_EQ(diag_text().count("목록 창 닫음"), 3);

    // Destroyed along with the main window: one line all the same.
    toggle_online(*app);
    ASSERT_TRUE(app->shell_state().popup);
    // No close() comes before this delete, so the destructor has to do the closing and give its
    // own name as the caller.
    delete app->shell_state().popup.data();
    EXPECT_TRUE(diag_text().contains("목록 창 닫음 · 부른 곳 : ~OnlinePopup"));
    EXPECT_EQ(diag_text().count("목록 창 닫음"), 4);
}

// ---- actions

TEST_F(People, FriendAndBlockActions) {
    app->people_state().friends.friends = {person("LT바람")};
    // One action and everything it may touch. The link decides what the send hook returns and the
    // yes what the question answers; in rows that ask nothing the answer plays no part.
    struct Row {
        const char* name;
        std::function<void()> run;
        bool link, yes;
        const char* asked;  // title asked, "" for none
        const char* sent;
        const char* notice;  // red notice, "" for none
    };
    App& a = *app;
    // Adding someone who is already a friend stops before any request. Adding while offline does
    // show a request, because the hook records it before it reports failure; the red notice comes
    // from that failure.
    const Row rows[] = {
        {"add", [&] { friend_add(a, "WF달빛"); }, true, true, "", R"({"do":"friend_add","nick":"WF달빛"})",
         ""},
        {"add a friend", [&] { friend_add(a, "LT바람"); }, true, true, "", "", "바람님은 이미 친구입니다."},
        {"add offline", [&] { friend_add(a, "WF달빛"); }, false, true, "",
         R"({"do":"friend_add","nick":"WF달빛"})", "연결이 끊겨 있습니다."},
        {"remove yes", [&] { friend_remove(a, "LT바람"); }, true, true, "친구 삭제",
         R"({"do":"friend_remove","nick":"LT바람"})", ""},
        {"remove no", [&] { friend_remove(a, "LT바람"); }, true, false, "친구 삭제", "", ""},
        {"block yes", [&] { block(a, "WF달빛"); }, true, true, "차단하기",
         R"({"do":"block","nick":"WF달빛"})", ""},
        {"unblock", [&] { unblock(a, "WF달빛"); }, true, true, "", R"({"do":"unblock","nick":"WF달빛"})", ""},
        {"accept", [&] { act(a, "friend_accept", "WF달빛"); }, true, true, "",
         R"({"do":"friend_accept","nick":"WF달빛"})", ""},
    };
    for (const Row& r : rows) {
        link_up = r.link;
        answer = r.yes;
        asked.clear();
        sent.clear();
        // A notice left from the row before would otherwise be read as this row's.
        mv->hide_notice();
        r.run();
        // The hook stores title and text joined by "|", so the part before the first bar is the
        // title. A null QString equals an empty one, so "" stands for no question.
        EXPECT_EQ(asked.isEmpty() ? QString() : asked[0].section('|', 0, 0), QString(r.asked)) << r.name;
        EXPECT_EQ(take(), QString(r.sent)) << r.name;
        const QString red = mv->notice_shown() && !mv->notice_ok() ? mv->notice_text() : QString();
        EXPECT_EQ(red, QString(r.notice)) << r.name;
    }
    asked.clear();
    // Runs with the link and the answer as the last row left them, both true. The whole question
    // is compared here because the table checks just its title.
    block(a, "WF달빛");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0],
              "차단하기|달빛님을 차단할까요?\n\n서로 메시지 · 쪽지 · 친구 신청을 주고받을 수 없게 되고, "
              "친구라면 친구에서도 빠집니다.\n친구 → 차단 목록에서 풀 수 있습니다.");
}

TEST_F(People, FriendEventsAndCounts) {
    // Neither event carries the new list, so each makes the hub ask for it again.
    ev({{"ev", "friend_req"}});
    ev({{"ev", "friend_changed"}});
    EXPECT_EQ(take(), R"({"do":"friends"} {"do":"friends"})");
    ev({{"ev", "counts"}, {"requests", 2}, {"notes", 3}});
    // Counts alone ask for nothing while the inbox is not on show; they just update the badge.
    EXPECT_EQ(take(), "");
    EXPECT_EQ(mv->inbox_btn()->badge(), 3);
    app->show_page("inbox");
    sent.clear();
    ev({{"ev", "counts"}, {"requests", 2}, {"notes", "x"}});
    // With the inbox open the same event fetches the received notes again, so the page keeps up
    // with the count.
    EXPECT_EQ(take(), R"({"box":"in","do":"notes"})");
    // A count that is not a number reads as 0 rather than keeping the earlier 3.
    EXPECT_EQ(app->people_state().counts.notes, 0);
    // Mistyped lists read as empty; entries that are not objects are skipped.
    ev({{"ev", "friends"}, {"friends", QJsonArray{"x", person("LT바람")}}, {"blocked", "nobody"}});
    EXPECT_EQ(friend_names(*app), QSet<QString>{"LT바람"});
    EXPECT_TRUE(blocked_names(*app).isEmpty());
}

// ---- pages

TEST_F(People, FriendsPageTabs) {
    ev({{"ev", "friends"},
        // Entries that are not records show no row and are not counted.
        {"friends", QJsonArray{person("MD새벽", false), "x", person("LT바람"), person("WF달빛", true, true)}},
        {"incoming", QJsonArray{QJsonObject{{"nick", "HP노을"}, {"at", "2026-12-15T08:00:00Z"}}, 3}},
        {"outgoing", QJsonArray{}},
        {"blocked", QJsonArray{}}});
    app->show_page("friends");
    // Opening the page may ask for data; from here on nothing may be sent, as the last check shows
    // that switching tabs uses what is already held.
    sent.clear();
    QWidget* page = mv->page();
    // Three of the four friend entries and one of the two incoming ones are records. An empty list
    // puts no number on its tab.
    EXPECT_EQ(buttons_of(page).mid(0, 4), (QStringList{"친구 3", "받은 신청 1", "보낸 신청", "차단 목록"}));
    EXPECT_TRUE(has_text(page, "접속 중 2"));
    EXPECT_TRUE(has_text(page, "오프라인 1"));
    QStringList order, lines;
    for (QWidget* r : page->findChildren<QWidget*>("person_row")) {
        order << r->property("nick").toString();
        lines << r->findChild<QLabel*>("line")->text();
    }
    // Online friends come first although the offline MD새벽 was first in the event; the two online
    // ones keep the order they arrived in.
    EXPECT_EQ(order, (QStringList{"LT바람", "WF달빛", "MD새벽"}));
    // Just the two online lines are compared; the third belongs to the offline friend.
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"접속 중", "모바일로 접속 중"}));
    // Offline friends have no message button.
    const auto rows = page->findChildren<QWidget*>("person_row");
    EXPECT_EQ(buttons_of(rows[0]), (QStringList{"메시지", "쪽지", "···"}));
    EXPECT_EQ(buttons_of(rows[2]), (QStringList{"쪽지", "···"}));

    set_friend_tab(*app, "outgoing");
    EXPECT_EQ(texts_of(mv->page(), "empty"), QStringList{"보낸 친구 신청이 없습니다."});
    set_friend_tab(*app, "incoming");
    EXPECT_EQ(buttons_of(mv->page()->findChild<QWidget*>("person_row")), (QStringList{"수락", "거절"}));
    EXPECT_EQ(take(), "");
}

TEST_F(People, InboxBoxes) {
    app->people_state().counts.notes = 7;
    app->show_page("inbox");
    // No answer for this box yet reads as loading; the empty list that arrives next reads as no
    // notes. The two states must stay apart.
    EXPECT_EQ(texts_of(mv->page(), "empty"), QStringList{"불러오는 중…"});
    EXPECT_EQ(mv->page()->findChild<Btn*>("box_in")->text(), "받은 쪽지 7");
    ev({{"ev", "notes"}, {"box", "in"}, {"list", QJsonArray{}}});
    EXPECT_EQ(texts_of(mv->page(), "empty"), QStringList{"쪽지가 없습니다."});

    // Unread and with a line break: the list preview joins the lines with a blank, while the
    // reading pane keeps the break.
    const QJsonObject fresh{
        {"id", 1},       {"nick", "LT바람"}, {"text", "안녕\n하세요"}, {"at", "2026-12-15T08:00:00Z"},
        {"read", false}, {"srv", "류트"}};
    ev({{"ev", "notes"}, {"box", "in"}, {"list", QJsonArray{fresh}}});
    EXPECT_EQ(mv->page()->findChildren<QWidget*>("new_dot").size(), 1);
    EXPECT_EQ(texts_of(mv->page(), "preview"), QStringList{"안녕 하세요"});
    sent.clear();
    // Opening an unread note reports it as read and clears its dot at once, without waiting for an
    // answer.
    pick_note(*app, fresh);
    EXPECT_EQ(take(), R"({"do":"note_read","id":1})");
    QWidget* pane = mv->page()->findChild<QWidget*>("reading_pane");
    EXPECT_EQ(pane->findChild<QTextEdit*>("note_text")->toPlainText(), "안녕\n하세요");
    EXPECT_EQ(buttons_of(pane), (QStringList{"답장", "메시지", "지우기"}));
    EXPECT_TRUE(mv->page()->findChildren<QWidget*>("new_dot").isEmpty());

    set_inbox_box(*app, "out");
    // The same unread record in the other box shows that it is the box, not the read flag alone,
    // that decides about the dot.
    ev({{"ev", "notes"}, {"box", "out"}, {"list", QJsonArray{fresh}}});
    EXPECT_TRUE(mv->page()->findChildren<QWidget*>("new_dot").isEmpty());  // sent notes are never new
    pick_note(*app, fresh);
    pane = mv->page()->findChild<QWidget*>("reading_pane");
    // A note one sent oneself can just be deleted; reply and message belong to received ones.
    EXPECT_EQ(buttons_of(pane), QStringList{"지우기"});
    EXPECT_TRUE(has_text(pane, "받는 사람 · "));
    // The patch notes never touch the inbox.
    ev({{"ev", "notes"}, {"app", "pc"}, {"list", QJsonArray{}}});
    // That event has an app and no box. Had it been taken as an inbox list, an empty one could
    // have replaced the single note held here.
    EXPECT_EQ(app->people_state().notes["out"]->size(), 1);
}

// ---- note window

class Notes : public People {
  protected:
    // The scale is set before the window opens so that its timers run a hundred times faster.
    // Windows are kept by full nickname, prefix included, which is how this one is found.
    void SetUp() override {
        People::SetUp();
        NoteWindow::time_scale = 0.01;
        open_note(*app, "WF달빛");
        win = qobject_cast<NoteWindow*>(app->people_state().note_windows.value("WF달빛").data());
        ASSERT_TRUE(win);
    }
    void TearDown() override {
        NoteWindow::time_scale = 1.0;
        People::TearDown();
    }
    // Sets the text and then runs the window's own counting step, which applies the limit and
    // updates the counter.
    void type(const QString& text) {
        win->box()->setPlainText(text);
        win->counted();
    }
    QPointer<NoteWindow> win;
};

TEST_F(Notes, OnePerNicknameAndNoneToMyself) {
    open_note(*app, "WF달빛");
    EXPECT_EQ(app->people_state().note_windows.size(), 1);
    // The fixture's own nickname, so no window may be added.
    open_note(*app, "LT하늘");
    EXPECT_EQ(app->people_state().note_windows.size(), 1);
    win->close();
    // The window leaves the table during close(), so the nickname is free again at once.
    EXPECT_TRUE(app->people_state().note_windows.isEmpty());
}

TEST_F(Notes, LimitCountsCodePoints) {
    const QString emoji = QString::fromUtf8("😀");
    // The emoji takes two UTF-16 units but is one code point: 499 syllables and the emoji are 501
    // units yet count as 500, so nothing is cut.
    type(QString(499, QChar(0xAC00)) + emoji);
    EXPECT_EQ(win->counter()->text(), "500 / 500");
    EXPECT_TRUE(win->body().endsWith(emoji));
    // Now there are 501 code points, and the last one, the emoji, goes whole. Cutting by units
    // would leave half of its pair behind. The 500 syllables left are one unit each, so size()
    // gives 500 too.
    type(QString(500, QChar(0xAC00)) + emoji);
    EXPECT_EQ(win->counter()->text(), "500 / 500");
    EXPECT_FALSE(win->body().contains(emoji));
    EXPECT_EQ(win->body().size(), 500);
    // A long paste cut at the limit leaves the cursor at the cut, not at the start.
    win->box()->clear();
    // Inserting leaves the cursor at 600, beyond the cut. Replacing the whole text to shorten it
    // would send the cursor to 0, and further typing would land in front.
    win->box()->insertPlainText(QString(600, QChar(0xAC00)));
    win->counted();
    EXPECT_EQ(win->body().size(), 500);
    EXPECT_EQ(win->box()->textCursor().position(), 500);
}

TEST_F(Notes, SendTakesTheComposingSyllable) {
    type("잘 지내");
    // setPlainText leaves the cursor at the start, and the composed syllable would go in front of
    // the text.
    win->box()->moveCursor(QTextCursor::End);
    // Preedit text is not part of the document until the input method commits it, so sending has
    // to take it in first or the last syllable is lost.
    test::send_preedit(win->box(), "요");
    win->send();
    EXPECT_EQ(take(), R"({"do":"note","text":"잘 지내요","to":"WF달빛"})");
}

TEST_F(Notes, TwoQuickPressesSendOneAndSuccessCloses) {
    type("  잘 지내?  ");
    win->send();
    // The first press put the window into its sending state, in which another press does nothing.
    // The text goes out with the outer blanks trimmed.
    win->send();
    EXPECT_EQ(take(), R"({"do":"note","text":"잘 지내?","to":"WF달빛"})");
    EXPECT_EQ(win->send_btn()->text(), "보내는 중");
    ev({{"ev", "done"}, {"what", "note"}, {"ok", true}, {"nick", "WF달빛"}});
    EXPECT_EQ(mv->notice_text(), "달빛님에게 쪽지를 보냈습니다.");
    EXPECT_TRUE(app->people_state().note_windows.isEmpty());
    // The window leaves the table at once but is destroyed later from the event loop, hence the
    // wait on the guarded pointer.
    ASSERT_TRUE(test::wait_until([&] { return !win; }));
}

TEST_F(Notes, RefusalsKeepTheTextAndAllowAnotherTry) {
    type("안녕");
    win->send();
    // The reason code is turned into a sentence in the window. The text stays and the sending
    // state ends, which is what the tries below depend on.
    ev({{"ev", "done"}, {"what", "note"}, {"ok", false}, {"why", "blocked"}, {"nick", "WF달빛"}});
    EXPECT_EQ(win->hint()->text(), "차단 관계라서 할 수 없습니다.");
    EXPECT_EQ(win->body(), "안녕");
    EXPECT_FALSE(win->sending());
    // The warning gives way to the usual hint after a time, shortened here by the scale.
    ASSERT_TRUE(test::wait_until([&] { return win->hint()->text() == "상대가 접속하지 않아도 받습니다"; }));

    // The link goes down while sending.
    win->send();
    EXPECT_TRUE(win->sending());
    // Runs the hook for a lost link directly. A window waiting for an answer has to give up then,
    // since none can come over that link.
    app->hooks.down.run(*app);
    EXPECT_EQ(win->hint()->text(), "연결이 끊겨 보내지 못했습니다.");
    EXPECT_FALSE(win->sending());

    // No answer in time.
    sent.clear();
    win->send();
    EXPECT_EQ(sent.size(), 1);
    // Nobody answers, so the window's own time limit ends the sending state and brings the
    // button's text back.
    ASSERT_TRUE(test::wait_until([&] { return !win->sending(); }));
    EXPECT_EQ(win->hint()->text(), "보내지 못했습니다.");
    EXPECT_EQ(win->send_btn()->text(), "보내기");

    // Without a connection.
    link_up = false;
    win->send();
    // A failed send is known at once, so the window never waits for an answer.
    EXPECT_FALSE(win->sending());
    EXPECT_EQ(win->hint()->text(), "연결이 끊겨 보내지 못했습니다.");

    // A late answer is still taken.
    ev({{"ev", "done"}, {"what", "note"}, {"ok", true}, {"nick", "WF달빛"}});
    // The window is no longer sending, yet a success for its nickname still closes it: the note
    // did arrive, and keeping the text would invite sending it twice.
    EXPECT_TRUE(app->people_state().note_windows.isEmpty());
}

// With no window open for the nickname, the result goes to the main window's notice line, red for
// a refusal and not red for success.
TEST_F(People, NoteResultWithoutWindowIsANotice) {
    ev({{"ev", "done"}, {"what", "note"}, {"ok", false}, {"why", "blocked"}, {"nick", "WF달빛"}});
    EXPECT_EQ(mv->notice_text(), "차단 관계라서 할 수 없습니다.");
    EXPECT_FALSE(mv->notice_ok());
    ev({{"ev", "done"}, {"what", "note"}, {"ok", true}, {"nick", "WF달빛"}});
    EXPECT_EQ(mv->notice_text(), "달빛님에게 쪽지를 보냈습니다.");
    EXPECT_TRUE(mv->notice_ok());
}

// Pictures: DORZAN_SHOT_DIR=/tmp/x ./test_people --gtest_filter=*Shots*
TEST_F(People, Shots) {
    // Without a directory in the environment the test is skipped, so ordinary runs write no
    // pictures.
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    for (const QString& theme : test::shot_themes()) {
        // The fixture is already set up when the body starts, so it is taken down first and built
        // anew with the theme in place. SetUp picks "night" only when no theme is set and so keeps
        // this one.
        TearDown();
        theme_set_current(theme);
        palette_init();
        SetUp();
        // SetUp made animations instant. They run normally here, and the wait before each picture
        // gives them time to finish.
        set_anim_instant(false);
        auto save = [&](QWidget* w, const QString& name) {
            test::spin(300);
            w->grab().save(dir + "/people_" + name + "_" + theme + ".png");
        };
        // Set straight in the state, without a counts event, so the two badges have to be set by
        // hand as well.
        app->people_state().counts = {2, 1};
        mv->friend_btn()->set_badge(2);
        mv->inbox_btn()->set_badge(1);
        ev({{"ev", "friends"},
            {"friends", QJsonArray{person("LT바람"), person("WF달빛", true, true), person("MD새벽", false)}},
            {"incoming", QJsonArray{QJsonObject{{"nick", "HP노을"}, {"at", "2026-12-15T06:10:00Z"}},
                                    QJsonObject{{"nick", "LT구름"}, {"at", "2026-12-14T12:40:00Z"}}}},
            {"outgoing", QJsonArray{QJsonObject{{"nick", "TW별빛"}, {"at", "2026-12-13T19:00:00Z"}}}},
            {"blocked", QJsonArray{QJsonObject{{"nick", "WF먹구름"}, {"at", "2026-12-01T10:00:00Z"}}}}});
        app->show_page("friends");
        for (const QString tab : {"friends", "incoming", "outgoing", "blocked"}) {
            set_friend_tab(*app, tab);
            save(app->root, "friends_" + tab);
        }
        const QJsonArray in{
            QJsonObject{{"id", 1},
                        {"nick", "LT바람"},
                        {"srv", "류트"},
                        {"text", "오늘 저녁 9시에 보스 같이 가요!\n자리 비워 둘게요."},
                        {"at", "2026-12-15T09:12:00Z"},
                        {"read", false}},
            QJsonObject{{"id", 2},
                        {"nick", "WF달빛"},
                        {"srv", "울프"},
                        {"text", "어제 파티 고마웠어요. 다음에 또 불러 주세요. 정말 재미있었어요"},
                        {"at", "2026-12-14T22:40:00Z"},
                        {"read", true}}};
        app->show_page("inbox");
        ev({{"ev", "notes"}, {"box", "in"}, {"list", in}});
        // The note picked here is already marked read, so the first one keeps its unread look in
        // the picture.
        pick_note(*app, in[1].toObject());
        save(app->root, "inbox_in");
        set_inbox_box(*app, "out");
        ev({{"ev", "notes"}, {"box", "out"}, {"list", in}});
        pick_note(*app, in[0].toObject());
        save(app->root, "inbox_out");

        open_note(*app, "WF달빛");
        auto* note = qobject_cast<NoteWindow*>(app->people_state().note_windows.value("WF달빛").data());
        note->box()->setPlainText("다음 주 레이드 같이 가요.");
        note->counted();
        note->warn("차단 관계라서 할 수 없습니다.");
        save(note, "note_window");
        note->close();

        toggle_online(*app);
        auto* list = qobject_cast<OnlinePopup*>(app->shell_state().popup.data());
        QJsonArray people;
        for (const char* n : {"MD새벽", "LT바람", "HP노을", "WF달빛", "TW별빛", "LT구름", "MD이슬"})
            people.append(QJsonObject{{"nick", n}, {"mob", QString(n) == "WF달빛"}});
        // Seven people of 57 are listed, so the picture also shows the line for the remaining 50.
        ev({{"ev", "who"}, {"srv", ""}, {"total", 57}, {"list", people}});
        save(list, "online");
        toggle_online(*app);

        auto* menu = new NameMenu(*app, "LT바람", 100, 100);
        save(menu, "menu_profile");
        // Forced, so that the grace for new menus cannot keep this one into the next picture.
        close_menu(*app, true);
        menu = new NameMenu(*app, "LT바람", 100, 100, {}, false);
        save(menu, "menu_plain");
        close_menu(*app, true);
    }
    // The theme is global, so "night" is put back for later tests. The fixture is then set up
    // again, since the test framework still runs its own TearDown after the body.
    TearDown();
    theme_set_current("night");
    palette_init();
    SetUp();
}
