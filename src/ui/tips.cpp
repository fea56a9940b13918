/*
 * Shows a small text window near the pointer while it is over a widget. hover_tip attaches a
 * filter object to the widget; Enter builds a fresh tip, Leave or Hide removes it, and the widget
 * still gets every event itself.
 */
#include "ui/tips.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/widgets.h"

namespace dorzan {

namespace {
// Owned by the watched widget, so it ends with it, and its destructor removes a tip still on
// screen.
class TipWatch : public QObject {
public:
    TipWatch(QWidget* w, QString text) : QObject(w), text_(std::move(text)) { w->installEventFilter(this); }
    ~TipWatch() override { drop(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Enter)
            raise_tip(static_cast<QWidget*>(o));
        else if (e->type() == QEvent::Leave || e->type() == QEvent::Hide)
            drop();
        return false;
    }

private:
    void raise_tip(QWidget* w) {
        drop();
        // A child of the top-level window, so the tip may be destroyed before this object; tip_ is
        // a QPointer and then reads null.
        auto* tip = new QWidget(w->window(), Qt::ToolTip | Qt::FramelessWindowHint);
        tip->setAttribute(Qt::WA_ShowWithoutActivating);
        tip->setAttribute(Qt::WA_DeleteOnClose);
        set_bg(tip, T("#282d41"));
        auto* col = new QVBoxLayout(tip);
        col->setContentsMargins(1, 1, 1, 1);
        QLabel* l = label(tip, text_, SILVER, 9, false, T("#141724"));
        l->setContentsMargins(8, 4, 8, 4);
        col->addWidget(l);
        tip->adjustSize();
        tip->move(QCursor::pos() + QPoint(12, 14));
        tip->show();
        tip_ = tip;
    }
    void drop() {
        if (tip_) {
            tip_->hide();
            tip_->deleteLater();
        }
        tip_ = nullptr;
    }
    QString text_;
    QPointer<QWidget> tip_;
};
}  // namespace

void hover_tip(QWidget* widget, const QString& text) {
    if (widget) new TipWatch(widget, text);
}

void nick_tip(QWidget* widget, const QString& nick) { hover_tip(widget, nick); }

}  // namespace dorzan
