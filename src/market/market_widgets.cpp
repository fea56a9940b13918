#include "market/market_widgets.h"

#include <QVBoxLayout>
#include <QWidget>

namespace dorzan {

ListRows::ListRows(QWidget* parent, const QList<QJsonObject>& rows) : QWidget(parent), rows_(rows) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int ListRows::row_at(QPoint p) const {
    const int i = p.y() / (ROW_H + 1);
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
        w->setParent(gone);
    }
    gone->deleteLater();
}

void show_children(QWidget* holder) {
    for (QWidget* w : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->show();
}

}  // namespace dorzan
