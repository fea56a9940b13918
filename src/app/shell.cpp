#include "app/shell.h"

#include "app/signup_shell.h"

namespace dorzan {

// The start-up screens; the main window's shell builds on them.
std::unique_ptr<Shell> make_shell(App& app) { return std::make_unique<StartShell>(app); }

}  // namespace dorzan
