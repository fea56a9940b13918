/*
 * Opens small frameless tool windows over the host's root window, and builds a scrolling list of
 * choices on top of that base. The base constructor places, shows and fades in the panel, so a
 * derived constructor fills a window that is already on screen. A pick list ends by a chosen row,
 * by Escape or by losing focus, and these ways all go through close(). Delayed and click handlers
 * hold a QPointer, since the panel may be gone when they run.
 */
#include "ui/floating.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/anim.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/widgets.h"
#include "ui/window_fx.h"

namespace dorzan {

namespace {
QWidget* root_of(KitHost* hub) { return hub ? hub->root() : nullptr; }
}  // namespace

// The fallback to kit_host() is written twice because the QWidget base is built before app_ has a
// value.
Floating::Floating(KitHost* hub, int w, int h, int x, int y)
    : QWidget(root_of(hub ? hub : kit_host()), Qt::Tool | Qt::FramelessWindowHint),
      app_(hub ? hub : kit_host()) {
    setAttribute(Qt::WA_DeleteOnClose);
    set_bg(this, POP);
    setGeometry(x, y, w, h);
    if (QWidget* root = root_of(app_)) owner_ok_ = set_owner(this, root);
    show();
    raise();
    fade_in(this, 6, 6);
}

void Floating::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(T("#464e6c")));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so both
    // shrink by one to keep the right and bottom edges inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Floating::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(e);
}

// The height is 10 plus 24 for each row, capped at 320: 5 items give 130, while 13 would need 322
// and get 320.
PickList::PickList(KitHost* hub, const QStringList& items, int x, int y, std::function<void(const QString&)> on_pick,
                   int wide, QWidget* owner)
    : Floating(hub, wide, std::min<int>(320, 10 + ROW_H * items.size()), x, y),
      items_(items),
      on_pick_(std::move(on_pick)) {
    // The base constructor has already tied the window to the root; an explicit owner replaces
    // that tie and its result.
    if (owner) {
        owner_ok_ = set_owner(this, owner);
        raise();
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(2, 4, 2, 4);
    rows_ = new Scroller(this, POP);
    col->addWidget(rows_);
    for (int i = 0; i < items_.size(); ++i) {
        QLabel* row = label(rows_->inner(), "  " + items_[i], SILVER, 9, false, POP);
        row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->setContentsMargins(0, 3, 0, 3);
        row->setFixedHeight(ROW_H);
        rows_->box()->addWidget(row);
        QPointer<PickList> self(this);
        hoverable({row}, POP, HOV, [self, i](QMouseEvent*) {
            if (self) self->choose(i);
        });
    }
    connect(qApp, &QApplication::focusChanged, this, &PickList::focus_moved);
    QPointer<PickList> self(this);
    after(this, 30, [self] {
        if (!self) return;
        self->activateWindow();
        self->setFocus(Qt::OtherFocusReason);
    });
}

void PickList::choose(int i) {
    if (i < 0 || i >= items_.size()) return;
    // Text and callback are copied before close(), which schedules deletion: the callback may run
    // an event loop in which this object dies.
    const QString text = items_[i];
    auto cb = on_pick_;
    close();
    if (cb) cb(text);
}

void PickList::focus_moved(QWidget* old, QWidget* now) {
    // focusChanged reports moves across the whole application. Just a move from inside the list to
    // outside it counts, so focus passing between child widgets leaves the list open.
    const bool was_in = old && (old == this || isAncestorOf(old));
    const bool is_in = now && (now == this || isAncestorOf(now));
    if (!was_in || is_in) return;
    QPointer<PickList> self(this);
    after(this, 80, [self] {
        if (self) self->close();
    });
}

}  // namespace dorzan
