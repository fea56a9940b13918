#include "ui/click.h"

#include <QEvent>
#include <QMouseEvent>

namespace dorzan {

namespace {
class ClickFilter : public QObject {
  public:
    ClickFilter(QWidget* w, std::function<void()> fn) : QObject(w), w_(w), fn_(std::move(fn)) {}

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            armed_ = true;
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
            auto* receiver = static_cast<QWidget*>(o);
            const QPoint in_w = receiver == w_ ? at : receiver->mapTo(w_, at);
            const bool go = armed_ && w_->rect().contains(in_w) && fn_;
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
    QWidget* w_;
    std::function<void()> fn_;
    bool armed_ = false;
};
}  // namespace

void on_click(QWidget* w, std::function<void()> fn) {
    auto* f = new ClickFilter(w, std::move(fn));
    w->setCursor(Qt::PointingHandCursor);
    w->installEventFilter(f);
    for (QWidget* c : w->findChildren<QWidget*>()) {
        c->setCursor(Qt::PointingHandCursor);
        c->installEventFilter(f);
    }
}

}  // namespace dorzan
