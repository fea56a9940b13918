#pragma once
// A click (a left press released inside) on any widget, for pills and labels that act.
#include <QWidget>
#include <functional>

namespace dorzan {

// Calls fn when w is clicked; gives w the hand cursor. The filter lives as long as w.
void on_click(QWidget* w, std::function<void()> fn);

}  // namespace dorzan
