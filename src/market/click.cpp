/*
 * Turns a left press and release on a widget into one callback through an event filter owned by
 * that widget. Both events are consumed, so the widget's own mouse handlers do not see them.
 */
#include "market/click.h"

#include <QEvent>
#include <QMouseEvent>

namespace dorzan {

namespace {
class ClickFilter : public QObject {
  public:
    ClickFilter(QWidget* w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) {}

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            armed_ = true;
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const bool in =
                static_cast<QWidget*>(o)->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint());
            // The press must have landed here too. The second press of a double click arrives as
            // MouseButtonDblClick, which does not arm the filter, so a double click calls fn once.
            const bool go = armed_ && in && fn_;
            armed_ = false;
            if (go) {
                auto fn = fn_;  // the call may destroy the widget and this filter
                fn();
            }
            return true;
        }
        return false;
    }

  private:
    std::function<void()> fn_;
    bool armed_ = false;
};
}  // namespace

void on_click(QWidget* w, std::function<void()> fn) {
    w->setCursor(Qt::PointingHandCursor);
    w->installEventFilter(new ClickFilter(w, std::move(fn)));
}

}  // namespace dorzan
