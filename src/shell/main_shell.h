#pragma once
// The main window's side of the hub's Shell, and the hub as the main window's frame sees it.
#include "hub/window_calls.h"

namespace dorzan {

class App;
class MainViewHost;

// The hub seen through MainViewHost; made once per hub and owned by it.
MainViewHost& main_view_host(App& app);

// Shell calls that concern the main window. Other windows' shells inherit Shell virtually too,
// so that one client shell can take each part from its own window.
class MainShell : public virtual Shell {
  public:
    explicit MainShell(App& app) : app_(app) {}
    bool main_exists() const override;
    // The greeting after a completed sign-up: the running version's notes count as seen.
    void notes_mark() override;
    void open_main() override;
    void show_state(const QString& state) override;
    void show_me(const QString& nick, const QString& world) override;
    void show_online(int n) override;
    void show_admin(const MyAccount& me) override;
    void main_notice(const QString& text, bool ok) override;
    void show_update() override;
    void show_page(const QString& page, bool force) override;
    void destroy_root_children() override;

  protected:
    App& app_;
};

}  // namespace dorzan
