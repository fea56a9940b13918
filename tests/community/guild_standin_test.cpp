// Public chat, guild chat, the guild's membership and its Discord block against the stand-in and
// its demo guild, through the real link.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "community/chat.h"
#include "community/chat_state.h"
#include "community/discord.h"
#include "community/gchat.h"
#include "community/gchat_state.h"
#include "community/guild.h"
#include "community/guild_state.h"
#include "platform/fake/fake_platform.h"
#include "shell/shell_state.h"
#include "standin_fixture.h"
#include "ui/chat_view.h"
#include "ui/json_util.h"
#include "ui/widgets.h"
#include "widget_find.h"

using namespace dorzan;
using test::wait_until;

namespace {

class GuildStandIn : public test::StandInFixture {
  protected:
    // The demo guild arrives over the link some time after start, so the tests wait for it here.
    // If it never comes, the fatal assertion in SetUp keeps the test body from running.
    void SetUp() override {
        StandInFixture::SetUp();
        ASSERT_TRUE(wait_until([&] { return app->guild_state().guild.has_value(); }, 15000));
    }
    // Reads the current state on every call, so it can be polled inside wait_until. Without a
    // guild it gives an empty array, so callers need no check of their own.
    QJsonArray mates() const {
        return app->guild_state().guild ? list(*app->guild_state().guild, "mates") : QJsonArray{};
    }
    bool has_mate(const QString& nick) const {
        for (const QJsonValue& m : mates())
            if (m["nick"].toString() == nick) return true;
        return false;
    }
    QJsonObject dc() const {
        return app->guild_state().guild ? obj(*app->guild_state().guild, "discord") : QJsonObject{};
    }
    // As a member it exists before SetUp runs and lasts through the test body, so links opened at
    // any point in between are caught.
    FakePlatformScope fake;  // links are recorded, never opened
};

}  // namespace

TEST_F(GuildStandIn, PublicChatEchoThenTooFastGivesTheTextBack) {
    app->show_page("chat");
    ASSERT_TRUE(wait_until([&] { return app->chat_state().chat_buf["전체"].size() > 100; }, 10000));
    ChatPanel* p = chat_panel(*app);
    ASSERT_TRUE(p);
    p->entry->set_value("데모에 인사합니다");
    send_chat(*app);
    // The sent text is held as pending until the server echoes it or refuses it; on a refusal this
    // is what can be given back to the user.
    EXPECT_EQ(app->chat_state().chat_pending, "데모에 인사합니다");
    // Checks both text and sender of the newest line, so the same words from someone else wouldn't
    // pass as the echo.
    auto drawn = [&](const QString& text) {
        const QJsonArray buf = app->chat_state().chat_buf["전체"];
        return !buf.isEmpty() && buf.last()["text"].toString() == text &&
               app->is_me(buf.last()["from"].toString());
    };
    ASSERT_TRUE(wait_until([&] { return drawn("데모에 인사합니다"); }, 10000));
    EXPECT_TRUE(app->chat_state().chat_pending.isEmpty());
    EXPECT_TRUE(chat_panel(*app)->list->at_end());

    // Two lines at once: the stand-in takes at most one line per 1.5 s, so the last is refused
    // and comes back into the empty input.
    for (const char* t : {"둘째 줄", "셋째 줄"}) {
        // The panel is looked up for every line instead of being kept from before the sends.
        chat_panel(*app)->entry->set_value(t);
        send_chat(*app);
    }
    ASSERT_TRUE(wait_until([&] { return chat_panel(*app)->entry->value() == "셋째 줄"; }, 10000))
        << notices.join(" / ").toStdString();
    EXPECT_TRUE(notices.contains("조금 천천히 보내 주세요 (1.5초에 한 줄)"));
    // Once the text is back in the input, nothing may stay pending.
    EXPECT_TRUE(app->chat_state().chat_pending.isEmpty());
}

TEST_F(GuildStandIn, GuildChatHistoryOlderPageAndEcho) {
    app->show_page("gchat");
    ASSERT_TRUE(wait_until([&] { return app->gchat_state().gchat_log.size() >= 60; }, 10000));
    EXPECT_TRUE(app->gchat_state().gchat_loaded);
    EXPECT_TRUE(app->gchat_state().gchat_more_flag);
    const qsizetype first = app->gchat_state().gchat_log.size();
    // The first page left the "more" flag set, so there is something older to ask for. The log
    // must grow, and the flag must drop when the start is reached.
    gchat_more_ask(*app);
    ASSERT_TRUE(wait_until([&] { return app->gchat_state().gchat_log.size() > first; }, 10000));
    EXPECT_FALSE(app->gchat_state().gchat_more_flag);  // the demo's whole log is held now
    // The highest id is found by scanning, without relying on the order of the log. The new line
    // must get exactly the next one, top + 1.
    qint64 top = 0;
    for (const QJsonValue& v : app->gchat_state().gchat_log) top = std::max(top, qint64(v["id"].toDouble()));

    GchatPanel* p = gchat_panel(*app);
    ASSERT_TRUE(p);
    const int rows = p->list->count();
    p->entry->set_value("@바람 오늘 같이 가요");
    send_gchat(*app);
    // The input empties right at the send, before the echo is awaited.
    EXPECT_TRUE(p->entry->value().isEmpty());
    ASSERT_TRUE(wait_until(
        [&] { return app->gchat_state().gchat_log.last()["text"].toString() == "@바람 오늘 같이 가요"; },
        10000));
    const QJsonObject mine = app->gchat_state().gchat_log.last().toObject();
    EXPECT_EQ(qint64(mine["id"].toDouble()), top + 1);
    // "@바람" in the text comes back as a tag with the full nick, LT바람.
    EXPECT_EQ(mine["tags"].toArray(), QJsonArray{"LT바람"});
    EXPECT_EQ(gchat_panel(*app), p);  // appended, not rebuilt
    EXPECT_EQ(p->list->count(), rows + 1);
}

