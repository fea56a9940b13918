// Registers the guild record, page, roles and membership with the hub: router branches, steps, pages and
// slots.
#include <cmath>

#include "community/gchat.h"
#include "community/guild.h"
#include "community/guild_kit.h"
#include "community/guild_state.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

// Wires the guild feature into the hub once, through register_guild. Server events either patch
// the state directly or call ask_guild, whose reply arrives as a "guild" event and goes through
// got_guild. The page is registered with its request, side action and builder, and one prefix
// handler turns request results into notices and invite-window marks.
void ask_guild(App& app) {
    app.send({{"do", "guild"}});
}

}  // namespace

void register_guild(App& app) {
    app.events.on(QStringLiteral("guild"), got_guild);
    app.events.on(QStringLiteral("guild_kicked"), [](App& a, const QJsonObject& ev) {
        guild_out_of(a, str(ev, "name") + QStringLiteral(" 길드에서 나오게 되었습니다."));
    });
    app.events.on(QStringLiteral("guild_gone"), [](App& a, const QJsonObject& ev) {
        guild_out_of(a, str(ev, "name") + QStringLiteral(" 길드가 삭제되었습니다."));
    });
    app.events.on(QStringLiteral("guild_notice"), [](App& a, const QJsonObject& ev) {
        // The event carries the whole new text, so the stored record is patched in place and no
        // new one is requested. Without a guild just the notice appears.
        if (a.guild_state().guild) (*a.guild_state().guild)["notice"] = str(ev, "text");
        a.notice(QStringLiteral("길드 공지가 바뀌었습니다 (%1)").arg(str(ev, "by")), true);
        if (shown_page(a) == QLatin1String("guild")) a.show_page(QStringLiteral("guild"), true);
    });
    app.events.on(QStringLiteral("guild_join"), [](App& a, const QJsonObject& ev) {
        a.notice(bare(str(ev, "nick")) + QStringLiteral("님이 길드에 들어왔습니다."), true);
        // The event names just the member, so the full record is fetched to bring the member list
        // and counts up to date.
        ask_guild(a);
    });
    app.events.on(QStringLiteral("guild_left"), [](App& a, const QJsonObject& ev) {
        a.notice(bare(str(ev, "nick")) + QStringLiteral("님이 길드에서 나갔습니다."), true);
        ask_guild(a);
    });
    app.events.on(QStringLiteral("guild_rank"), [](App& a, const QJsonObject& ev) {
        const QString rank = str(ev, "rank");
        static const QStringList known{"master", "vice", "mate"};
        // The rank is checked against the known three before rank_name is called; an unknown one
        // leaves the word empty.
        a.notice(QStringLiteral("%1님이 %2이 되었습니다.")
                     .arg(bare(str(ev, "nick")), known.contains(rank) ? rank_name(rank) : QString()),
                 true);
        // The user's own role is updated at once, so checks made before the new record arrives
        // already use it.
        if (a.is_me(str(ev, "nick"))) a.guild_state().guild_rank = rank_of(ev);
        ask_guild(a);
    });
    // Asked after the branch returns: a question inside it would hold the note poll.
    // Asked through the box queue, after the branch returns and after any question before it.
    app.events.on(QStringLiteral("guild_invite"), guild_invited);
    app.events.on(QStringLiteral("guild_invite_no"), [](App& a, const QJsonObject& ev) {
        a.notice(bare(str(ev, "nick")) + QStringLiteral("님이 길드 초대를 거절했습니다."), false);
        // The mark is set only while the invite window is open; there the person's button gives
        // way to the refusal text.
        if (GuildInviteWindow* w = ginvite_window(a)) w->mark(str(ev, "nick"), QStringLiteral("no"));
    });
    app.events.on(QStringLiteral("guild_ask_new"), [](App& a, const QJsonObject& ev) {
        a.notice(str(ev, "nick") + QStringLiteral("님이 길드 가입을 신청했습니다."), true);
        // Fetched only while the page is showing. Otherwise the request registered below for
        // opening the page brings the new list.
        if (shown_page(a) == QLatin1String("guild")) ask_guild(a);
    });
    app.events.on(QStringLiteral("guild_ask_no"), [](App& a, const QJsonObject& ev) {
        a.notice(str(ev, "name") + QStringLiteral(" 길드 가입이 받아들여지지 않았습니다."), false);
    });
    app.events.on(QStringLiteral("who"), ginvite_who);
    app.pages.add(QStringLiteral("guild"), QStringLiteral("길드"), PageMenu::menu);
    // Opening the page asks for the record, so a page first drawn from older state catches up when
    // the reply comes.
    app.pages.ask(QStringLiteral("guild"), ask_on_open({{"do", "guild"}}));
    // The dot an alliance invitation lit, forced or not.
    app.pages.side(QStringLiteral("guild"), [](App& a, bool) {
        if (MainView* mv = main_view(a)) mv->set_menu(QStringLiteral("guild"), std::nullopt, false);
    });
    app.pages.build(QStringLiteral("guild"), build_guild);
    // Every guild request no other feature names by its kind or a longer prefix.
    app.results.on_prefix(QStringLiteral("guild"), [](App& a, const QJsonObject& r) {
        const QString what = str(r, "what");
        // Comes before the failure return below, because a failed invitation must change its row
        // too. Success and "already_sent" give "sent", "declined" gives "no", and any other reason
        // gives an empty mark, which brings the invite button back.
        if (what == QLatin1String("guild_invite"))
            if (GuildInviteWindow* w = ginvite_window(a)) {
                const QString why = str(r, "why");
                const QString mark = truthy(r, "ok") || why == QLatin1String("already_sent")
                                         ? QStringLiteral("sent")
                                     : why == QLatin1String("declined") ? QStringLiteral("no")
                                                                        : QString();
                w->mark(str(r, "nick"), mark);
            }
        // Failures end here with their reason, so everything below deals with success.
        if (!truthy(r, "ok")) return a.notice(guild_why_text(r), false);
        // For guild_ask and guild_delete the nick field is shown as the guild's name; for
        // guild_invite it is the person.
        if (what == QLatin1String("guild_ask"))
            a.notice(str(r, "nick") + QStringLiteral(" 길드에 가입을 신청했습니다."), true);
        else if (what == QLatin1String("guild_delete"))
            a.notice(str(r, "nick") + QStringLiteral(" 길드를 삭제했습니다."), true);
        else if (what == QLatin1String("guild_invite"))
            a.notice(bare(str(r, "nick")) + QStringLiteral("님에게 초대를 보냈습니다."), true);
        else {
            a.notice(QStringLiteral("바꿨습니다."), true);
            // The remaining changes are not patched locally; the fresh record shows their effect.
            ask_guild(a);
        }
    });
}

// Both overloads return a reference to the same object, so writes made through this one are seen
// by every later reader.
GuildState& App::guild_state() {
    return guild_state_.get();
}

const GuildState& App::guild_state() const {
    return guild_state_.get();
}

}  // namespace dorzan
