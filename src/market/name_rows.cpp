/*
 * Paints a window of rows_ names starting at top_ and keeps that window on the list. New names put
 * it back at the top, selecting a row moves it just far enough to show that row, and the wheel
 * moves it without touching the selection.
 */
#include "market/name_rows.h"

#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "ui/fonts.h"
#include "ui/theme.h"

namespace dorzan {

NameRows::NameRows(QWidget* parent, int rows, const char* border)
    : QFrame(parent), rows_(rows), border_(border) {
    setFocusPolicy(Qt::NoFocus);
    setFont(FONT(9));
}

int NameRows::row_at(int y) const {
    if (names_.isEmpty()) return -1;
    // The 1-pixel frame is taken off first, so with top_ = 3, y = 21 gives row 4.
    return std::clamp(top_ + (y - 1) / ROW_H, 0, int(names_.size()) - 1);
}

void NameRows::set_names(const QStringList& names, int selected) {
    names_ = names;
    sel_ = names_.isEmpty() ? -1 : selected;
    top_ = 0;
    update();
}

void NameRows::select(int i) {
    if (names_.isEmpty()) return;
    sel_ = std::clamp(i, 0, int(names_.size()) - 1);
    if (sel_ < top_) top_ = sel_;
    // With 8 rows in view from 0, selecting row 10 moves top_ to 3, making it the last row shown.
    if (sel_ >= top_ + rows_) top_ = sel_ - rows_ + 1;
    update();
}

void NameRows::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(POP));
    p.setPen(QColor(T(border_)));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    const int end = std::min<int>(int(names_.size()), top_ + rows_);
    for (int i = top_; i < end; ++i) {
        const QRect r(1, 1 + (i - top_) * ROW_H, width() - 2, ROW_H);
        if (i == sel_) p.fillRect(r, QColor(T("#2a3350")));
        p.setPen(QColor(SILVER));
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, "  " + names_[i]);
    }
}

void NameRows::wheelEvent(QWheelEvent* e) {
    // Three rows a notch; a finer wheel still moves one row.
    const int d = e->angleDelta().y();
    const int step = d / 40 != 0 ? d / 40 : (d > 0) - (d < 0);
    // The inner max keeps the upper bound at 0 when the names are fewer than the rows.
    top_ = std::clamp(top_ - step, 0, std::max(0, int(names_.size()) - rows_));
    update();
    e->accept();
}

}  // namespace dorzan
