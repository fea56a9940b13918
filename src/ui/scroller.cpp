/*
 * Shows a tall inner widget through a plain frame by moving it up and down inside a canvas. Wheel
 * input is gathered into whole notches, turned into a pixel offset and applied by relayout, which
 * also runs after a resize or a change of content. Since relayout clamps the offset each time,
 * other code may set it out of range first.
 */
#include "ui/scroller.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace dorzan {

qint64 wheel_clock_ms() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

int WheelCarry::notches(int delta, qint64 ms) {
    // The remainder is dropped on the first event, after a pause over 300 ms, when time runs
    // backwards and when the direction turns. Otherwise three deltas of 50 return 0, 0 and 1 and
    // leave 30 for the next.
    if (last_ms < 0 || ms - last_ms > WHEEL_CARRY_MS || ms < last_ms || (carry > 0) != (delta > 0)) carry = 0;
    last_ms = ms;
    carry += delta;
    const int n = carry / 120;  // truncates toward zero
    carry -= n * 120;
    return n;
}

Scroller::Scroller(QWidget* parent, const QString& bg) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    const QString colour = bg.isEmpty() ? bg_of(parent) : bg;
    set_bg(this, colour);
    canvas_ = new QWidget(this);
    set_bg(canvas_, colour);
    inner_ = new QWidget(canvas_);
    set_bg(inner_, colour);
    box_ = new QVBoxLayout(inner_);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    box_->setAlignment(Qt::AlignTop);
    // No layout manages inner_ itself, so its layout requests are caught here to make the view
    // follow its content.
    inner_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int Scroller::content_height() const {
    const int w = width();
    // A negative height means the content does not depend on the width, and the size hint decides.
    int h = inner_->hasHeightForWidth() ? inner_->heightForWidth(w) : -1;
    if (h < 0) h = inner_->sizeHint().height();
    return std::max(0, h);
}

void Scroller::relayout() {
    if (canvas_->geometry() != rect()) canvas_->setGeometry(rect());
    const int h = content_height();
    // Content that shrank pulls the view back: 500 high in a view of 400 allows at most 100, and
    // content that fits forces 0.
    offset_ = std::clamp(offset_, 0, std::max(0, h - height()));
    inner_->setGeometry(0, -offset_, width(), std::max(h, 1));
}

void Scroller::move_to(int y) {
    offset_ = y;
    relayout();
}

void Scroller::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    relayout();
}

bool Scroller::eventFilter(QObject* o, QEvent* e) {
    if (o == inner_ && e->type() == QEvent::LayoutRequest) {
        const bool r = QFrame::eventFilter(o, e);
        relayout();
        return r;
    }
    return QFrame::eventFilter(o, e);
}

void Scroller::wheelEvent(QWheelEvent* e) {
    wheel(e);
    e->accept();
}

void Scroller::wheel(QWheelEvent* e) {
    if (!e) return;
    const qint64 ms = e->timestamp() ? static_cast<qint64>(e->timestamp()) : wheel_clock_ms();
    wheel(e->angleDelta().y(), ms);
}

void Scroller::wheel(int delta, qint64 ms) {
    // Brings the offset back into range first, so the step starts from what is really shown.
    relayout();
    const int view = height();
    if (content_height() <= view || delta == 0) return;
    const int notches = carry_.notches(delta, ms);
    if (notches == 0) return;
    // One notch up in a view 400 high gives -3 units, which is 120 pixels toward the top.
    const int units = -notches * 3;
    move_to(offset_ + static_cast<int>(std::lround(units * view / 10.0)));
}

void Scroller::clear() {
    while (QLayoutItem* item = box_->takeAt(0)) {
        // Deletion waits for the event loop, since clear may be running inside a signal from one
        // of these widgets.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Also catches children that were never in the layout. Hiding them takes them off the screen
    // at once, before the deferred deletion.
    for (QWidget* w : inner_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->deleteLater();
    }
    offset_ = 0;
    relayout();
}

void Scroller::to_bottom() {
    // Applies pending layout work first, so rows added just now count in the height.
    box_->activate();
    move_to(std::max(0, content_height() - height()));
}

}  // namespace dorzan
