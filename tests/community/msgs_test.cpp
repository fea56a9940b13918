// Conversations, message windows, group rooms and the invitation window, on a hub whose requests
// are recorded, with the hub's desktop toasts and a recording platform.
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "community/bubble_rows.h"
#include "community/chats_page.h"
#include "community/conversations.h"
#include "community/invite_window.h"
#include "community/message_window.h"
#include "community/msg_state.h"
#include "community/people_state.h"
#include "community/room_state.h"
#include "community/room_window.h"
#include "community/rooms.h"
#include "people_fixture.h"
#include "platform/fake/fake_platform.h"
#include "support/contrast.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/text_cut.h"
#include "ui/theme.h"
#include "ui/toasts.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// Adds a fake desktop to the people fixture and shortcuts to what an event leaves behind: the
// toasts, the open windows and the unread counts. Chats, windows and logs are kept under string
// keys, a nickname for one person and a room id for a room; in chats and toasts the room id
// carries a leading "#".
class Msgs : public PeopleFixture {
  protected:
    void SetUp() override {
        // The fake platform reports window 1 in front and owned by this very process. It is
        // prepared before the base SetUp, so the app finds it in place from the start.
        fake->windows = true;
        fake->foreground = 1;
        fake->processes[1] = QCoreApplication::applicationPid();
        PeopleFixture::SetUp();
    }
    void TearDown() override {
        // Toasts are closed and pending deletions run while the app that owns them still exists;
        // the base TearDown comes after.
        app->toasts().close_all();
        flush();
        PeopleFixture::TearDown();
    }
    QStringList toast_keys() {
        QStringList out;
        for (const auto& it : app->toasts().items()) out << it.key;
        return out;
    }
    // value() gives a null pointer for an unknown nickname and the cast keeps it null, so null
    // means no open window. Unlike operator[], it does not add an entry to the map.
    MessageWindow* msg_win(const QString& nick) {
        return qobject_cast<MessageWindow*>(app->msg_state().msg_windows.value(nick).data());
    }
    RoomWindow* room_win(const QString& rid) {
        return qobject_cast<RoomWindow*>(app->room_state().room_windows.value(rid).data());
    }
    // Builds a "room" event. left and why are added only when given, so that an ordinary event
    // lacks these keys instead of carrying empty ones.
    static QJsonObject room(const QString& rid, const QStringList& members, const QString& by,
                            const QStringList& joined, const QString& left = {}, const QString& why = {}) {
        QJsonObject e{{"ev", "room"},
                      {"rid", rid},
                      {"members", QJsonArray::fromStringList(members)},
                      {"by", by},
                      {"joined", QJsonArray::fromStringList(joined)}};
        if (!left.isEmpty()) e["left"] = left;
        if (!why.isEmpty()) e["why"] = why;
        return e;
    }
    // Takes the chat through value(), so asking about an unknown key does not create a chat.
    qint64 unread(const QString& key) { return inum(app->msg_state().chats.value(key), "unread"); }
};

// All messages built here carry the same time, so a test that depends on their order has to get it
// from the order of arrival.
QJsonObject msg(const QString& from, const QString& text) {
    return {{"ev", "msg"}, {"from", from}, {"text", text}, {"at", "2026-12-15T09:00:00Z"}};
}

}  // namespace

