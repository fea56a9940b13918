// The guild record: stored whole with the user's role; a change of guild empties its chat log.
#include "community/gchat.h"
#include "community/guild.h"
#include "community/guild_kit.h"
#include "community/guild_state.h"
#include "hub/app.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

// Keeps the stored guild record and role in step with what the server reports. got_guild replaces
// or clears both, and guild_out_of clears them with a notice; each then refreshes the top, redraws
// an open guild or chat page and syncs the relay. That order matters, because the redraw reads the
// state just written.
void redraw_pages(App& app) {
    if (shown_page(app) == QLatin1String("gchat") || shown_page(app) == QLatin1String("guild"))
        app.show_page(shown_page(app), true);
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
    // Read before the record is overwritten. Undefined stands for no guild, so id 5 followed by 5
    // keeps the chat log, while 5 followed by 8 or by no guild empties it.
    const QJsonValue old_id =
        app.guild_state().guild ? app.guild_state().guild->value("id") : QJsonValue(QJsonValue::Undefined);
    const QJsonValue new_id = ok ? ev.value("id") : QJsonValue(QJsonValue::Undefined);
    if (old_id != new_id) gchat_forget(app);
    if (ok) {
        app.guild_state().guild = ev;
        app.guild_state().guild_rank = rank_of(ev);
    } else {
        app.guild_state().guild.reset();
        app.guild_state().guild_rank = QStringLiteral("mate");
    }
    refresh_top(app);
    redraw_pages(app);
    sync_relay(app);
}

void guild_out_of(App& app, const QString& text) {
    app.guild_state().guild.reset();
    app.guild_state().guild_rank = QStringLiteral("mate");
    app.notice(text, false);
    refresh_top(app);
    redraw_pages(app);
    sync_relay(app);
}

// The pointer leads into the state and dies when the guild is reset, so do not keep it across
// events.
const QJsonObject* guild_record(const App& app) {
    const auto& g = app.guild_state().guild;
    return g ? &*g : nullptr;
}

QString guild_role(const App& app) {
    return app.guild_state().guild_rank;
}

QString guild_shown_tab(const App& app) {
    return app.guild_state().guild_tab;
}

// Dropped without a guild; the next full record overwrites it.
void guild_record_put(App& app, const QString& key, const QJsonValue& value) {
    if (app.guild_state().guild) app.guild_state().guild->insert(key, value);
}

void guild_wait_set(App& app, bool waiting) {
    app.guild_state().guild_waiting = waiting;
}

}  // namespace dorzan
