/*
 * Paints a rounded card behind a child widget and keeps the card's size in step with that child.
 * An unstretched card is sized by its own layout, while a stretched one keeps its width and refits
 * its height on each layout request, unless a parent layout places it.
 */
#include "ui/round_box.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets.h"

namespace dorzan {

// A pad of -1 with r 10 gives 5, which keeps the square inner widget off the rounded corners.
RoundBox::RoundBox(QWidget* parent, const QString& fill, const QString& outline, int r, int pad, bool stretch)
    : QWidget(parent),
      fill_(fill),
      outline_(outline.isEmpty() ? fill : outline),
      r_(r),
      pad_(pad < 0 ? std::max(3, r / 2) : pad),
      stretch_(stretch) {
    resize(20, 20);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(pad_, pad_, pad_, pad_);
    frame->setSpacing(0);
    inner_ = new QWidget(this);
    set_bg(inner_, fill_);
    frame->addWidget(inner_);
    box_ = new QVBoxLayout(inner_);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    setSizePolicy(stretch_ ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // SetFixedSize holds the card at its size hint in both directions, so fit need not run on its
    // layout requests.
    if (!stretch_) frame->setSizeConstraint(QLayout::SetFixedSize);
}

bool RoundBox::placed_by_layout() const {
    const QWidget* p = parentWidget();
    // indexOf takes a non-const pointer, hence the cast; nothing is changed through it.
    return p && p->layout() && p->layout()->indexOf(const_cast<RoundBox*>(this)) >= 0;
}

void RoundBox::fit() {
    if (placed_by_layout()) return;
    const int w = stretch_ ? width() : sizeHint().width();
    // Wrapped text gets taller as it gets narrower, so the width must be settled before the height
    // is asked for.
    const int h = hasHeightForWidth() ? heightForWidth(w) : sizeHint().height();
    resize(w, std::max(h, 2 * pad_));
}

bool RoundBox::event(QEvent* e) {
    const bool r = QWidget::event(e);
    // Comes after the base class has handled the request, so fit measures the updated layout.
    if (e->type() == QEvent::LayoutRequest && stretch_) fit();
    return r;
}

void RoundBox::recolor(const QString& fill, const QString& outline) {
    fill_ = fill;
    outline_ = outline.isEmpty() ? fill : outline;
    set_bg(inner_, fill_);
    update();
}

void RoundBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    round_rect(p, 1, 1, width() - 1, height() - 1, r_, fill_, outline_);
}

}  // namespace dorzan
