// Discord: the guild page's Discord tab by state and role, the link question, rooms and the channel
// picker, the links handed to the platform, and the Discord events, on a recorded hub.
#include "community/discord.h"

#include <QCursor>
#include <QLabel>
#include <QTest>

#include "community/discord_state.h"
#include "community/guild_state.h"
#include "community/name_menu.h"
#include "community/profile_state.h"
#include "people_fixture.h"
#include "shell/floating_menus.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/widgets.h"
#include "widget_find.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// One voice room as the guild record holds it. The last argument lists the names of those inside,
// and leaving it out gives an empty room.
QJsonObject room(const char* id, const char* name, QJsonArray in = {}) {
    return {{"id", id}, {"name", name}, {"in", in}};
}

// Most tests write a guild record straight into the state, run the tab or a Discord action, and
// read what came of it: take() gives the requests sent, fake->links the links handed to the
// platform, and answer decides how a question is answered.
class Discord : public PeopleFixture {
  protected:
    // Replaces the whole record and the user's rank. No event is sent and nothing is redrawn, so
    // the caller has to build the tab or page afterwards. The two mates are what the "2명 중 1명"
    // text counts.
    void guild_with(const QJsonObject& dc, const QString& rank = "master") {
        app->guild_state().guild = QJsonObject{
            {"name", "달빛"},
            {"mates", QJsonArray{QJsonObject{{"nick", "LT하늘"}}, QJsonObject{{"nick", "LT바람"}}}},
            {"discord", dc}};
        app->guild_state().guild_rank = rank;
    }
    // Null when no menu is open and also when the open one is of another type, so a test can use
    // it to check that no menu came up.
    NameMenu* menu() { return qobject_cast<NameMenu*>(app->shell_state().menu.data()); }
};

}  // namespace

// Runs the tab through its states for both roles. The texts in "has" must be among those shown,
// while "buttons" is the full list in order, so an extra button fails as well as a missing one.
TEST_F(Discord, TabByStateAndRole) {
    // The numbers in the expected texts come from here: one room gives "1 / 3", its empty list
    // gives "비어 있음", and linked 1 against two mates gives "2명 중 1명".
    const QJsonObject dz{{"mode", "dz"},
                         {"text", "길드-채팅"},
                         {"text_id", "22"},
                         {"guild", "11"},
                         {"voices", QJsonArray{room("31", "수다방")}},
                         {"me_linked", true},
                         {"linked", 1}};
    const QJsonObject own{
        {"mode", "own"}, {"own", "별빛서버"}, {"text", "일반"}, {"text_id", "22"}, {"guild", "11"}};
    struct Case {
        const char* name;
        QJsonObject dc;
        const char* rank;
        QStringList has;      // texts that show
        QStringList buttons;  // the tab's buttons
    };
    // The record's mode and its fields pick the state, and the rank picks the buttons. Mode "own"
    // without a text channel means the bot is in but no channel is chosen. The same dz record
    // offers a master six buttons and a mate two.
    const Case cases[] = {
        {"preparing dz",
         {{"ready", false}, {"mode", "dz"}},
         "master",
         {"디스코드 연결을 준비하는 중이에요"},
         {}},
        {"preparing none", {{"ready", false}}, "mate", {"잠시 뒤 다시 열어 주세요"}, {}},
        {"bot in, master",
         {{"mode", "own"}, {"own", ""}},
         "master",
         {"우리 길드 서버에 봇이 들어왔어요"},
         {"채널 고르기", "연결 끊기"}},
        {"bot in, member",
         {{"mode", "own"}, {"own", "별빛"}},
         "mate",
         {"길드장이 채널을 고르면 이어져요"},
         {}},
        {"none, member", {}, "mate", {"길드 디스코드가 아직 연결되지 않았어요"}, {}},
        {"none, master",
         {},
         "master",
         {"길드 하나에 한 가지만 · 나중에 바꿀 수 있어요"},
         {"길드 채널 만들기", "봇 초대하기"}},
        {"dz, master",
         dz,
         "master",
         {"# 길드-채팅", "  1 / 3", "  비어 있음", "  2명 중 1명 (디스코드를 연결한 길드원)"},
         {"디스코드에서 열기", "+ 음성 방 만들기", "들어가기", "지우기", "이름", "채널 지우기"}},
        {"dz, member", dz, "mate", {"  도르잔 디스코드 › 길드 채팅"}, {"디스코드에서 열기", "들어가기"}},
        {"own, master",
         own,
         "master",
         {"  별빛서버 서버"},
         {"채널 바꾸기", "디스코드에서 열기", "+ 보일 음성 방 고르기", "연결 끊기 (봇 내보내기)"}},
    };
    for (const Case& c : cases) {
        guild_with(c.dc, c.rank);
        // A fresh parent for each case, so texts and buttons of the case before cannot satisfy
        // this one.
        QWidget tab;
        guild_discord_tab(*app, &tab);
        for (const QString& t : c.has)
            EXPECT_TRUE(texts_of(&tab).contains(t)) << c.name << " " << t.toStdString();
        QStringList bs = buttons_of(&tab);
        EXPECT_EQ(bs, c.buttons) << c.name;
        if (QString(c.name).startsWith("preparing"))
            EXPECT_EQ(tab.findChildren<QWidget*>("gdc_card").size(), 1);
    }
}

