// Registers the calendar and guild events with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_cal(App& app) {
    (void)app;
}

}  // namespace dorzan
