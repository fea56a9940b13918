// The public chat page on a hub whose requests are recorded: live lines, history, refusals,
// unread marks and forced rebuilds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include "chat_fixture.h"
#include "community/chat.h"
#include "community/chat_state.h"
#include "community/guild_state.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/chat_view.h"
#include "ui/medal_state.h"
#include "ui/medals.h"
#include "ui/texts.h"
#include "ui/widgets.h"

using namespace dorzan;

namespace {

// Lines built here are stamped from the fixture's own constant instead of the wall clock, so their
// times are the same on each run.
const QDateTime NOW = test::CHAT_NOW;

// A test feeds hub events in through ev() and then checks two sides of the result: the stored
// chat_state() and the widgets of the current panel. Requests the page makes collect in sent and
// questions in asked. link_up decides whether a request can go out, and yes is the answer a
// question gets. The user is LT하늘, so a line from that name is one's own.
class ChatPage : public test::ChatHubFixture {
  protected:
    // The page is opened before sent is cleared, so a request made while it builds is not counted
    // and a test can expect exactly one request after one action.
    void SetUp() override {
        ChatHubFixture::SetUp();
        app->show_page("chat");
        sent.clear();
    }
    // Builds one live line event. The defaults give a line by somebody else in the channel shown
    // first, so a test names only what differs. The id goes in as a double, the form JSON numbers
    // have.
    static QJsonObject chat(qint64 id, const QString& from = "WF달빛", const QString& ch = "전체",
                            const QString& text = "안녕") {
        return {{"ev", "chat"}, {"id", double(id)}, {"ch", ch},
                {"from", from}, {"text", text},     {"at", NOW.toString(Qt::ISODate)}};
    }
    // Sends a history of n lines with ids 1 to n. The items are the same records as live lines but
    // without the "ev" key, because only the outer object is an event.
    void hist(int n, const QString& ch = "전체") {
        QJsonArray l;
        for (int i = 1; i <= n; ++i) {
            QJsonObject c = chat(i);
            c.remove("ev");
            l.append(c);
        }
        ev({{"ev", "chat_hist"}, {"ch", ch}, {"list", l}});
    }
    // Looked up on each call instead of being stored, so after a rebuild a test reads the panel
    // that is current.
    ChatPanel* panel() { return chat_panel(*app); }
    // Null when there is no chat panel; the tests that use it without a check rely on SetUp having
    // opened the page.
    ChatView* list() { return panel() ? panel()->list : nullptr; }
};

}  // namespace

// The panel pointer stays equal and the row count grows by one, which together show that a live
// line is appended to the standing page and not drawn by building it anew.
TEST_F(ChatPage, LiveLineAppendsOneRowWithoutRebuild) {
    hist(300);
    ChatPanel* before = panel();
    ASSERT_TRUE(before);
    const int rows = list()->count();
    EXPECT_EQ(rows, 301);  // the more button and 300 lines
    ev(chat(301));
    EXPECT_EQ(panel(), before);
    EXPECT_EQ(list()->count(), rows + 1);
    EXPECT_TRUE(list()->at_end());

    // Scrolled up: a line of another stays where the user reads, one's own line scrolls.
    list()->scroll_by(-2000);
    // Read back after the scroll, because the check is that the next line leaves this exact offset
    // alone, whatever it is.
    const int at = list()->offset();
    ev(chat(302));
    EXPECT_EQ(list()->offset(), at);
    ev(chat(303, "LT하늘"));
    EXPECT_TRUE(list()->at_end());
}

// Blocking filters what is drawn and marked, not what is stored. Three history lines and one
// blocked live line give 4 in the buffer but 3 rows. Keeping the line is what lets it appear once
// the block is lifted.
TEST_F(ChatPage, BlockedSenderIsKeptButNotDrawnOrUnread) {
    app->people_state().friends.blocked = QJsonArray{QJsonObject{{"nick", "WF미움"}}};
    hist(3);
    ev(chat(4, "WF미움"));
    // A blocked line in a channel that is not open must not mark that channel either, or the user
    // would be called to a line that is not drawn.
    ev(chat(5, "WF미움", "류트"));
    EXPECT_EQ(app->chat_state().chat_buf["전체"].size(), 4);
    EXPECT_EQ(list()->count(), 3);
    EXPECT_FALSE(app->chat_state().chat_new.contains("류트"));
    app->people_state().friends.blocked = QJsonArray{};
    // The true forces a rebuild of the page that is already open. The kept line is then drawn from
    // the buffer, which makes 4 rows.
    app->show_page("chat", true);
    EXPECT_EQ(list()->count(), 4);
}