TEST_F(Msgs, MessageWithoutWindowCountsAndToastsAndTheToastOpens) {
    ev(msg("LT바람", "안녕"));
    EXPECT_EQ(unread("LT바람"), 1);
    EXPECT_EQ(mv->chat_btn()->badge(), 1);
    EXPECT_EQ(app->msg_state().msg_log["LT바람"].size(), 1);
    EXPECT_TRUE(app->msg_state().status_online.contains("LT바람"));
    EXPECT_EQ(toast_keys(), QStringList{"LT바람"});
    // Without a window nothing was read, so no "read" goes to the hub. That changes once the toast
    // opens the conversation below.
    EXPECT_EQ(take(), "");
    QWidget* toast = app->toasts().items()[0].win;
    // The press alone opens the conversation; no release follows. It is sent straight to the toast
    // because no real pointer is involved.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), toast->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(toast, &press);
    ASSERT_TRUE(msg_win("LT바람"));
    EXPECT_EQ(unread("LT바람"), 0);
    EXPECT_EQ(mv->chat_btn()->badge(), 0);
    EXPECT_EQ(take(), R"({"do":"read","key":"LT바람"})");
    EXPECT_EQ(msg_win("LT바람")->body()->count(), 1);  // the log replayed

    // With the window open: not unread, acknowledged at once, flashed while unfocused.
    fake->flashed.clear();
    ev(msg("LT바람", "또"));
    EXPECT_EQ(unread("LT바람"), 0);
    EXPECT_EQ(take(), R"({"do":"read","key":"LT바람"})");
    EXPECT_EQ(fake->flashed.size(), 1);
    EXPECT_EQ(msg_win("LT바람")->body()->count(), 2);
    // The log keeps each line whether or not a window was open, which is what lets a window opened
    // later replay them.
    EXPECT_EQ(app->msg_state().msg_log["LT바람"].size(), 2);
    EXPECT_TRUE(toast_keys().isEmpty());
}

TEST_F(Msgs, ReadsAndSequence) {
    ev(msg("LT바람", "1"));
    ev(msg("WF달빛", "2"));
    // Both messages have the same time, so only seq can tell which conversation is the newer one.
    EXPECT_GT(inum(app->msg_state().chats["WF달빛"], "seq"), inum(app->msg_state().chats["LT바람"], "seq"));
    // A read on another device clears the count and toasts and sends nothing back.
    ev({{"ev", "read"}, {"key", "LT바람"}});
    EXPECT_EQ(unread("LT바람"), 0);
    // Only the toast of the conversation that was read goes away.
    EXPECT_EQ(toast_keys(), QStringList{"WF달빛"});
    EXPECT_EQ(take(), "");
    // Opening with nothing unread still tells the service.
    open_msg(*app, "LT바람");
    EXPECT_EQ(take(), R"({"do":"read","key":"LT바람"})");
    // The user's own nicknames open nothing.
    app->me.nick = "LT하늘";
    // The current nickname and the main one differ here, and each of them must be recognised as
    // the user. The count stays at 1, the window of LT바람 opened above.
    app->me.main = "WF하늘";
    open_msg(*app, "WF하늘");
    open_msg(*app, "LT하늘");
    EXPECT_EQ(app->msg_state().msg_windows.size(), 1);
    EXPECT_EQ(take(), "");
}

TEST_F(Msgs, ListRowsAndBadges) {
    for (int i = 0; i < 150; ++i) ev(msg("LT바람", "줄"));
    // The user's own line, confirmed by the hub, creates the conversation but is not unread. Its
    // line break becomes a space in the preview, after "나: ".
    ev({{"ev", "msg_ok"}, {"to", "WF달빛"}, {"text", "내가 보낸\n두 줄"}, {"at", "2026-12-15T09:10:00Z"}});
    EXPECT_EQ(unread("WF달빛"), 0);
    EXPECT_EQ(mv->chat_btn()->badge(), 150);
    app->msg_state().status_online = {"WF달빛"};
    app->show_page("chats");
    // Showing the page asks for the status of the people in the list. The request has LT바람 first
    // although the page puts WF달빛 on top.
    EXPECT_EQ(take(), R"({"do":"status","nicks":["LT바람","WF달빛"]})");
    const auto rows = mv->page()->findChildren<QWidget*>("chat_row");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->property("key").toString(), "WF달빛");  // newest first
    EXPECT_EQ(rows[0]->property("title").toString(), "달빛");
    EXPECT_EQ(rows[0]->property("preview").toString(), "나: 내가 보낸 두 줄");
    EXPECT_EQ(rows[0]->property("badge").toString(), "");
    // The row draws 99; the button holds the true total.
    EXPECT_EQ(rows[1]->property("badge").toString(), "99");
    // The badge is painted at the row's right, under the time; a row read has none there.
    const QImage unread_row = rows[1]->grab().toImage(), read_row = rows[0]->grab().toImage();
    // The same point is read in both pictures, which only makes sense when the rows are equally
    // wide.
    ASSERT_EQ(read_row.width(), unread_row.width());
    // 41 pixels from the right edge, beside the digits, so that the pixel read is the badge's fill
    // and not part of a number.
    const QPoint left_of_digits(unread_row.width() - 24 - 10 - 7, 40);
    EXPECT_EQ(unread_row.pixelColor(left_of_digits), QColor(BADGE));
    EXPECT_NE(read_row.pixelColor(left_of_digits), QColor(BADGE));
    // The pointer lights the whole row.
    QEvent enter(QEvent::Enter);
    // The event is delivered by hand, since no pointer moves over the widget in a test.
    QCoreApplication::sendEvent(rows[0], &enter);
    EXPECT_EQ(rows[0]->palette().color(QPalette::Window), QColor(HOV));

    // Status replaces both sets and redraws without asking.
    ev({{"ev", "status"}, {"online", QJsonArray{"LT바람"}}, {"mobile", "x"}});
    EXPECT_EQ(app->msg_state().status_online, QSet<QString>{"LT바람"});
    // A value that is not an array, here the string "x", leaves the set empty.
    EXPECT_TRUE(app->msg_state().status_mobile.isEmpty());
    EXPECT_EQ(take(), "");
    // A click on the redrawn row opens its conversation.
    QWidget* row = mv->page()->findChild<QWidget*>("chat_row");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_TRUE(msg_win("WF달빛"));
}

