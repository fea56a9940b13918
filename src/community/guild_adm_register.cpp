// Registers new guilds and guild administration with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_guild_adm(App& app) {
    (void)app;
}

}  // namespace dorzan