// An unread mark lives in chat_new and shows in two places, the tab's text and the menu dot. The
// channel without a tab comes first, while nothing is marked yet, so a lit dot there could only
// come from that line.
TEST_F(ChatPage, OtherChannelMarksItsTabAndTheMenuDot) {
    ev(chat(1, "WF달빛", "달빛"));  // a channel without a tab: kept, but nothing could clear a mark
    EXPECT_EQ(app->chat_state().chat_buf["달빛"].size(), 1);
    EXPECT_FALSE(app->chat_state().chat_new.contains("달빛"));
    EXPECT_FALSE(main_view(*app)->menu_state("chat")->dot);
    // This repeats id 1 from the other channel. The two rows expected at the end show that it was
    // not dropped as a duplicate, so ids are told apart by channel.
    ev(chat(1, "WF달빛", "류트"));
    EXPECT_TRUE(app->chat_state().chat_new.contains("류트"));
    EXPECT_EQ(panel()->tabs["류트"]->text(), "류트  •");
    EXPECT_TRUE(main_view(*app)->menu_state("chat")->dot);
    ev(chat(2, "LT하늘", "류트"));  // one's own line from another device marks nothing new
    // Opening the channel clears its mark and restores the plain tab text. The 2 rows are drawn
    // from the buffer, as both lines came in while another channel was open.
    set_chat_ch(*app, "류트");
    EXPECT_FALSE(app->chat_state().chat_new.contains("류트"));
    EXPECT_EQ(panel()->tabs["류트"]->text(), "류트");
    EXPECT_EQ(list()->count(), 2);
}

// While a syllable is being composed it is preedit text and not yet part of the entry's value. A
// send that read only the value would send "안" and lose "녕".
TEST_F(ChatPage, SendTakesTheComposingSyllable) {
    panel()->entry->set_value("안");
    test::send_preedit(panel()->entry, "녕");
    send_chat(*app);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["text"].toString(), "안녕");
    EXPECT_EQ(panel()->entry->value(), "");
}

// Follows chat_pending, the sent text that waits for an answer. A send sets it and empties the
// box. The echo, matched by sender and text, clears it, and so does a refusal, which also gives
// the text back if the box is still empty.
TEST_F(ChatPage, SendEchoAndRefusal) {
    // 250 characters, 50 more than a line may carry: the request holds the first 200.
    panel()->entry->set_value(QString(250, QChar(u'가')));
    send_chat(*app);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["text"].toString().size(), 200);
    EXPECT_EQ(sent[0]["ch"].toString(), "전체");
    EXPECT_EQ(panel()->entry->value(), "");
    const QString pending = app->chat_state().chat_pending;

    ev(chat(1, "LT하늘", "전체", "다른 기기"));  // same sender, other text: still pending
    EXPECT_EQ(app->chat_state().chat_pending, pending);
    // The box is empty at this point, so the refused text returns to it and can be sent again.
    ev({{"ev", "chat_fail"}, {"why", "too_fast"}});
    EXPECT_EQ(panel()->entry->value(), pending);
    EXPECT_TRUE(app->chat_state().chat_pending.isEmpty());

    panel()->entry->set_value("둘째");
    send_chat(*app);
    // Something new is typed before the refusal arrives. The new text wins: the refused line is
    // dropped and the wait ends without touching the box.
    panel()->entry->set_value("새로 쓰는 중");
    ev({{"ev", "chat_fail"}, {"why", "same"}});
    EXPECT_EQ(panel()->entry->value(), "새로 쓰는 중");
    EXPECT_TRUE(app->chat_state().chat_pending.isEmpty());

    // With the link down the text stays in the box and nothing is left pending, since no echo or
    // refusal would come to clear it.
    link_up = false;
    send_chat(*app);
    EXPECT_EQ(panel()->entry->value(), "새로 쓰는 중");
    EXPECT_TRUE(app->chat_state().chat_pending.isEmpty());

    link_up = true;
    send_chat(*app);
    // The echo has both the user's name and the text just sent, so this time the wait ends.
    ev(chat(2, "LT하늘", "전체", "새로 쓰는 중"));
    EXPECT_TRUE(app->chat_state().chat_pending.isEmpty());
}