TEST_F(Msgs, SendingAndRefusals) {
    open_msg(*app, "WF달빛");
    MessageWindow* w = msg_win("WF달빛");
    ASSERT_TRUE(w);
    sent.clear();
    // 501 syllables with spaces around them. The spaces go first, then the text is cut to 500 code
    // points; counting the other way round would lose syllables to the spaces.
    w->input()->setText("  " + QString(501, QChar(0xAC00)) + "  ");
    w->send();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(code_points(sent[0].value("text").toString()), 500);
    // The field is emptied once the request was accepted. The refused send further down keeps the
    // text, so the user can try again.
    EXPECT_TRUE(w->input()->text().isEmpty());
    EXPECT_EQ(w->body()->count(), 0);  // drawn when it comes back
    // 보내기 clicked while a syllable is being composed sends it too.
    w->input()->setText("고마");
    // Leaves "워" as an unfinished composition behind "고마". The click has to commit it before the
    // text is read, or only "고마" would go out.
    test::send_preedit(w->input(), "워");
    Btn* go = nullptr;
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == "보내기") go = b;
    ASSERT_TRUE(go);
    QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].value("text").toString(), "고마워");
    link_up = false;
    w->input()->setText("다시");
    w->send();
    EXPECT_EQ(w->input()->text(), "다시");
    // The body was still empty, as sent lines wait for the hub's echo, so this notice is row 0 and
    // the hub's refusal below becomes row 1.
    EXPECT_EQ(row_text(w->body()->row(0)), "연결이 끊겨 보내지 못했습니다.");
    ev({{"ev", "msg_fail"}, {"to", "WF달빛"}, {"why", "offline"}});
    EXPECT_EQ(row_text(w->body()->row(1)), "상대가 접속해 있지 않아 보내지 못했습니다. 쪽지를 보내 보세요.");
    EXPECT_TRUE(app->msg_state().msg_log["WF달빛"].isEmpty());  // system lines are not logged

    // Without a window the refusal is a red notice.
    ev({{"ev", "msg_fail"}, {"to", "MD새벽"}, {"why", "zzz"}});
    // The reason "zzz" is not a known one and falls back to the general sentence.
    EXPECT_EQ(mv->notice_text(), "보내지 못했습니다.");
    EXPECT_FALSE(mv->notice_ok());
    // Events naming nobody are dropped.
    const int seq = app->msg_state().chat_seq;
    ev({{"ev", "msg"}, {"text", "누구"}});
    ev({{"ev", "msg_ok"}, {"text", "누구"}});
    ev({{"ev", "room_msg"}, {"from", "LT바람"}, {"text", "x"}});
    ev({{"ev", "room"}, {"members", QJsonArray{"LT하늘"}}});
    EXPECT_EQ(app->msg_state().chat_seq, seq);
    EXPECT_FALSE(app->msg_state().chats.contains(""));
    EXPECT_FALSE(app->msg_state().msg_log.contains(""));
    EXPECT_TRUE(app->room_state().rooms.isEmpty());
}

