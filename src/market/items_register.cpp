// Registers item records, price texts and the hover card with the hub: router branches, steps, pages and
// slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_items(App& app) {
    (void)app;
}

}  // namespace dorzan
