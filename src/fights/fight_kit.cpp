/*
 * Builds bare layouts and turns widgets into click targets, both click helpers ending in one event
 * filter that the clicked widget owns.
 */
#include "fights/fight_kit.h"

#include <QBoxLayout>
#include <QFrame>
#include <QMouseEvent>

#include "ui/widgets.h"

namespace dorzan {

namespace {

class Release : public QObject {
  public:
    Release(QWidget* w, std::function<void(QPoint)> fn) : QObject(w), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Any mouse button counts, and the true below swallows the release, so the widget's own
        // release handler does not run.
        if (e->type() != QEvent::MouseButtonRelease) return false;
        auto fn = fn_;  // the call may rebuild the page and take this filter with it
        fn(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        return true;
    }

  private:
    std::function<void(QPoint)> fn_;
};

}  // namespace

QVBoxLayout* vbox(QWidget* w, int l, int t, int r, int b, int sp) {
    auto* x = new QVBoxLayout(w);
    x->setContentsMargins(l, t, r, b);
    x->setSpacing(sp);
    return x;
}

QHBoxLayout* hbox(QWidget* w, int l, int t, int r, int b, int sp) {
    auto* x = new QHBoxLayout(w);
    x->setContentsMargins(l, t, r, b);
    x->setSpacing(sp);
    return x;
}

QFrame* rule(QWidget* parent, const QString& colour) {
    auto* f = new QFrame(parent);
    f->setFixedHeight(1);
    set_bg(f, colour);
    return f;
}

void chars_wide(QWidget* w, int n) {
    // The 4 pixels are slack: with a "0" 7 pixels wide, n = 3 gives 25. The font is read now, so
    // set it before this call.
    w->setFixedWidth(QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')) * n + 4);
}

void fight_click_at(QWidget* w, std::function<void(QPoint)> fn, bool deep) {
    // One filter serves w and, with deep, its descendants; as a child of w it is deleted with it.
    auto* f = new Release(w, std::move(fn));
    for (QWidget* c : deep ? kin(w) : QList<QWidget*>{w}) {
        c->setCursor(Qt::PointingHandCursor);
        c->installEventFilter(f);
    }
}

void fight_click(QWidget* w, std::function<void()> fn, bool deep) {
    fight_click_at(
        w, [fn = std::move(fn)](QPoint) { fn(); }, deep);
}

}  // namespace dorzan
