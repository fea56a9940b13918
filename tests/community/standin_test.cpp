// The hub with its main window against the stand-in and its demo answers: friends and rooms
// through the real link.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include "community/bubble_rows.h"
#include "community/chat_state.h"
#include "community/friends.h"
#include "community/invite_window.h"
#include "community/message_window.h"
#include "community/msg_state.h"
#include "community/people_state.h"
#include "community/profile_form.h"
#include "community/profile_state.h"
#include "community/room_state.h"
#include "community/room_window.h"
#include "market/horn_state.h"
#include "shell/home_page.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/shell_state.h"
#include "standin_fixture.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::peer;

using StandIn = test::StandInFixture;

TEST_F(StandIn, AcceptingARequestShowsTheNewFriend) {
    app->show_page("friends");
    ASSERT_TRUE(test::wait_until([&] { return app->people_state().friends.incoming.size() == 2; }, 10000));
    // Taken after the page has its list, so the check further down counts a request that came
    // after the accept, not the one the page's opening sent.
    const int asked = frames_of("friends");
    // The nick carries a two-letter prefix which the notice leaves out: "HP노을" is announced as
    // "노을".
    act(*app, "friend_accept", "HP노을");
    ASSERT_TRUE(test::wait_until([&] { return notices.contains("노을님과 친구가 되었습니다."); }, 10000))
        << notices.join(" / ").toStdString();
    // The notice does not prove that the friend list has been renewed, so the names get a wait of
    // their own before the page's rows are read.
    ASSERT_TRUE(test::wait_until([&] { return friend_names(*app).contains("HP노을"); }, 10000));
    EXPECT_GT(frames_of("friends"), asked);
    QStringList shown;
    for (QWidget* r : mv->page()->findChildren<QWidget*>("person_row"))
        shown << r->property("nick").toString();
    EXPECT_TRUE(shown.contains("HP노을"));
    // Two requests were waiting at the start and one was accepted, which leaves 2 - 1 = 1 in the
    // tab's caption.
    EXPECT_EQ(mv->page()->findChild<Btn*>("tab_incoming")->text(), "받은 신청 1");
}

TEST_F(StandIn, ARoomFromAMessageWindowEndsWithTheConnection) {
    open_msg(*app, "LT바람");
    // value() gives an empty entry for an unknown nick and the cast gives null for another window
    // type; the assertion stops the test before either is used.
    auto* mw = qobject_cast<MessageWindow*>(app->msg_state().msg_windows.value("LT바람").data());
    ASSERT_TRUE(mw);
    app->hooks.msg_invite(*app, "LT바람");  // the head's "상대 추가"
    auto* inv = qobject_cast<InviteWindow*>(app->room_state().invite_win.data());
    ASSERT_TRUE(inv);
    // The candidates arrive some time after the window opens, so the name must be listed before it
    // is toggled.
    ASSERT_TRUE(test::wait_until([&] { return inv->people().contains("WF달빛"); }, 10000));
    inv->toggle("WF달빛");
    inv->invite();
    ASSERT_TRUE(test::wait_until([&] { return !app->room_state().room_windows.isEmpty(); }, 10000));
    // firstKey() needs a map that is not empty, which the wait just before ensures. The id is kept
    // because the chat is looked up by it after the room has ended.
    const QString rid = app->room_state().room_windows.firstKey();
    auto* rw = qobject_cast<RoomWindow*>(app->room_state().room_windows.value(rid).data());
    ASSERT_TRUE(rw);
    rw->input()->setText("다들 안녕하세요");
    rw->send();
    // Both conditions count: the text alone would also match a row from somebody else. The body is
    // walked afresh at each try, since rows are added while the test waits.
    ASSERT_TRUE(test::wait_until(
        [&] {
            for (int i = 0; i < rw->body()->count(); ++i)
                if (row_text(rw->body()->row(i)) == "다들 안녕하세요" && row_mine(rw->body()->row(i)))
                    return true;
            return false;
        },
        10000));
    // The connection drops; the reconnection's greeting ends every room.
    peer.last()->drop();
    ASSERT_TRUE(test::wait_until([&] { return !rw->alive(); }, 15000));
    // A room's chat is kept in the same map as the chats with people, under "#" and the room id.
    EXPECT_FALSE(app->msg_state().chats.contains("#" + rid));
    EXPECT_TRUE(app->room_state().rooms.isEmpty());
}

