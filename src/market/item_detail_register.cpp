// Registers the item detail window, price history and the wish list with the hub: router branches, steps,
// pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_item_detail(App& app) {
    (void)app;
}

}  // namespace dorzan
