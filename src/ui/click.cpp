/*
 * Turns a left press and its release into one callback, through a single filter shared by the
 * widget and its present children. Sharing it lets armed_ span all of them. Both left-button
 * events are consumed, so the children do not act on them, while other events pass through.
 */
#include "ui/click.h"

#include <QEvent>
#include <QMouseEvent>

namespace dorzan {

namespace {
class ClickFilter : public QObject {
  public:
    ClickFilter(QWidget* w, std::function<void(QPoint)> fn) : QObject(w), w_(w), fn_(std::move(fn)) {}

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            armed_ = true;
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint at = me->position().toPoint();
            auto* receiver = static_cast<QWidget*>(o);
            // The release position is relative to its receiver: (5, 3) in a child standing at (40,
            // 10) becomes (45, 13) in w_, which is what the bounds test needs.
            const QPoint in_w = receiver == w_ ? at : receiver->mapTo(w_, at);
            const bool go = armed_ && w_->rect().contains(in_w) && fn_;
            // Reset before the call, since no member may be touched after it.
            armed_ = false;
            if (go) {
                auto fn = fn_;  // the call may destroy the widget and this filter
                fn(me->globalPosition().toPoint());
            }
            return true;
        }
        return false;
    }

  private:
    QWidget* w_;
    std::function<void(QPoint)> fn_;
    bool armed_ = false;
};
}  // namespace

void on_click(QWidget* w, std::function<void()> fn) {
    on_click_at(w, [fn = std::move(fn)](QPoint) {
        if (fn) fn();
    });
}

void on_click_at(QWidget* w, std::function<void(QPoint)> fn) {
    auto* f = new ClickFilter(w, std::move(fn));
    w->setCursor(Qt::PointingHandCursor);
    w->installEventFilter(f);
    for (QWidget* c : w->findChildren<QWidget*>()) {
        c->setCursor(Qt::PointingHandCursor);
        c->installEventFilter(f);
    }
}

}  // namespace dorzan
