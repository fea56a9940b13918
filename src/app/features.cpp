#include "app/features.h"

#include "app/main_shell.h"

namespace dorzan {

// One line per feature; each registration function lives in its feature's folder.
void install_features(App& app) {
    register_hub_routes(app);
    register_main_window(app);
}

}  // namespace dorzan
