/*
 * Turns a press on the root window's close button into to_tray, a quit or a question, as the
 * stored mode says. A filter swallows the close event and lets the event loop call on_close
 * afterwards. register_close_tray loads the stored mode before it installs that filter, and fills
 * the hooks through which other code reaches the tray and update functions.
 */
#include "shell/close_flow.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

#include "hub/app.h"
#include "hub/features.h"
#include "shell/app_card.h"
#include "shell/close_ask.h"
#include "shell/close_file.h"
#include "shell/page_routing.h"
#include "shell/tray.h"
#include "shell/tray_state.h"
#include "shell/update.h"
#include "ui/kit_host.h"

namespace dorzan {

namespace {

// Takes the root window's close button: the window stays, and on_close decides after the event,
// so a quit never destroys the window inside its own event.
class CloseFilter : public QObject {
  public:
    explicit CloseFilter(App& app) : QObject(&app), app_(&app) {}

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Close || !app_ || o != app_->root.get()) return false;
        // ignore() tells whoever asked that the window did not close, and returning true below
        // keeps the event from the window's own handler.
        e->ignore();
        QPointer<App> hub = app_;
        QTimer::singleShot(0, app_, [hub] {
            if (hub) on_close(*hub);
        });
        return true;
    }

  private:
    QPointer<App> app_;
};

}  // namespace

void on_close(App& app) {
    if (!app.shell().main_exists()) {
        app.quit();
        return;
    }
    if (app.tray_state().close_mode == QLatin1String("tray")) {
        to_tray(app);
    } else if (app.tray_state().close_mode == QLatin1String("quit")) {
        app.quit();
    } else {
        // Each other mode, the empty one included, asks. The first callback stores and saves the
        // word, the second acts on it; both check a QPointer because they run later, when the App
        // may be gone.
        QPointer<App> hub(&app);
        new CloseAskWindow(kit_host(), {[hub](const QString& word) {
                                            if (!hub) return;
                                            hub->tray_state().close_mode = word;
                                            close_save(*hub);
                                        },
                                        [hub](const QString& word) {
                                            if (!hub) return;
                                            if (word == QLatin1String("tray"))
                                                to_tray(*hub);
                                            else
                                                hub->quit();
                                        }});
    }
}

void register_close_tray(App& app) {
    close_load(app);
    if (app.root) app.root->installEventFilter(new CloseFilter(app));
    app.hooks.quit.add(QuitStep::tray, [](App& a) { tray_stop(a); });
    Hooks& h = app.hooks;
    h.upd_check.set([](App& a) { upd_check(a); });
    h.from_tray.set([](App& a) { from_tray(a); });
    h.update_now.set([](App& a) { update_now(a); });
    h.app_card.set([](App& a, QWidget* area, const QString& bg) { app_card(a, area, bg); });
}

// Both overloads return the one state the App holds, so on_close sees what close_load or close_set
// put there.
TrayState& App::tray_state() {
    return tray_state_.get();
}

const TrayState& App::tray_state() const {
    return tray_state_.get();
}

}  // namespace dorzan
