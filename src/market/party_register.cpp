// Registers the party finder and party windows with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_party(App& app) {
    (void)app;
}

}  // namespace dorzan