// ---- rooms

TEST_F(Msgs, RoomTitles) {
    struct Row {
        QStringList members;
        const char* title;
    };
    // The user, LT하늘, is left out of the title. At most three names are shown and the rest are
    // counted: six members are five others, three named and "외 2명".
    const Row rows[] = {
        {{"LT하늘"}, "대화방 (나 혼자)"},
        {{"LT하늘", "LT바람", "WF달빛", "MD새벽"}, "LT바람, WF달빛, MD새벽"},
        {{"LT하늘", "LT바람", "WF달빛", "MD새벽", "HP노을", "TW별빛"}, "LT바람, WF달빛, MD새벽 외 2명"},
    };
    for (const Row& r : rows) EXPECT_EQ(room_title(*app, "r", r.members), QString(r.title));
}

TEST_F(Msgs, RoomNoticeLines) {
    app->me.main = "WF하늘";  // the user is on an alternate
    // Each row gives one event and the lines it must produce; is_new separates a room the user has
    // just come into from a change in a known one. name only labels a failure.
    struct Row {
        const char* name;
        QJsonObject ev;
        bool is_new;
        QStringList lines;
    };
    const QStringList all{"LT하늘", "LT바람", "WF달빛"};
    // The first two rows differ in who joined besides the user. The inviter gets the first line,
    // and the others get a second one only if there are any. The last two differ in why, which
    // adds the note about the lost connection.
    const Row rows[] = {
        {"invited alone", room("1", all, "LT바람", {"LT하늘"}), true, {"LT바람님이 대화에 초대했습니다"}},
        {"invited with others",
         room("1", all, "LT바람", {"LT하늘", "WF달빛"}),
         true,
         {"LT바람님이 대화에 초대했습니다", "WF달빛님이 함께 들어왔습니다"}},
        {"made by me",
         room("1", all, "LT하늘", {"LT바람", "WF달빛"}),
         true,
         {"LT바람, WF달빛님과 대화를 시작했습니다"}},
        {"others joined",
         room("1", all, "LT바람", {"WF달빛"}),
         false,
         {"WF달빛님이 들어왔습니다 (LT바람님이 초대)"}},
        {"left", room("1", all, "", {}, "MD새벽"), false, {"MD새벽님이 나갔습니다"}},
        {"dropped", room("1", all, "", {}, "MD새벽", "drop"), false, {"MD새벽님이 나갔습니다 (접속 끊김)"}},
    };
    for (const Row& r : rows) EXPECT_EQ(room_lines(*app, r.ev, r.is_new), r.lines) << r.name;
}

