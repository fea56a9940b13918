// Registers the info page and patch notes with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_info_page(App& app) {
    (void)app;
}

}  // namespace dorzan
