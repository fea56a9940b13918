// The guild record: stored whole with the user's role; a change of guild empties its chat log.
#include "community/guild.h"
#include "community/guild_kit.h"
#include "hub/app.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

void redraw_pages(App& app) {
    if (app.page == QLatin1String("gchat") || app.page == QLatin1String("guild"))
        app.show_page(app.page, true);
}

void refresh_top(App& app) {
    if (app.shell().main_exists()) app.shell().show_me(app.me.nick, world_of(app.me.nick));
}

void sync_relay(App& app) {
    if (app.hooks.relay_sync) app.hooks.relay_sync(app);
}

}  // namespace

void got_guild(App& app, const QJsonObject& ev) {
    const bool ok = truthy(ev, "ok");
    const QJsonValue old_id = app.guild ? app.guild->value("id") : QJsonValue(QJsonValue::Undefined);
    const QJsonValue new_id = ok ? ev.value("id") : QJsonValue(QJsonValue::Undefined);
    if (old_id != new_id) {
        app.gchat_log = QJsonArray();
        app.gchat_loaded = false;
    }
    if (ok) {
        app.guild = ev;
        app.guild_rank = rank_of(ev);
    } else {
        app.guild.reset();
        app.guild_rank = QStringLiteral("mate");
    }
    refresh_top(app);
    redraw_pages(app);
    sync_relay(app);
}

void guild_out_of(App& app, const QString& text) {
    app.guild.reset();
    app.guild_rank = QStringLiteral("mate");
    app.notice(text, false);
    refresh_top(app);
    redraw_pages(app);
    sync_relay(app);
}

}  // namespace dorzan
