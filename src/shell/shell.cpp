#include <QPixmap>

#include "hub/app.h"
#include "hub/window_calls.h"
#include "shell/boxes.h"
#include "shell/emblem.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "shell/signup_shell.h"
#include "ui/dialogs.h"
#include "ui/toasts.h"

namespace dorzan {

namespace {

// The client's shell: the start-up screens (splash, sign-up, verification) and the main window,
// each answering its own calls.
class ClientShell final : public StartShell, public MainShell {
  public:
    explicit ClientShell(App& app) : StartShell(app), MainShell(app) {}
    // The main window's version also takes the children out of the root's layout at once.
    void destroy_root_children() override { MainShell::destroy_root_children(); }
    // No splash comes back once the main window is up: what only the splash needs goes.
    void open_main() override {
        MainShell::open_main();
        if (main_exists()) splash_art_done();
    }
    void info_box(const QString& title, const QString& text) override {
        message_box(visible_window(StartShell::app_), QMessageBox::Information, title, text);
    }
    void warn_box(const QString& title, const QString& text) override {
        message_box(visible_window(StartShell::app_), QMessageBox::Warning, title, text);
    }
};

}  // namespace

std::unique_ptr<Shell> make_shell(App& app) {
    Hooks& h = app.hooks;
    h.emblem_badge.set([](App&, int side) { return QPixmap::fromImage(the_emblem().badge_themed(side)); });
    h.ask.set([](App& a, const QString& title, const QString& text, const QString& sub) {
        return dorzan::ask(a.root.data(), title, text, sub);
    });
    h.box_later.set([](App& a, BoxKind kind, const QString& title, const QString& text, const QString& sub,
                       std::function<void(bool)> answered) {
        if (kind == BoxKind::question) {
            ask_then(a.root.data(), title, text, sub, std::move(answered));
            return;
        }
        message_box_then(visible_window(a),
                         kind == BoxKind::info ? QMessageBox::Information : QMessageBox::Warning, title, text,
                         [answered = std::move(answered)] { answered(true); });
    });
    app.hooks.sys_ask.set([](App& a, QWidget* owner, const QString& title, const QString& text) {
        return message_box(owner ? owner : visible_window(a), QMessageBox::Question, title, text, true);
    });
    app.toasts().set_badge(QPixmap::fromImage(the_emblem().badge_themed(20)));
    return std::make_unique<ClientShell>(app);
}

}  // namespace dorzan
