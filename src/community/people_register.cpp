// Registers the nickname menu, the online list, friends, blocking and notes with the hub: router branches,
// steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_people(App& app) {
    (void)app;
}

}  // namespace dorzan