// A user whose account is not linked is asked to link before a room or channel opens. Once linked,
// the same actions go straight to the platform with ids from the guild record.
TEST_F(Discord, LinkFirstThenRooms) {
    guild_with(
        {{"mode", "dz"}, {"text_id", "22"}, {"guild", "11"}, {"voices", QJsonArray{room("31", "하나")}}});
    QWidget tab;
    guild_discord_tab(*app, &tab);
    // Both buttons ask, and with no as the answer neither a link nor a request may follow.
    answer = false;
    click(button(&tab, "디스코드 연결하고 들어가기"));
    click(button(&tab, "들어가기"));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(fake->links.isEmpty());
    EXPECT_EQ(take(), "");
    answer = true;
    // A yes sends the link request only. The channel itself is not opened, as the account is still
    // unlinked.
    gdc_open(*app);
    EXPECT_EQ(take(), R"({"do":"discord_link"})");
    EXPECT_TRUE(fake->links.isEmpty());

    guild_with({{"mode", "dz"},
                {"me_linked", true},
                {"text_id", "22"},
                {"guild", "11"},
                {"voices", QJsonArray{room("31", "하나", {"LT바람"})}}});
    // There is one room, so nothing has to be chosen and the link goes straight to it, with the
    // guild id and then the room id: 11/31.
    gdc_voice(*app);
    ASSERT_EQ(fake->links.size(), 1);
    EXPECT_TRUE(fake->links[0].contains("11/31"));
    guild_with({{"mode", "dz"},
                {"me_linked", true},
                {"guild", "11"},
                {"voices", QJsonArray{room("31", "하나", {"LT바람", "WF달빛"}), room("32", "둘")}}});
    // With two rooms a menu opens instead, each row with its head count. Passing a room id, as
    // below, opens that room directly.
    gdc_voice(*app);
    ASSERT_TRUE(menu());
    EXPECT_TRUE(texts_of(menu()).contains("  🔊 하나 · 2명"));
    gdc_voice(*app, "32");
    EXPECT_TRUE(fake->links.last().contains("11/32"));

    // A server id that is not all digits opens nothing.
    fake->links.clear();
    guild_with({{"mode", "dz"}, {"me_linked", true}, {"text_id", "22"}, {"guild", "11/../x"}});
    gdc_open(*app);
    EXPECT_TRUE(fake->links.isEmpty());
    EXPECT_EQ(red_notice(), "하지 못했어요.");

    // Ids travel as text; one sent as a number past 2^53 may have lost digits and is refused.
    struct Id {
        QJsonValue id;
        QString text;
    } ids[] = {{"1234567890123456789", "1234567890123456789"},
               {9007199254740991.0, "9007199254740991"},
               {9007199254740992.0, ""},
               {1234567890123456789.0, ""},
               {-3.0, ""},
               {1.5, ""}};
    // 9007199254740991 is 2^53 - 1 and passes. 2^53 itself is refused, because 9007199254740993
    // would round to the same double. The long number already arrives as 1234567890123456768,
    // while as text it passes unchanged. Negative and broken numbers give empty text.
    for (const Id& i : ids) EXPECT_EQ(discord_id_text(i.id), i.text) << i.id.toDouble();
    fake->links.clear();
    // The same refusal seen from the action: no link is opened, and the reason goes to the
    // diagnostic text.
    guild_with({{"mode", "dz"}, {"me_linked", true}, {"text_id", 1234567890123456789.0}, {"guild", "11"}});
    gdc_open(*app);
    EXPECT_TRUE(fake->links.isEmpty());
    EXPECT_TRUE(diag_text().contains("디스코드 번호를 쓰지 않았습니다"));

    // Three rooms are the limit. The add button is missing even though guild_with() makes the user
    // master by default.
    guild_with({{"mode", "dz"},
                {"guild", "11"},
                {"voices", QJsonArray{room("1", "a"), room("2", "b"), room("3", "c")}}});
    QWidget full;
    guild_discord_tab(*app, &full);
    EXPECT_FALSE(full.findChild<Btn*>("gdc_add"));
    EXPECT_EQ(full.findChild<QLabel*>("gdc_rooms")->text(), "  3 / 3");
}

