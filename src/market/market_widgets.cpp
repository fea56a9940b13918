/*
 * Works out which rows of a painted list are in view, makes their icons once and asks the icon
 * store for files in order of need. Showing the list and moves or resizes of its parent lead back
 * to sync_icons, which reads the visible region afresh. Two helpers swap a holder's children:
 * park_children takes the old ones out, show_children reveals the new.
 */
#include "market/market_widgets.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "market/icons.h"

namespace dorzan {

ListRows::ListRows(QWidget* parent, const QList<QJsonObject>& rows) : QWidget(parent), rows_(rows) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ListRows::follow_icons(std::weak_ptr<Icons> icons) {
    icons_ = std::move(icons);
    // One flag a row; until this is sized, sync_icons returns at once.
    made_.assign(size_t(rows_.size()), false);
    // The scroll area moves the list's parent; its moves and resizes change what is in view.
    if (parentWidget()) parentWidget()->installEventFilter(this);
    sync_icons();
}

bool ListRows::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) sync_icons();
    return QWidget::eventFilter(o, e);
}

void ListRows::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    sync_icons();
}

void ListRows::sync_icons() {
    const int n = int(made_.size());
    if (n == 0) return;
    int a = 0, b = std::min(n, UNSEEN_ROWS);  // rows [a, b) in view
    if (isVisible()) {
        const QRect seen = visibleRegion().boundingRect();
        if (seen.isEmpty()) return;
        // A row takes 45 pixels with its gap: a view from y 90 to 449 gives a = 2 and b = 10, rows
        // 2 to 9.
        a = std::clamp(seen.top() / (ROW_H + 1), 0, n);
        b = std::clamp(seen.bottom() / (ROW_H + 1) + 1, a, n);
    }
    QStringList now, ahead;
    for (int i = a; i < b; ++i) {
        if (!made_[size_t(i)]) {
            // Marked before the call, so a sync started from within make_icon doesn't make the
            // icon twice.
            made_[size_t(i)] = true;
            make_icon(i);
        }
        now << icon_file(i);
    }
    // The nearest first: the next row below, the next above, and so on.
    for (int k = 0; k < ICON_AHEAD_ROWS; ++k) {
        if (b + k < n) ahead << icon_file(b + k);
        if (a - 1 - k >= 0) ahead << icon_file(a - 1 - k);
    }
    if (auto icons = icons_.lock()) {
        icons->need(now);
        icons->want(ahead);
    }
}

int ListRows::row_at(QPoint p) const {
    const int i = p.y() / (ROW_H + 1);
    // Division rounds towards zero, so y = -10 would give row 0 without the sign test.
    return p.y() >= 0 && i < rows_.size() ? i : -1;
}

void ListRows::hover_to(int i) {
    if (i == hover_) return;
    const int old = hover_;
    hover_ = i;
    if (old >= 0) update(row_rect(old));
    if (i >= 0) update(row_rect(i));
}

void park_children(QWidget* holder) {
    auto* gone = new QWidget;
    for (QWidget* w : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        // Reparenting empties the holder at once, while deletion waits for the event loop.
        w->setParent(gone);
    }
    gone->deleteLater();
}

void show_children(QWidget* holder) {
    for (QWidget* w : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->show();
}

}  // namespace dorzan
