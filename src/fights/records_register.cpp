// Registers the fight records page with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_records(App& app) {
    (void)app;
}

}  // namespace dorzan
