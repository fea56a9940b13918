#pragma once
// Row and column layouts without margins, as the community pages build their lines.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace dorzan {

inline QHBoxLayout* bare_row(QWidget* w, int spacing = 0) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

inline QVBoxLayout* bare_col(QWidget* w, int spacing = 0) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// The widget's column layout, made bare when it has none yet.
inline QVBoxLayout* col_of(QWidget* w) {
    if (auto* l = qobject_cast<QVBoxLayout*>(w->layout())) return l;
    return bare_col(w);
}

}  // namespace dorzan
