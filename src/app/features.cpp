#include "app/features.h"

namespace dorzan {

// One line per feature; each registration function lives in its feature's folder.
void install_features(App& app) {
    register_hub_routes(app);
}

}  // namespace dorzan