// The hub answers with lists of channels and the picker shows them as a menu. Without "for" the
// text channels are offered; with "voice" the voice channels are, less those the guild already
// shows. When nothing is left a notice takes the menu's place.
TEST_F(Discord, ChannelPicker) {
    guild_with({{"mode", "own"}, {"own", "별빛"}, {"voices", QJsonArray{room("v1", "a")}}});
    QJsonArray thirty;
    for (int i = 0; i < 30; ++i)
        thirty.append(QJsonObject{{"id", QString::number(i)}, {"name", QString("c%1").arg(i)}});
    ev({{"ev", "gdc_chans"}, {"text", thirty}});
    ASSERT_TRUE(menu());
    // Thirty channels came in and 25 rows are made, so a long list is cut.
    EXPECT_EQ(menu()->findChildren<QLabel*>("menu_row").size(), 25);
    EXPECT_TRUE(texts_of(menu()).contains("  # c0"));
    // The open menu is closed here, so that the next check for no menu speaks of the next event
    // alone.
    close_floating(*app);
    // The only voice channel, v1, is already in the guild record. The thirty text channels in the
    // same event do not count, since the question was about voice.
    ev({{"ev", "gdc_chans"}, {"for", "voice"}, {"voice", QJsonArray{room("v1", "a")}}, {"text", thirty}});
    EXPECT_FALSE(menu());
    EXPECT_EQ(red_notice(), "고를 수 있는 음성 채널이 없어요.");
    ev({{"ev", "gdc_chans"}, {"for", "voice"}, {"voice", QJsonArray{room("v1", "a"), room("v2", "b")}}});
    ASSERT_TRUE(menu());
    EXPECT_EQ(texts_of(menu()).filter("🔊").size(), 1);
    // Drops what was sent so far, so the next take() holds just the click's request. A row for v1
    // would show up there as well.
    take();
    for (QLabel* l : menu()->findChildren<QLabel*>("menu_row")) click(l);
    EXPECT_EQ(take(), R"({"do":"guild_dc_voice_add","id":"v2"})");
    // A value that is no list is treated as an empty one and ends in the notice.
    ev({{"ev", "gdc_chans"}, {"text", "bad"}});
    EXPECT_EQ(red_notice(), "고를 수 있는 글 채널이 없어요.");
}