// Deleting a line, a new history, a wipe and chat_old each arrive while text is in the box, and
// the text has to outlive them all. The box is looked up again after each event, so the test holds
// whether the entry is kept or made anew and refilled.
TEST_F(ChatPage, ForcedRebuildsKeepTheTypedText) {
    hist(5);
    panel()->entry->set_value("쓰던 말");
    // Of the ids 1 to 5 only 3 is removed, which leaves 4 in the buffer.
    ev({{"ev", "chat_del"}, {"ch", "전체"}, {"id", 3}});
    EXPECT_EQ(app->chat_state().chat_buf["전체"].size(), 4);
    EXPECT_EQ(panel()->entry->value(), "쓰던 말");
    hist(6);
    EXPECT_EQ(panel()->entry->value(), "쓰던 말");
    // The event names no channel and still empties the list on screen.
    ev({{"ev", "chat_wipe"}});
    EXPECT_EQ(panel()->entry->value(), "쓰던 말");
    EXPECT_EQ(list()->count(), 0);
    ev({{"ev", "chat_old"}});
    EXPECT_EQ(panel()->entry->value(), "쓰던 말");
}

// The older page brings only ids 1 to 3, which are already held, so merging it must leave 250
// lines and not 253. Its "more" value of false is remembered for the channel.
TEST_F(ChatPage, OlderPageShowsTheTopAndSetsTheFlag) {
    hist(250);
    EXPECT_EQ(list()->count(), 251);
    QJsonArray same;
    for (int i = 1; i <= 3; ++i) {
        QJsonObject c = chat(i);
        c.remove("ev");
        same.append(c);
    }
    ev({{"ev", "chat_more"}, {"ch", "전체"}, {"list", same}, {"more", false}});
    EXPECT_EQ(app->chat_state().chat_buf["전체"].size(), 250);
    EXPECT_EQ(app->chat_state().chat_more.value("전체"), false);
    // After an older page the list stands at its top, unlike after a live line, which keeps or
    // follows the reading place.
    EXPECT_EQ(list()->offset(), 0);
    EXPECT_EQ(list()->count(), 250);  // the flag took the button away

    // The request asks for lines before the lowest id held, here 1. A missing key would read as 0,
    // so the check also shows that the key is there.
    chat_more_ask(*app, "전체");
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last()["before"].toInt(), 1);
}

// The row's action asks first and sends the request only on yes. The row is used again after the
// first run, so the test relies on the request alone leaving it in place.
TEST_F(ChatPage, OwnLineOffersDeleteWhichAsksFirst) {
    hist(2);
    ev(chat(3, "LT하늘"));
    ViewRow* own = list()->row(list()->count() - 1);
    ASSERT_TRUE(own->action());
    EXPECT_EQ(own->action()->text, "지우기");
    own->action()->run();
    ASSERT_EQ(asked.size(), 1);
    // The fixture records a question as its title and its text joined by a bar.
    EXPECT_EQ(asked[0], "내 글 지우기|이 글을 지울까요?\n모두의 화면에서 사라집니다.");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["do"].toString(), "chat_del_mine");
    EXPECT_EQ(sent[0]["id"].toInt(), 3);
    EXPECT_FALSE(list()->row(0)->action());
    // Answering no must send nothing, so the count stays at the 1 request from before.
    yes = false;
    own->action()->run();
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(ChatPage, CountsAndBadInput) {
    // The per-channel count for 류트 is text instead of a number. It is shown as an empty label,
    // while the good count beside it is still used.
    ev({{"ev", "online"}, {"n", 9}, {"chan", QJsonObject{{"전체", 9}, {"류트", "x"}}}});
    EXPECT_EQ(panel()->count->text(), "이 채널 9명");
    set_chat_ch(*app, "류트");
    EXPECT_EQ(panel()->count->text(), "");
    // Of the three items only the object counts as a line. Its text and tags have the wrong types,
    // yet it still makes a row. That single row is the baseline for the loop below.
    ev({{"ev", "chat_hist"},
        {"ch", "류트"},
        {"list", QJsonArray{1, "x", QJsonObject{{"text", 5}, {"tags", 3}}}}});
    EXPECT_EQ(list()->count(), 1);
    // Malformed events add no row and make no buffer: an event without a channel, or older lines
    // that are no list for a channel never held.
    const QJsonObject bad[] = {
        {{"ev", "chat"}, {"ch", 3}, {"id", "x"}},
        {{"ev", "chat"}, {"id", 7}, {"from", "WF달빛"}, {"text", "안녕"}},
        {{"ev", "chat_more"}, {"list", "x"}},
        {{"ev", "chat_more"}, {"ch", "없는곳"}, {"list", "x"}, {"more", true}},
        {{"ev", "chat_hist"}, {"list", "x"}},
        {{"ev", "chat_hist"}, {"ch", QJsonArray{"류트"}}, {"list", QJsonArray{QJsonObject{{"id", 1}}}}},
        {{"ev", "chat_del"}, {"ch", "없는곳"}, {"id", 1}},
        {{"ev", "muted"}, {"until", 5}},
    };
    for (const QJsonObject& e : bad) {
        SCOPED_TRACE(QJsonDocument(e).toJson(QJsonDocument::Compact).toStdString());
        // Taken by value, so these are snapshots that stay as they were while the event changes
        // the state.
        const auto buffers = app->chat_state().chat_buf;
        const auto lows = app->chat_state().chat_low;
        ev(e);
        // Equal maps already imply equal keys; this check on its own names the stray channel when
        // one was created.
        EXPECT_EQ(app->chat_state().chat_buf.keys(), buffers.keys());
        EXPECT_EQ(app->chat_state().chat_buf, buffers);
        EXPECT_EQ(app->chat_state().chat_low, lows);
        EXPECT_EQ(list()->count(), 1);
    }
}

