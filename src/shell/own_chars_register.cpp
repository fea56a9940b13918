// Registers own characters and account deletion with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_own_chars(App& app) {
    (void)app;
}

}  // namespace dorzan
