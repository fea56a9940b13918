#include "hub/shell.h"

#include <QPixmap>

#include "shell/emblem.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "shell/signup_shell.h"

namespace dorzan {

namespace {

// The client's shell: the start-up screens (splash, sign-up, verification) and the main window,
// each answering its own calls.
class ClientShell final : public StartShell, public MainShell {
  public:
    explicit ClientShell(App& app) : StartShell(app), MainShell(app) {}
    // The main window's version also takes the children out of the root's layout at once.
    void destroy_root_children() override { MainShell::destroy_root_children(); }
};

}  // namespace

std::unique_ptr<Shell> make_shell(App& app) {
    MainHooks& h = main_hooks();
    if (!h.emblem_badge)
        h.emblem_badge = [](App&, int side) { return QPixmap::fromImage(the_emblem().badge(side)); };
    return std::make_unique<ClientShell>(app);
}

}  // namespace dorzan
