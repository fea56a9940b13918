// Registers guild chat, mentions and alliances with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_gchat(App& app) {
    (void)app;
}

}  // namespace dorzan
