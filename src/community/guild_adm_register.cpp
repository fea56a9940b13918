// Registers new guilds and guild administration with the hub: router branches, pages, slots.
#include "community/guild.h"
#include "community/guild_adm.h"
#include "community/guild_adm_state.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"

namespace dorzan {

namespace {

// The guild page without a guild drops its waiting line.
void waiting_over(App& app) {
    // The flag is cleared whatever page is shown, but the redraw happens only on the guild page
    // and only while there is no guild record. A user who already has a guild keeps the page as it
    // stands.
    guild_wait_set(app, false);
    if (shown_page(app) == QLatin1String("guild") && !guild_record(app))
        app.show_page(QStringLiteral("guild"), true);
}

void got_guild_made(App& app, const QJsonObject& ev) {
    waiting_over(app);
    app.notice(str(ev, "name") + " 길드가 만들어졌습니다!");
}

void got_guild_deny(App& app, const QJsonObject& ev) {
    waiting_over(app);
    const QString why = str(ev, "why");
    // The reason is shown exactly as it arrived, in brackets, without going through a reason
    // table. An empty one leaves the bare sentence.
    app.notice(QStringLiteral("길드 만들기가 받아들여지지 않았습니다.") +
                   (why.isEmpty() ? QString() : " (" + why + ")"),
               false);
}

void got_guild_news(App& app, const QJsonObject& ev) {
    // The list is stored before the redraw, and the redraw is forced. An unforced one would run
    // the request handler registered below, which drops this list and asks for another.
    app.guild_adm_state().guild_news = list(ev, "list");
    if (shown_page(app) == QLatin1String("guild_new")) app.show_page(QStringLiteral("guild_new"), true);
}

void got_guild_news_new(App& app, const QJsonObject& ev) {
    const qint64 n = inum(ev, "n");
    // With n = 3 the text counts three requests; with 0 it only says that a new one exists.
    app.notice(n != 0 ? QStringLiteral("길드 만들기 신청이 %1개 기다리고 있습니다.").arg(n)
                      : QStringLiteral("새 길드 만들기 신청이 있습니다."));
    if (MainView* mv = main_view(app)) mv->set_menu(QStringLiteral("guild_new"), std::nullopt, true);
}

void got_adm_guilds(App& app, const QJsonObject& ev) {
    // Assigning the list also drops the filter words kept for the old one. It comes first because
    // the window refresh below reads the list back from the state.
    app.guild_adm_state().adm_guilds = list(ev, "list");
    if (shown_page(app) == QLatin1String("guilds_adm")) app.show_page(QStringLiteral("guilds_adm"), true);
    // The pointer turns null once the window is destroyed, and the cast passes null through, so a
    // closed window is skipped. An open one is refreshed whatever page is shown.
    if (auto* w = qobject_cast<GuildSetWindow*>(app.guild_adm_state().gset_win.data()))
        w->refresh(*app.guild_adm_state().adm_guilds);
}

}  // namespace

void register_guild_adm(App& app) {
    app.events.on(QStringLiteral("guild_shot"), guild_shot_done);
    app.events.on(QStringLiteral("guild_made"), got_guild_made);
    app.events.on(QStringLiteral("guild_deny"), got_guild_deny);
    app.events.on(QStringLiteral("guild_news"), got_guild_news);
    app.events.on(QStringLiteral("guild_news_new"), got_guild_news_new);
    app.events.on(QStringLiteral("adm_guilds"), got_adm_guilds);
    app.results.on({"adm_guilds", "adm_guild_set"}, adm_guild_result);
    // A kind under the guild prefix, so the guild feature never sees it.
    app.results.on(QStringLiteral("guild_new"), guild_new_result);
    app.pages.add(QStringLiteral("guild_new"), QStringLiteral("길드 승인"), PageMenu::staff);
    // Opened by the user: the stored list goes and a fresh one is asked.
    app.pages.requests(QStringLiteral("guild_new"), [](App& a, bool force) {
        // A forced show is the redraw after an answer, so it must keep the list that just arrived.
        if (force) return;
        a.guild_adm_state().guild_news.reset();
        a.send({{"do", "guild_news"}});
    });
    app.pages.side(QStringLiteral("guild_new"), [](App& a, bool) {
        // Showing the page takes back the true that got_guild_news_new passed for this menu entry.
        if (MainView* mv = main_view(a)) mv->set_menu(QStringLiteral("guild_new"), std::nullopt, false);
    });
    app.pages.add(QStringLiteral("guilds_adm"), QStringLiteral("길드 목록"), PageMenu::staff);
    // Unlike guild_new, nothing here resets the stored list, so the previous one stays until
    // got_adm_guilds replaces it.
    app.pages.ask(QStringLiteral("guilds_adm"), ask_on_open({{"do", "adm_guilds"}}));
    app.pages.build(QStringLiteral("guild_new"), build_guild_news);
    app.pages.build(QStringLiteral("guilds_adm"), build_guilds_adm);
    app.hooks.guild_shot_open.set(guild_shot_open_in_browser);
    app.hooks.guild_new_open.set(guild_new_open);
}

GuildAdmState& App::guild_adm_state() {
    return guild_adm_state_.get();
}

const GuildAdmState& App::guild_adm_state() const {
    return guild_adm_state_.get();
}

}  // namespace dorzan
