// Registers the relay tab and line correction with the hub: router branches, steps, pages and slots.
#include "chatlink/relay_tab.h"
#include "hub/app.h"
#include "hub/features.h"
#include "hub/relay_hooks.h"

namespace dorzan {

void register_relay_tab(App& app) {
    relay_hooks().tab = guild_relay_tab;
    relay_hooks().fix = [](App& a, const QJsonObject& line) { relay_fix_dialog(a, line); };
    // The guild page's "게임 채팅" tab and the correction action of its chat rows.
    app.guild_relay_tab = [](App& a, QWidget* body) { guild_relay_tab(a, body); };
    app.relay_fix_dialog = [](App& a, const QJsonObject& line) { relay_fix_dialog(a, line); };
}

}  // namespace dorzan
