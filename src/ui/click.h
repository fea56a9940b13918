#pragma once
// A click (a left press released inside) on any widget, for pills, labels and rows that act.
#include <QPoint>
#include <QWidget>
#include <functional>

namespace dorzan {

// Calls fn when w is clicked, on w itself or on any child it has now (children that take presses
// of their own, such as buttons, would otherwise swallow them); gives them the hand cursor. A press
// dragged out of w before its release does nothing. The filter lives as long as w.
void on_click(QWidget* w, std::function<void()> fn);
// The same, with the pointer's screen position at the release (for a menu opened there).
void on_click_at(QWidget* w, std::function<void(QPoint)> fn);

}  // namespace dorzan
