/*
 * Swaps cheap placeholder widgets for real rows as the scroller's inner widget moves or resizes.
 * stand_in records a placeholder with its factory, the event filter queues one fill for a burst of
 * events, and fill builds the rows near the view and forgets their entries.
 */
#include "ui/later_rows.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/scroller.h"

namespace dorzan {

LaterRows::LaterRows(Scroller* area) : QObject(area), area_(area) {
    area->inner()->installEventFilter(this);
}

QWidget* LaterRows::stand_in(int height, const QString& name, Make make) {
    auto* s = new QWidget(area_->inner());
    s->setObjectName(name);
    s->setFixedHeight(height);
    later_.push_back({s, std::move(make)});
    return s;
}

bool LaterRows::eventFilter(QObject*, QEvent* e) {
    // After the move or resize is laid out: the stand-ins' places are current then.
    if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && !later_.empty() && !queued_) {
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before fill, so moves and resizes that fill itself causes can queue another
            // pass.
            queued_ = false;
            fill();
        });
    }
    return false;
}

void LaterRows::fill() {
    QWidget* inner = area_->inner();
    const int top = -inner->y(), bottom = top + area_->height();
    for (auto it = later_.begin(); it != later_.end();) {
        QWidget* s = it->first;
        const QRect g = s ? s->geometry() : QRect();
        // With a 500-pixel view scrolled to 1000, rows ending above 500 or starting below 2000
        // keep waiting.
        if (s && (g.bottom() < top - area_->height() || g.top() > bottom + area_->height())) {
            ++it;
            continue;
        }
        if (s) {
            QWidget* row = it->second(inner);
            delete area_->box()->replaceWidget(s, row);
            row->show();
            s->hide();
            s->deleteLater();
        }
        it = later_.erase(it);
    }
}

}  // namespace dorzan
