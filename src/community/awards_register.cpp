// Registers awards and the representative medal with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_awards(App& app) {
    (void)app;
}

}  // namespace dorzan
