#pragma once
// A row layout without margins, as the community pages build their lines.
#include <QHBoxLayout>
#include <QWidget>

namespace dorzan {

inline QHBoxLayout* hrow(QWidget* w, int spacing = 0) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

}  // namespace dorzan
