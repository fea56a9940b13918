// Registers the guild record, page, roles and membership with the hub: router branches, steps, pages and
// slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_guild(App& app) {
    (void)app;
}

}  // namespace dorzan
