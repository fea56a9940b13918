// Registers the relay tab and line correction with the hub: router branches, steps, pages and slots.
#include "chatlink/relay_tab.h"
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_relay_tab(App& app) {
    // The guild page's "게임 채팅" tab and the correction action of its chat rows.
    app.hooks.guild_relay_tab.set([](App& a, QWidget* body) { guild_relay_tab(a, body); });
    app.hooks.relay_fix_dialog.set([](App& a, const QJsonObject& line) { relay_fix_dialog(a, line); });
}

}  // namespace dorzan
