// Registers the megaphone feed with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_horn(App& app) {
    (void)app;
}

}  // namespace dorzan
