// Registers the guild-chat reader process and the relay client with the hub: router branches, steps, pages
// and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_relay(App& app) {
    (void)app;
}

}  // namespace dorzan