TEST_F(StandIn, ProfileSaveAndMedalPickChangeTheHomeCard) {
    // Looks the card up again at each call, so no pointer is held over a rebuild of the page;
    // without a card the list is empty, which the waits read as "not yet".
    auto card_texts = [&] {
        QStringList out;
        if (QWidget* v = mv->page()->findChild<QWidget*>("profile_view"))
            for (QLabel* l : v->findChildren<QLabel*>()) out << l->text();
        return out;
    };
    ASSERT_TRUE(test::wait_until([&] { return !card_texts().isEmpty(); }, 10000));
    profile_edit_open(*app);
    ASSERT_TRUE(test::wait_until(
        [&] { return qobject_cast<ProfileForm*>(app->profile_state().home_form.data()); }, 5000));
    auto* form = qobject_cast<ProfileForm*>(app->profile_state().home_form.data());
    // The stored favourite under its old name shows under the present one.
    EXPECT_TRUE(form->btn("place", "하드모드 룬다 상급")->strong());
    form->word()->setFocus();
    form->word()->set_value("데모에서 고친 한마디");
    QTest::keyClick(form->word(), Qt::Key_End);
    form->save();
    ASSERT_TRUE(test::wait_until([&] { return card_texts().contains("데모에서 고친 한마디"); }, 10000));
    // The new text on the card and the end of editing are separate results of the save, so both
    // are checked.
    EXPECT_FALSE(app->profile_state().home_edit);

    // Searched anew at each call like the card's texts; a missing block gives an empty list
    // instead of a null access.
    auto rows = [&] {
        QWidget* block = mv->page()->findChild<QWidget*>("awards_block");
        return block ? block->findChildren<QWidget*>("award_row") : QList<QWidget*>{};
    };
    ASSERT_EQ(rows().size(), 3);
    // The third row must start without the mark, or finding it after the click would prove
    // nothing.
    ASSERT_FALSE(rows()[2]->findChild<QWidget*>("medal_on"));
    QWidget* make = rows()[2]->findChild<QWidget*>("medal_make");
    ASSERT_TRUE(make);
    QTest::mouseClick(make, Qt::LeftButton, {}, QPoint(4, 4));
    // The size is tested first so that index 2 is never read from a shorter list while the page is
    // being rebuilt.
    ASSERT_TRUE(test::wait_until(
        [&] { return rows().size() == 3 && rows()[2]->findChild<QWidget*>("medal_on"); }, 10000));
    EXPECT_EQ(mv->notice_text(), "대표 훈장을 바꿨어요.");
}

// A switch made on the megaphone page: the same account reconnects, and the old character's chat
// and page go.
TEST_F(StandIn, CharacterSwitchReconnectsTheSameAccountAndLeavesTheMegaphonePage) {
    // The demo's megaphone alert words arrive with the greeting and ask for their server's
    // megaphones themselves, before or after the page asks: every ask is for the character's server,
    // and the page sent its own.
    const int before = frames_of("horns");
    app->show_page("horn");
    EXPECT_TRUE(app->horn_state().horn_asked.contains("류트"));
    ASSERT_TRUE(test::wait_until([&] { return frames_of("horns") > before; }));
    for (const QJsonObject& f : peer.of_kind("horns")) EXPECT_EQ(f["srv"].toString(), "류트");
    // A planted line of the old character, recognised by its text after the switch.
    app->chat_state().chat_buf["전체"].append(
        QJsonObject{{"id", 1}, {"from", "LT바람"}, {"text", "옛 캐릭터의 줄"}});
    ctx.alts = QJsonArray{"WF하늘별", "MD구름"};
    app->send({{"do", "alt_use"}, {"nick", "WF하늘별"}});
    // The new nick alone is not enough, as the switch may still be under way; the test goes on
    // once its flag is cleared too.
    ASSERT_TRUE(test::wait_until(
        [&] { return app->me.nick == "WF하늘별" && !app->shell_state().char_switch; }, 15000));
    test::spin(200);  // the greeting's own requests come in

    EXPECT_TRUE(notices.contains("하늘별 캐릭터로 바꾸는 중…"));
    EXPECT_TRUE(notices.contains("하늘별 캐릭터로 바꿨습니다."));
    const QList<QJsonObject> hellos = peer.of_kind("hello");
    // Exactly two greetings, the first connection and one reconnection. A second reconnection
    // would fail here, and the size makes the indexes below valid.
    ASSERT_EQ(hellos.size(), 2);
    EXPECT_EQ(hellos[1]["lic"], hellos[0]["lic"]);
    EXPECT_EQ(hellos[1]["fp"], hellos[0]["fp"]);
    // Equality alone would also hold if both values were missing, so the key is compared with its
    // known value as well.
    EXPECT_EQ(hellos[1]["lic"].toString(), "K1");
    const auto key = read_account_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("code").toString(), "K1");
    // Only the planted line is barred. Lines that arrived for the new character may be there, and
    // a channel without a buffer gives an empty array and passes.
    for (const QJsonValue& v : app->chat_state().chat_buf.value("전체"))
        EXPECT_NE(v.toObject()["text"].toString(), "옛 캐릭터의 줄");
    EXPECT_EQ(app->shell_state().page, "home");
}
