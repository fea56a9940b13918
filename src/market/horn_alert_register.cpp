// Registers megaphone keyword alerts and hidden senders with the hub: router branches, steps, pages and
// slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_horn_alert(App& app) {
    (void)app;
}

}  // namespace dorzan
