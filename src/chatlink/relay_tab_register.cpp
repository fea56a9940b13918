// Registers the relay tab and line correction with the hub: router branches, steps, pages and slots.
#include "chatlink/relay_tab.h"
#include "hub/app.h"
#include "hub/features.h"
#include "hub/relay_hooks.h"

namespace dorzan {

void register_relay_tab(App& app) {
    (void)app;
    relay_hooks().tab = guild_relay_tab;
    relay_hooks().fix = [](App& a, const QJsonObject& line) { relay_fix_dialog(a, line); };
}

}  // namespace dorzan
