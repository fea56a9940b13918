#pragma once
// Page switching of the main window and its opening. App::show_page is the one way to change or
// redraw the shown page.
#include <QJsonObject>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <functional>

#include "hub/pages.h"
#include "shell/page_routing_table.h"

class QWidget;

namespace dorzan {

class App;
class MainView;

// The builder show_page runs for key: the registered one, else the page's title alone.
PageBuilder page_builder(App& app, const QString& key);

// The main window of the run, or nothing before open_main.
MainView* main_view(const App& app);

// The main window's side of App::show_page (call that): switches to (or redraws, forced) a page:
// marks, then its descriptor's side steps, requests and builder, or its in-place redraw on a
// forced redraw of the shown page.
void switch_page(App& app, const QString& key, bool force = false);
// The key of the main window's shown page ("home" before the first change).
const QString& shown_page(const App& app);
// The main window's own page: home, with its requests and its clear on leaving; registered before
// any feature's, whose steps it may carry.
void register_page_steps(App& app);
void open_main(App& app);
// The top bar's state for the link as it is now: "on", "off" after a final stop, else "retry".
QString link_state_word(const App& app);

}  // namespace dorzan
