#pragma once
// The two floating panels of the main window (the online list and the nickname menu) and the
// rules that close them; and the one application event filter for wheel turns and clicks.
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QMouseEvent;
class QWidget;

namespace dorzan {

class App;

// Seconds on the clock the nickname menu's `born` property is written with.
double menu_clock();
// Tests replace the clock; nothing restores the wall clock.
void set_menu_clock(std::function<double()> clock);
inline constexpr double MENU_GRACE = 0.3;
inline constexpr int FRONT_CHECK_MS = 250;
// Whether a menu born at `born` may close now.
bool menu_may_close(double born, double now, bool force);

void toggle_online(App& app);
void watch_front(App& app);
// `from`: the call that asked, for the online list's closing line.
void close_floating(App& app, const QString& from = {});
// A left press anywhere in the main window; `on` is the widget pressed.
void click_main(App& app, QWidget* on);
// The root window itself moved or changed size.
void main_moved(App& app);
void close_menu(App& app, bool force = false);

// The online list shown now, or nothing.
QWidget* online_panel(const App& app);
// A nickname menu just opened takes the menu's place.
void menu_panel_set(App& app, QWidget* menu);
// A panel going away gives its place up (one in its place already is kept).
void floating_gone(App& app, const QWidget* panel);

// Hands a wheel turn to the nearest scroll area under the pointer; false when there is none.
bool wheel(App& app, QPoint global, int delta);

// Installs the hub's filter for wheel turns and left clicks on every widget, and for the root
// window's presses and moves (click_main, main_moved); once per hub.
void install_input_filter(App& app);

}  // namespace dorzan