TEST_F(GuildStandIn, AcceptedJoinRequestBecomesAMember) {
    app->show_page("guild");
    guild_ask_answer(*app, "LT새내기", true);
    ASSERT_TRUE(wait_until([&] { return has_mate("LT새내기"); }, 10000)) << notices.join(" / ").toStdString();
    EXPECT_TRUE(notices.contains("새내기님이 길드에 들어왔습니다."));
    // Accepting must also remove the request. The guild can be dereferenced here because has_mate
    // is true only when there is one.
    for (const QJsonValue& a : list(*app->guild_state().guild, "asks"))
        EXPECT_NE(a["nick"].toString(), "LT새내기");
}

TEST_F(GuildStandIn, InvitationListsOnlyOutsidersAndMarksTheDecline) {
    // Shortens the window's own delays to a twentieth. The value is static and shared by all its
    // windows, so it goes back to 1.0 at the end.
    GuildInviteWindow::time_scale = 0.05;
    guild_invite_open(*app);
    GuildInviteWindow* w = ginvite_window(*app);
    ASSERT_TRUE(w);
    w->ask();
    ASSERT_TRUE(wait_until([&] { return w->people().contains("LT새싹"); }, 10000));
    EXPECT_FALSE(w->people().contains("LT하늘"));  // the user
    EXPECT_FALSE(w->people().contains("LT바람"));  // already a member
    w->invite("LT새싹");
    // "sent" is awaited on its own, so the later "no" is known to be a change made by the decline
    // and not the first state seen.
    ASSERT_TRUE(wait_until([&] { return w->state_of("LT새싹") == "sent"; }, 10000));
    // The demo's invitee declines a few seconds later.
    ASSERT_TRUE(wait_until([&] { return ginvite_window(*app) && w->state_of("LT새싹") == "no"; }, 15000));
    EXPECT_TRUE(notices.contains("새싹님이 길드 초대를 거절했습니다."));
    w->close();
    GuildInviteWindow::time_scale = 1.0;
}

TEST_F(GuildStandIn, DiscordRoomsUpToTheCapThenTheServiceRefuses) {
    // The counts below build on this start: two rooms, one below the cap of three.
    ASSERT_EQ(str(dc(), "mode"), "dz");
    ASSERT_EQ(list(dc(), "voices").size(), 2);
    // The tab is chosen before the page is shown, so the page is drawn with the room counter.
    app->guild_state().guild_tab = "discord";
    app->show_page("guild", true);
    EXPECT_TRUE(test::texts_of(mv->page()).contains("  2 / 3"));

    app->send({{"do", "guild_dc_voice_add"}, {"name", "셋째 방"}});
    ASSERT_TRUE(wait_until([&] { return list(dc(), "voices").size() == 3; }, 10000));
    // The state and the drawn page are awaited separately, since the page may follow the state a
    // little later. At 3 / 3 the add button has to be gone.
    ASSERT_TRUE(wait_until([&] { return test::texts_of(mv->page()).contains("  3 / 3"); }, 10000));
    EXPECT_FALSE(test::button(mv->page(), "+ 음성 방 만들기"));

    // Another device's stale tab asks for a fourth.
    app->send({{"do", "guild_dc_voice_add"}, {"name", "넷째 방"}});
    ASSERT_TRUE(wait_until([&] { return notices.contains("음성 방은 3개까지예요."); }, 10000))
        << notices.join(" / ").toStdString();
    // The refused request must leave the three existing rooms as they were.
    EXPECT_EQ(list(dc(), "voices").size(), 3);
}

TEST_F(GuildStandIn, OwnServerBotInviteLandsOnTheDiscordTab) {
    // Starting on another page makes the later check meaningful: only the finished invitation can
    // have led to the guild page and its Discord tab.
    app->show_page("home");
    gdc_own_invite(*app);
    ASSERT_TRUE(wait_until([&] { return !fake->links.isEmpty(); }, 10000));
    EXPECT_TRUE(fake->links.last().startsWith(peer.web_base())) << fake->links.last().toStdString();
    EXPECT_TRUE(notices.contains("브라우저에서 우리 길드 서버를 고르고 [승인] 을 눌러 주세요."));
    ASSERT_TRUE(wait_until(
        [&] { return app->shell_state().page == "guild" && app->guild_state().guild_tab == "discord"; },
        15000));
    EXPECT_EQ(str(dc(), "mode"), "own");
    EXPECT_TRUE(wait_until([&] { return test::button(mv->page(), "채널 고르기") != nullptr; }, 10000));
}
