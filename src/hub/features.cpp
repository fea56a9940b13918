#include "hub/features.h"

#include "shell/app_card.h"
#include "shell/close_flow.h"
#include "shell/main_shell.h"

namespace dorzan {

// One line per feature; each registration function lives in its feature's folder.
void install_features(App& app) {
    register_hub_routes(app);
    register_main_window(app);
    register_close_tray(app);
    register_app_link(app);
}

}  // namespace dorzan
