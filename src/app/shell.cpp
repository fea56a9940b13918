#include "app/shell.h"

namespace dorzan {

// Until the windows exist the client runs with the quiet shell.
std::unique_ptr<Shell> make_shell(App&) {
    return std::make_unique<Shell>();
}

}  // namespace dorzan