// Covers which addresses from the hub are opened, then how link events reach the home page, and
// last the jump to the Discord tab.
TEST_F(Discord, EventsAndConsentLinks) {
    struct Case {
        const char* url;
        bool opens;
    };
    // Of the three schemes only https reaches the platform. For file and discord nothing is opened
    // and the notice reports failure, whatever "why" says.
    for (const Case c : {Case{"https://127.0.0.1/consent", true}, Case{"file:///etc/passwd", false},
                         Case{"discord://-/channels/1/2", false}}) {
        fake->links.clear();
        ev({{"ev", "discord_url"}, {"url", c.url}, {"why", "own"}});
        EXPECT_EQ(fake->links.size(), c.opens ? 1 : 0) << c.url;
        EXPECT_EQ(mv->notice_text(), c.opens ? "브라우저에서 우리 길드 서버를 고르고 [승인] 을 눌러 주세요."
                                             : "하지 못했습니다.");
    }
    ev({{"ev", "discord_fail"}, {"why", "gone"}});
    EXPECT_EQ(red_notice(), "없어진 파티입니다.");

    // Home rebuilt when shown and not edited.
    ASSERT_EQ(app->shell_state().page, "home");
    // The marker is a property on the page widget. A rebuilt page is a new widget without it, so
    // its absence proves a rebuild and its presence proves there was none.
    mv->page()->setProperty("before", true);
    ev({{"ev", "discord"}, {"linked", true}, {"name", "haneul"}, {"just", true}});
    EXPECT_FALSE(mv->page()->property("before").isValid());
    EXPECT_EQ(mv->notice_text(), "디스코드 haneul 계정이 연결되었습니다.");
    EXPECT_TRUE(truthy(*app->discord_state().discord, "linked"));
    // While home is being edited the event must leave the page standing, or the edit in progress
    // would be lost.
    app->profile_state().home_edit = true;
    mv->page()->setProperty("before", true);
    ev({{"ev", "discord"}, {"linked", false}});
    EXPECT_TRUE(mv->page()->property("before").isValid());

    app->show_page("friends");
    flush();
    // Arrives while another page is open: it has to switch to the guild page and also select the
    // Discord tab there.
    ev({{"ev", "gdc_own_ready"}});
    EXPECT_EQ(app->shell_state().page, "guild");
    EXPECT_EQ(app->guild_state().guild_tab, "discord");
    EXPECT_FALSE(app->profile_state().home_edit);
}

// DORZAN_SHOT_DIR=/tmp/x ./test_discord --gtest_filter=*Shots* saves the tab in each state, the
// room menu and the home card linked and not.
TEST_F(Discord, Shots) {
    // With no directory set nothing is saved, but the pages are still built and shown, so the test
    // also runs as a plain check that each state can be drawn.
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    const QJsonObject dz{
        {"mode", "dz"},
        {"me_linked", true},
        {"text", "길드-채팅"},
        {"text_id", "22"},
        {"guild", "11"},
        {"linked", 5},
        {"today", 42},
        {"voices", QJsonArray{room("31", "수다방", {"LT바람", "WF달빛"}), room("32", "공대")}}};
    const QJsonObject own{{"mode", "own"},   {"own", "별빛서버"}, {"text", "일반"},
                          {"text_id", "22"}, {"guild", "11"},     {"voices", QJsonArray{room("31", "음성")}}};
    for (const QString theme : {"night", "light"}) {
        theme_set_current(theme);
        palette_init();
        // Taken down and set up by hand to rebuild the app under the new palette. The last SetUp
        // is matched by the TearDown the test framework calls itself.
        TearDown();
        SetUp();
        // The assertion returns from this lambda only, so a missing widget is reported and the
        // remaining pictures are still made. The short spin lets the shown widget settle before it
        // is grabbed.
        auto save = [&](QWidget* w, const QString& name) {
            ASSERT_TRUE(w);
            w->show();
            spin(120);
            if (!dir.isEmpty()) w->grab().save(dir + "/" + name + "_" + theme + ".png");
        };
        const std::pair<const char*, QJsonObject> states[] = {{"ready", {{"ready", false}}},
                                                              {"botin", {{"mode", "own"}}},
                                                              {"none", {}},
                                                              {"dz", dz},
                                                              {"own", own}};
        // On the guild page itself, as the tab is seen.
        app->root->resize(1000, 760);
        app->guild_state().guild_tab = "discord";
        for (const auto& [name, dc] : states)
            for (const char* rank : {"master", "mate"}) {
                // This replaces the whole record, so "ok" and "rank" have to be added after it in
                // each round.
                guild_with(dc, rank);
                (*app->guild_state().guild)["ok"] = true;
                (*app->guild_state().guild)["rank"] = rank;
                app->show_page("guild", true);
                flush();
                save(app->root, QString("gdc_%1_%2").arg(name, rank));
            }
        // The loop ended on another state and rank; the room menu needs the linked record with two
        // rooms.
        guild_with(dz);
        QCursor::setPos(400, 300);
        gdc_voice(*app);
        save(menu(), "gdc_rooms_menu");
        close_floating(*app);
        app->root->resize(1000, 760);
        for (const bool linked : {false, true}) {
            ev({{"ev", "discord"}, {"linked", linked}, {"name", "haneul"}, {"ready", true}});
            save(app->root, linked ? "home_discord_linked" : "home_discord_unlinked");
        }
    }
    // Restores the night theme for the tests that follow in the same process.
    theme_set_current("night");
    palette_init();
}