// Pictures: DORZAN_SHOT_DIR=/tmp/x ./test_chat_page --gtest_filter=*Shots*
TEST_F(ChatPage, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    for (const QString& theme : test::shot_themes()) {
        // Theme and palette are set before the app is rebuilt, so its widgets are made under the
        // new colours.
        theme_set_current(theme);
        palette_init();
        // The old app goes before SetUp builds the next one; each theme starts from a fresh page
        // without the lines of the theme before.
        app.reset();
        SetUp();
        app->medal_state().crowns = QJsonObject{
            {"WF달빛",
             QJsonArray{QJsonObject{{"rank", 1}, {"size", 1}, {"boss", "글라스"}, {"month", "2026-11"}}}},
            {"MD새벽",
             QJsonArray{QJsonObject{
                 {"rank", 1}, {"size", 1}, {"boss", "글라스"}, {"month", "2026-11"}, {"fresh", true}}}}};
        app->guild_state().guild =
            QJsonObject{{"name", "류트상회"},
                        {"relay", QJsonObject{{"ai_tag", true}}},
                        {"ally", QJsonObject{{"guilds", QJsonArray{QJsonObject{{"name", "류트상회"}},
                                                                   QJsonObject{{"name", "달빛단"}}}}}}};
        QJsonArray l;
        // Fills in what the entries below leave out: an id by position starting at 1, a time one
        // minute after the line before, beginning an hour ahead of NOW, and the default channel.
        // The object is passed by value, so changing it here is local.
        auto add = [&](QJsonObject o) {
            o["id"] = double(l.size() + 1);
            o["at"] = NOW.addSecs(-3600 + l.size() * 60).toString(Qt::ISODate);
            if (!o.contains("ch")) o["ch"] = "전체";
            l.append(o);
        };
        // The plain lines go first, which puts the varied ones at the end, where the first picture
        // is taken. The second picture shows the top.
        for (int i = 0; i < 200; ++i) add({{"from", "LT바람"}, {"text", QString("예전 이야기 %1").arg(i)}});
        add({{"sys", "notice"},
             {"title", "점검 안내"},
             {"body",
              "목요일 오전 6시부터 8시까지 서버 점검이 있습니다. "
              "점검 중에는 채팅과 경매장을 쓸 수 없습니다."}});
        add({{"from", "WF달빛"},
             {"text", "@하늘 오늘 보스 같이 가요?"},
             {"tags", QJsonArray{"LT하늘"}},
             {"guild", "달빛단"}});
        add({{"from", "LT바람"}, {"text", "@모두 길드전 30분 전입니다"}, {"tags", QJsonArray{"*"}}});
        add({{"from", "MD새벽"}, {"text", "빛나는 이름입니다"}});
        add({{"from", "디코손님"}, {"text", "디스코드에서 인사드려요"}, {"dc", true}});
        add({{"from", "HP노을"},
             {"text",
              "아주 긴 줄입니다. 오백 픽셀에서 접혀야 합니다. 이번 시즌 랭킹 보셨어요? 이번에는 위쪽 경쟁이 "
              "꽤 "
              "치열하던데 다들 어떻게 준비하시는지 궁금하네요. 저는 장비부터 다시 맞추려고요."}});
        add({{"from", "WF별빛"},
             {"text", "게임에서 읽은 줄"},
             {"game", true},
             {"ai", true},
             {"ally", "달빛단"}});
        add({{"from", "WF별빛"}, {"text", "바로잡은 줄"}, {"game", true}, {"fixed", "1"}});
        add({{"from", "LT하늘"}, {"text", "제 줄입니다"}, {"to_ally", true}});
        ev({{"ev", "chat_hist"}, {"ch", "전체"}, {"list", l}});
        ev(chat(1, "WF달빛", "류트"));
        ev({{"ev", "online"}, {"n", 12}, {"chan", QJsonObject{{"전체", 12}}}});
        // Pending layout work runs first, because row_top() is read next to place the hover.
        QApplication::processEvents();
        // Hover the user's own line (the last row).
        ChatView* v = list();
        const int last = v->count() - 1;
        v->hover_at(QPoint(300, v->row_top(last) + 5));
        QApplication::processEvents();
        main_view(*app)->grab().save(dir + "/chat_" + theme + ".png");
        v->to_top();
        QApplication::processEvents();
        main_view(*app)->grab().save(dir + "/chat_top_" + theme + ".png");
    }
    // Puts the night theme back, so tests that run later in this process do not inherit the last
    // theme.
    theme_set_current("night");
    palette_init();
}

