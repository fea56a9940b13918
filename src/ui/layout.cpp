/*
 * Builds box layouts and small widgets with their margins and spacing stated at the call. The row
 * and column helpers all end in margins, so a change there reaches every layout made here. Widgets
 * and layouts are handed to a Qt parent, which then owns them.
 */
#include "ui/layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace dorzan {

namespace {
template <class L>
L* margins(L* out, int l, int t, int r, int b, int spacing) {
    out->setContentsMargins(l, t, r, b);
    out->setSpacing(spacing);
    return out;
}
}  // namespace

QVBoxLayout* vcol(QWidget* w, int l, int t, int r, int b, int spacing) {
    return margins(new QVBoxLayout(w), l, t, r, b, spacing);
}

QHBoxLayout* hrow(QWidget* w, int l, int t, int r, int b, int spacing) {
    return margins(new QHBoxLayout(w), l, t, r, b, spacing);
}

QHBoxLayout* bare_row(QWidget* w, int spacing) {
    return hrow(w, 0, 0, 0, 0, spacing);
}

QVBoxLayout* bare_col(QWidget* w, int spacing) {
    return vcol(w, 0, 0, 0, 0, spacing);
}

QVBoxLayout* column_of(QWidget* w, int spacing) {
    // An existing column comes back unchanged, so the spacing argument counts only when a new one
    // is made.
    if (auto* col = qobject_cast<QVBoxLayout*>(w->layout())) return col;
    return bare_col(w, spacing);
}

QHBoxLayout* inner_row(QBoxLayout* into, int l, int t, int r, int b, int spacing) {
    // Created without a parent; addLayout then makes it a child of the outer layout.
    auto* row = margins(new QHBoxLayout, l, t, r, b, spacing);
    into->addLayout(row);
    return row;
}

QWidget* row_widget(QWidget* parent, int spacing) {
    auto* w = new QWidget(parent);
    bare_row(w, spacing);
    return w;
}

QHBoxLayout* row_of(QWidget* row) {
    // The cast is unchecked: the widget must carry a QHBoxLayout, as those from row_widget do.
    return static_cast<QHBoxLayout*>(row->layout());
}

QWidget* row_in(QWidget* parent, QBoxLayout* into, int spacing) {
    QWidget* w = row_widget(parent, spacing);
    into->addWidget(w);
    return w;
}

QFrame* vline(QWidget* parent, const QString& colour) {
    auto* f = new QFrame(parent);
    f->setFixedWidth(1);
    set_bg(f, colour);
    return f;
}

QLabel* left_label(QWidget* parent, const QString& text, const QString& fg, int size, bool bold) {
    QLabel* l = label(parent, text, fg, size, bold);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

void width_chars(QWidget* w, int n) {
    // With a "0" 7 pixels wide, n = 10 gives 74. The font is measured now, so set it before
    // calling.
    w->setFixedWidth(QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')) * n + 4);
}

}  // namespace dorzan
