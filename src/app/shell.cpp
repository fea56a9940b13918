#include "app/shell.h"

#include "app/main_shell.h"

namespace dorzan {

// The main window answers its part; the other windows join it as they land.
std::unique_ptr<Shell> make_shell(App& app) { return std::make_unique<MainShell>(app); }

}  // namespace dorzan