// Rows are made when they come into view: a full log built shows its end having made only what is
// in view, and scrolled from its top to its end it draws every line once each, in order.
TEST_F(ChatPage, FullLogScrolledEndToEndDrawsEveryLineOnceInOrder) {
    const int n = 5000;
    QJsonArray l;
    for (int i = 1; i <= n; ++i) {
        // Each line carries its own number in its text, which is how a drawn row is traced back to
        // its line. Every seventh is the user's own and every fifth tags the user, so different
        // kinds of row are mixed through the log.
        QJsonObject c = chat(i, i % 7 ? "WF달빛" : "LT하늘", "전체", QStringLiteral("줄 %1").arg(i));
        c.remove("ev");
        if (i % 5 == 0) c["tags"] = QJsonArray{"LT하늘"};
        l.append(c);
    }
    ev({{"ev", "chat_hist"}, {"ch", "전체"}, {"list", l}});
    ChatView* v = list();
    ASSERT_TRUE(v);
    const int first = v->count() - n;  // after the more button, when there is one
    ASSERT_TRUE(first == 0 || first == 1);
    // repaint() draws at once instead of queuing, so the rows in view exist when made() is read.
    v->repaint();
    EXPECT_TRUE(v->at_end());
    // Far below 5000, so a list that made all its rows up front would fail here.
    EXPECT_LT(v->made(), 100);

    // The line number a row draws, from its text part; 0 for the more button.
    auto number = [](ViewRow* r) {
        // A row of another type counts as the more button. A line's number follows the two
        // characters "줄 ", so "줄 42" gives 42. A FlowRow without such a part gives -1, which
        // matches no expected number.
        auto* f = dynamic_cast<FlowRow*>(r);
        if (!f) return 0;
        for (const FlowPart& p : f->parts())
            if (p.text.startsWith(QStringLiteral("줄 "))) return p.text.mid(2).toInt();
        return -1;
    };
    v->to_top();
    std::vector<int> drawn;  // row indices in view, page after page
    // The limit only stops the test from hanging if the list cannot reach its end; the size check
    // below then fails.
    for (int page = 0; page < 20 * n; ++page) {
        v->repaint();
        // Walks the rows whose top lies above the bottom edge. Neighbouring pages can share a row
        // cut by the edge, so only an index above the last one is added. A skipped row is not
        // hidden by this: it leaves a gap that the comparison with i finds.
        for (int i = v->first_shown(); i < v->count() && v->row_top(i) < v->height(); ++i)
            if (drawn.empty() || i > drawn.back()) drawn.push_back(i);
        if (!drawn.empty() && drawn.back() == v->count() - 1) break;
        v->scroll_by(v->height());
    }
    ASSERT_EQ(int(drawn.size()), v->count());
    if (first) EXPECT_EQ(number(v->row(0)), 0);
    for (int i = 0; i < v->count(); ++i) {
        ASSERT_EQ(drawn[size_t(i)], i);
        if (i >= first) ASSERT_EQ(number(v->row(i)), i - first + 1) << "row " << i;
    }
    EXPECT_EQ(v->made(), v->count());  // each row made once, none made again
}
