// Registers Discord links with the hub: router branches, steps, pages and slots.
#include "community/discord.h"
#include "community/discord_state.h"
#include "community/guild_kit.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/page_routing.h"
#include "ui/json_util.h"

namespace dorzan {

// Connects the hub's Discord events, the hooks that other features call, and the results of guild
// requests to the functions in discord.h. Those functions are only reachable through the hub's
// events and hooks once this has run.
void register_discord(App& app) {
    app.events.on(QStringLiteral("discord"), got_discord);
    app.events.on(QStringLiteral("discord_url"), got_discord_url);
    app.events.on(QStringLiteral("discord_fail"), got_discord_fail);
    app.events.on(QStringLiteral("gdc_chans"), gdc_pick);
    app.events.on(QStringLiteral("gdc_own_ready"), got_gdc_own_ready);
    app.hooks.guild_discord_tab.set(guild_discord_tab);
    app.hooks.gdc_open.set(gdc_open);
    // Wrapped because gdc_voice has a second parameter and a function pointer does not carry its
    // default. The hook therefore calls with an empty room id, which opens the single room or
    // offers a menu.
    app.hooks.gdc_voice.set([](App& a) { gdc_voice(a); });
    // The guild's Discord requests: a failure reads like an alliance request's.
    app.results.on_prefix(QStringLiteral("guild_dc_"), [](App& a, const QJsonObject& r) {
        if (!truthy(r, "ok")) return a.notice(gdc_why_text(r), false);
        // A success without a text is normal and shows nothing.
        if (const std::optional<QString> text = gdc_done_text(str(r, "what"))) a.notice(*text, true);
    });
    Hooks& h = app.hooks;
    h.discord_link.set(discord_link);
    h.discord_unlink.set(discord_unlink);
}

DiscordState& App::discord_state() {
    return discord_state_.get();
}

const DiscordState& App::discord_state() const {
    return discord_state_.get();
}

}  // namespace dorzan