TEST_F(Msgs, NewRooms) {
    // The user's own room opens at once with nothing unread.
    ev(room("1", {"LT하늘", "LT바람"}, "LT하늘", {"LT바람"}));
    ASSERT_TRUE(room_win("1"));
    // The window opens with the room, so the opening line counts as read at once and the hub is
    // told under the key "#1".
    EXPECT_EQ(unread("#1"), 0);
    EXPECT_EQ(row_text(room_win("1")->body()->row(0)), "LT바람님과 대화를 시작했습니다");
    EXPECT_EQ(take(), R"({"do":"read","key":"#1"})");
    // Another's room without a window: a toast and one unread line.
    ev(room("2", {"LT하늘", "LT바람", "WF달빛"}, "LT바람", {"LT하늘", "WF달빛"}));
    EXPECT_FALSE(room_win("2"));
    EXPECT_EQ(unread("#2"), 1);
    EXPECT_EQ(toast_keys(), QStringList{"#2"});
    // The invitation wrote two lines, the inviter's and that of WF달빛, but counted as one unread.
    // So the log length and the unread count of a room need not agree.
    EXPECT_EQ(app->room_state().room_log["2"].size(), 2);
    ev({{"ev", "room_msg"},
        {"rid", "2"},
        {"from", "WF달빛"},
        {"text", "반가워요"},
        {"at", "2026-12-15T09:00:00Z"}});
    EXPECT_EQ(unread("#2"), 2);
    EXPECT_EQ(str(app->msg_state().chats["#2"], "last"), "WF달빛: 반가워요");
    open_room(*app, "2");
    ASSERT_TRUE(room_win("2"));
    // The two lines of the invitation and the message, replayed from the log.
    EXPECT_EQ(room_win("2")->body()->count(), 3);
    EXPECT_EQ(room_win("2")->count_label()->text(), "나 포함 3명");
    EXPECT_TRUE(toast_keys().isEmpty());
    // An unknown room opens no window; the user gets a notice instead.
    open_room(*app, "nope");
    EXPECT_EQ(mv->notice_text(), "대화방이 없어졌습니다.");
}

TEST_F(Msgs, InvitationPicks) {
    // Both lists are in place before the window opens: one blocked person who must not be offered
    // and one friend who must.
    app->people_state().friends.blocked = {QJsonObject{{"nick", "MD먹구름"}}};
    app->people_state().friends.friends = {QJsonObject{{"nick", "HP노을"}}};
    open_invite(*app, "LT바람", false);
    auto* w = qobject_cast<InviteWindow*>(app->room_state().invite_win.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(take(), R"({"do":"who","q":"","srv":"","tag":"invite"})");
    QJsonArray people;
    for (const char* n : {"LT하늘", "LT바람", "MD먹구름", "HP노을"}) people.append(QJsonObject{{"nick", n}});
    for (int i = 0; i < 10; ++i) people.append(QJsonObject{{"nick", QStringLiteral("WF사람%1").arg(i)}});
    ev({{"ev", "who"}, {"tag", "invite"}, {"list", people}});
    ev({{"ev", "who"}, {"tag", ""}, {"list", QJsonArray{}}});  // the online list's: not this window's
    // Fourteen people arrive. The user, the partner LT바람 and the blocked MD먹구름 are left out, which
    // leaves eleven. The second answer with an empty tag and an empty list must not clear them.
    EXPECT_EQ(w->people().size(), 11);
    EXPECT_EQ(w->people().first(), "HP노을");
    EXPECT_FALSE(w->people().contains("LT바람"));
    EXPECT_FALSE(w->people().contains("MD먹구름"));
    // Ten are toggled but only nine are taken: with the partner, who is in the room anyway, that
    // is the ten nicknames checked in the request below. The last toggle has no effect.
    for (int i = 0; i < 10; ++i) w->toggle(QStringLiteral("WF사람%1").arg(i));
    EXPECT_EQ(w->picked().size(), 9);
    EXPECT_FALSE(w->picked().contains("WF사람9"));
    // Letting one go makes room, so the person refused before can now be picked.
    w->toggle("WF사람0");
    w->toggle("WF사람9");
    EXPECT_TRUE(w->picked().contains("WF사람9"));
    EXPECT_EQ(w->count_label()->text(), "9명 선택");
    // A new search that lists none of them keeps the picks.
    ev({{"ev", "who"}, {"tag", "invite"}, {"list", QJsonArray{}}});
    EXPECT_EQ(w->count_label()->text(), "9명 선택");
    sent.clear();
    QPointer<InviteWindow> wp(w);
    w->invite();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("do").toString(), "room_make");
    const QJsonArray nicks = sent[0].value("nicks").toArray();
    EXPECT_EQ(nicks.size(), 10);
    // The partner of the conversation leads the list, ahead of the picked people.
    EXPECT_EQ(nicks[0].toString(), "LT바람");
    EXPECT_FALSE(app->room_state().invite_win);

    // For a room: its members are never offered.
    app->room_state().rooms["5"] = QJsonObject{{"members", QJsonArray{"LT하늘", "WF달빛"}}};
    // With true the key is a room id, and the people left out are that room's members instead of a
    // single partner.
    open_invite(*app, "5", true);
    w = qobject_cast<InviteWindow*>(app->room_state().invite_win.data());
    ev({{"ev", "who"},
        {"tag", "invite"},
        {"list", QJsonArray{QJsonObject{{"nick", "WF달빛"}}, QJsonObject{{"nick", "LT바람"}}}}});
    EXPECT_EQ(w->people(), QStringList{"LT바람"});
    w->toggle("LT바람");
    // When the request cannot be sent the window stays, with its picks, and the notice appears in
    // the main view.
    link_up = false;
    w->invite();
    EXPECT_EQ(mv->notice_text(), "연결이 끊겨 있습니다.");
    EXPECT_TRUE(app->room_state().invite_win);
}

TEST_F(Msgs, LostRoomsAndLeaving) {
    ev(room("1", {"LT하늘", "LT바람"}, "LT하늘", {"LT바람"}));
    RoomWindow* w = room_win("1");
    ASSERT_TRUE(w);
    link_up = false;
    w->input()->setText("안녕");
    w->send();  // the failed line's notice is logged
    link_up = true;
    // A conversation with a person, added for contrast: losing the rooms must leave it in the
    // list.
    ev({{"ev", "msg"}, {"from", "LT바람"}, {"text", "x"}, {"at", "2026-12-15T09:00:00Z"}});
    lost_rooms(*app);
    // The window is not closed but disabled, so what was said can still be read.
    EXPECT_FALSE(w->alive());
    EXPECT_FALSE(w->input()->isEnabled());
    EXPECT_EQ(row_text(w->body()->row(w->body()->count() - 1)), "연결이 끊겨 대화방에서 나왔습니다");
    EXPECT_FALSE(app->msg_state().chats.contains("#1"));
    EXPECT_TRUE(app->msg_state().chats.contains("LT바람"));
    EXPECT_TRUE(app->room_state().rooms.isEmpty());
    sent.clear();
    QPointer<RoomWindow> wp(w);
    w->leave();  // a disabled room sends nothing and closes
    EXPECT_EQ(take(), "");
    // The window goes away later through the event loop, so the test waits for the QPointer to
    // become null.
    ASSERT_TRUE(test::wait_until([&] { return !wp; }));
    // Reopening the log: the failed line's notice is there, the disable notice is not.
    const QJsonArray log = app->room_state().room_log["1"];
    QStringList texts;
    for (const QJsonValue& v : log) texts << v.toObject().value("text").toString();
    EXPECT_TRUE(texts.contains("연결이 끊겨 보내지 못했습니다."));
    EXPECT_FALSE(texts.contains("연결이 끊겨 대화방에서 나왔습니다"));
}

TEST_F(Msgs, RoomResults) {
    // A success that still deserves a warning: some were invited, but the skipped ones are named
    // in a notice that is not an ok one.
    ev({{"ev", "done"}, {"what", "room_invite"}, {"ok", true}, {"why", "some_skipped"}, {"nick", "MD새벽"}});
    EXPECT_EQ(mv->notice_text(), "초대하지 못한 사람 : MD새벽");
    EXPECT_FALSE(mv->notice_ok());
    ev(room("3", {"LT하늘", "LT바람"}, "LT바람", {"LT하늘"}));
    EXPECT_EQ(mv->chat_btn()->badge(), 1);
    // Even a failed leave removes the room, together with its unread line, so the badge on the
    // button returns to 0.
    ev({{"ev", "done"}, {"what", "room_leave"}, {"ok", false}, {"rid", "3"}});
    EXPECT_FALSE(app->room_state().rooms.contains("3"));
    EXPECT_FALSE(app->msg_state().chats.contains("#3"));
    EXPECT_EQ(mv->chat_btn()->badge(), 0);
    ev({{"ev", "done"}, {"what", "room_make"}, {"ok", false}, {"why", "no_one"}});
    EXPECT_EQ(mv->notice_text(), "초대할 수 있는 사람이 없습니다.");
}

TEST_F(Msgs, AReplayedLogIsLaidOutOnce) {
    // The log is filled directly, not through events, so there are no unread counts or toasts and
    // the window meets all 1000 lines at once.
    for (int i = 0; i < 1000; ++i)
        app->msg_state().msg_log["LT바람"].append(
            QJsonObject{{"text", QStringLiteral("줄 %1").arg(i)}, {"mine", i % 2 == 0}});
    open_msg(*app, "LT바람");
    ChatView* body = msg_win("LT바람")->body();
    EXPECT_EQ(body->count(), 1000);
    flush();
    body->repaint();
    // layouts() counts the rows measured so far. Staying below 1000 shows that opening a long
    // conversation does not measure all of it.
    EXPECT_LT(body->layouts(), 1000);  // only what is in view
    EXPECT_TRUE(body->at_end());
    const int before = body->layouts();
    ev(msg("LT바람", "새 줄"));
    body->repaint();
    // The difference is taken from before, so the check does not depend on how many rows fit the
    // window.
    EXPECT_EQ(body->layouts(), before + 1);  // one arriving line lays out one row
    EXPECT_TRUE(body->at_end());
    // Rows count from 0, so index 1000 is the line that arrived after the thousand replayed ones.
    EXPECT_EQ(row_text(body->row(1000)), "새 줄");
}

// The user's own bubble is on the strong fill, the accent in the light themes: its text must stay
// readable there, as it is in the dark theme.
TEST(Bubbles, OwnTextReadsOnTheStrongFillInEveryTheme) {
    for (const char* theme : {"night", "light", "ivory", "sakura"}) {
        theme_set_current(theme);
        palette_init();
        for (const bool mine : {true, false}) {
            // The row is drawn without any window: layout() gives the height it needs at 400
            // pixels, and an image of just that size is painted.
            BubbleRow row("가나다라마바사 아자차카 HIJ", mine, {}, {}, 230, 4);
            const int w = 400, h = row.layout(w);
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(QColor(MAIN_BG));
            QPainter p(&img);
            row.paint(p, w);
            // Painting has to end before the pixels are read back.
            p.end();
            // The bubble is where its fill shows; the text lies inside, clear of the rounded corners.
            const QColor fill(mine ? BTN_ON : BTN);
            QRect bubble;
            // Joins every pixel of exactly the fill colour into one rectangle. This finds the
            // bubble wherever the row places it, on either side.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (img.pixelColor(x, y) == fill) bubble |= QRect(x, y, 1, 1);
            ASSERT_FALSE(bubble.isEmpty()) << theme;
            EXPECT_GE(best_contrast(img, bubble.adjusted(8, 4, -8, -4), fill), 4.0)
                << theme << (mine ? " own" : " partner");
        }
    }
    // The theme is global; the tests that follow expect the dark one again.
    theme_set_current("night");
    palette_init();
}

// A picked person's box is ticked in a colour that reads on the strong fill in every theme.
TEST_F(Msgs, InviteTicksReadOnTheStrongFillInEveryTheme) {
    for (const char* theme : {"night", "light", "ivory", "sakura"}) {
        theme_set_current(theme);
        palette_init();
        // A new window for each theme, so that its colours are taken from the palette just set.
        open_invite(*app, "LT바람", false);
        auto* w = qobject_cast<InviteWindow*>(app->room_state().invite_win.data());
        ASSERT_TRUE(w);
        ev({{"ev", "who"}, {"tag", "invite"}, {"list", QJsonArray{QJsonObject{{"nick", "WF달빛"}}}}});
        w->toggle("WF달빛");
        QWidget* box = w->findChild<QWidget*>("check_on");
        ASSERT_TRUE(box) << theme;
        // Only the inner square from 3 to 12 in both directions is measured; the outline around it
        // could otherwise supply the contrast in place of the tick.
        const QImage img = box->grab().toImage();
        // Inside the outline.
        EXPECT_GE(best_contrast(img, QRect(3, 3, 10, 10), QColor(BTN_ON)), 4.0) << theme;
        // Closes the window and gives it a moment to go before the theme changes and the next one
        // opens.
        w->close();
        test::spin(5);
    }
    theme_set_current("night");
    palette_init();
}

// Pictures: DORZAN_SHOT_DIR=/tmp/x ./test_msgs --gtest_filter=*Shots*
TEST_F(Msgs, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    for (const QString& theme : test::shot_themes()) {
        // The whole fixture is rebuilt around the theme change, so that the main view is created
        // in the new colours and no messages carry over from the previous round.
        TearDown();
        theme_set_current(theme);
        palette_init();
        SetUp();
        set_anim_instant(false);
        auto save = [&](QWidget* w, const QString& name) {
            // Waits for running animations and pending paint before taking the picture. Animations
            // are switched on again after each SetUp.
            test::spin(300);
            w->grab().save(dir + "/msgs_" + name + "_" + theme + ".png");
        };
        app->msg_state().status_online = {"LT바람", "WF달빛"};
        app->msg_state().status_mobile = {"WF달빛"};
        const char* lines[] = {"안녕하세요!", "오늘 저녁 보스 같이 가실래요? 9시쯤 생각하고 있어요", "좋아요",
                               "파티 자리 두 개 남았어요. 길드원 한 분 더 부를게요", "ㅋㅋ 알겠어요"};
        // Odd turns are the user's own lines and even ones the partner's, at 09:10 to 09:21. The
        // five texts repeat.
        for (int i = 0; i < 12; ++i)
            ev({{"ev", i % 2 ? "msg_ok" : "msg"},
                {i % 2 ? "to" : "from", "LT바람"},
                {"text", lines[i % 5]},
                {"at", QStringLiteral("2026-12-15T09:%1:00Z").arg(10 + i)}});
        ev(msg("WF달빛", "접속했어요"));
        for (int i = 0; i < 3; ++i) ev(msg("MD새벽", "부재중 메시지"));
        ev(room("8", {"LT하늘", "LT바람", "WF달빛", "MD새벽", "HP노을", "TW별빛", "LT구름", "WF이슬"},
                "LT바람", {"LT하늘", "WF달빛", "MD새벽", "HP노을", "TW별빛", "LT구름", "WF이슬"}));
        app->show_page("chats");
        save(app->root, "chats");

        open_msg(*app, "LT바람");
        MessageWindow* mw = msg_win("LT바람");
        // Puts the refusal line into the window directly, without a failed send.
        mw->system("상대가 접속해 있지 않아 보내지 못했습니다. 쪽지를 보내 보세요.");
        save(mw, "message");

        open_room(*app, "8");
        RoomWindow* rw = room_win("8");
        ev({{"ev", "room_msg"},
            {"rid", "8"},
            {"from", "WF달빛"},
            {"text", "다들 반가워요"},
            {"at", "2026-12-15T09:30:00Z"}});
        ev({{"ev", "room_msg"},
            {"rid", "8"},
            {"from", "LT하늘"},
            {"text", "저도요!"},
            {"at", "2026-12-15T09:31:00Z"}});
        // WF이슬 drops out, so the members list has seven names where the room began with eight.
        ev(room("8", {"LT하늘", "LT바람", "WF달빛", "MD새벽", "HP노을", "TW별빛", "LT구름"}, "", {}, "WF이슬",
                "drop"));
        save(rw, "room");

        open_invite(*app, "LT바람", false);
        auto* inv = qobject_cast<InviteWindow*>(app->room_state().invite_win.data());
        QJsonArray people;
        for (const char* n : {"WF달빛", "MD새벽", "HP노을", "TW별빛", "LT구름"})
            people.append(QJsonObject{{"nick", n}});
        app->people_state().friends.friends = {QJsonObject{{"nick", "WF달빛"}}};
        ev({{"ev", "who"}, {"tag", "invite"}, {"list", people}});
        inv->toggle("WF달빛");
        inv->toggle("HP노을");
        save(inv, "invite");
        inv->close();

        // Comes after the other room picture, because it disables the window rw still shows.
        lost_rooms(*app);
        save(rw, "room_disabled");

        for (const char* n : {"HP노을", "TW별빛", "LT구름"}) ev(msg(n, "토스트 알림 확인용 메시지입니다"));
        test::spin(300);
        // Room for three toasts below each other. Anything painted past that height would be cut
        // off.
        QImage all(Toasts::W, 3 * (Toasts::H + Toasts::GAP), QImage::Format_ARGB32);
        all.fill(Qt::black);
        QPainter p(&all);
        int y = 0;
        for (const auto& it : app->toasts().items()) {
            p.drawPixmap(0, y, it.win->grab());
            y += Toasts::H + Toasts::GAP;
        }
        p.end();
        all.save(dir + "/msgs_toasts_" + theme + ".png");
    }
    // The fixture is built once more in the dark theme, because the test framework still calls
    // TearDown after the test and needs a live app for it.
    TearDown();
    theme_set_current("night");
    palette_init();
    SetUp();
}
