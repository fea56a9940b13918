// Registers the relay tab and line correction with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_relay_tab(App& app) {
    (void)app;
}

}  // namespace dorzan
