/*
 * Opens top-level child windows in a stepped cascade, and builds a short-text prompt on them. The
 * base constructor only sizes, places and colours the window; show() makes it visible, so a
 * subclass calls it after its content is built. In the prompt, the confirm button and Enter both
 * run done(), which hides the window and queues its deletion followed by the callback. Cancel and
 * Escape only close it, so the callback is dropped.
 */
#include "ui/child_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/dialogs.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/widgets.h"
#include "ui/window_fx.h"

namespace dorzan {

namespace {
KitHost* host_or_default(KitHost* hub) {
    return hub ? hub : kit_host();
}
void darken_child(QWidget* w) {
    dark_title(w, TOPBAR, SILVER, LINE);
}
}  // namespace

// Each message or note window moves the place one step of 24 px left and down, an item window two.
// With w 360, a work area right edge of 1920 and top of 0, two message windows and one item window
// give n = 4, so x = 1920 - 360 - 40 - 96 = 1424 and y = 80 + 96 = 176.
QPoint ChildWindow::cascade(KitHost* hub, int w, QWidget* root) {
    const int n = hub ? hub->msg_window_count() + hub->note_window_count() + 2 * hub->item_window_count() : 0;
    const WorkArea a = work_area(root);
    return {a.right - w - 40 - 24 * n, a.top + 80 + 24 * n};
}

QPoint ChildWindow::centred(QWidget* root, int w, int h) {
    const WorkArea a = work_area(root);
    return {(a.left + a.right) / 2 - w / 2, (a.top + a.bottom) / 2 - h / 2};
}

ChildWindow::ChildWindow(KitHost* hub, const QString& title, int w, int h)
    : QWidget(host_or_default(hub) ? host_or_default(hub)->root() : nullptr, Qt::Window),
      app_(host_or_default(hub)) {
    // close() destroys the object, so pointers kept past a close need a guard.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    set_bg(this, MAIN_BG);
    setMinimumSize(300, 300);
    resize(w, h);
    move(cascade(app_, w, parentWidget()));
    darken_child(this);
}

void ChildWindow::show() {
    QWidget::show();
    raise();
    fade_in(this);
    QPointer<ChildWindow> self(this);
    after(this, 50, [self] {
        if (self) darken_child(self);
    });
}

AskName::AskName(KitHost* hub, const QString& title, const QString& text,
                 std::function<void(const QString&)> on_done, const QString& start, int limit,
                 const QString& ok_text, bool empty_ok)
    : ChildWindow(hub, title, 360, 200), on_done_(std::move(on_done)), limit_(limit), empty_ok_(empty_ok) {
    // The base's 300 × 300 minimum wins over the 200 asked for, so the prompt is 360 × 300.
    setFixedSize(std::max(360, minimumWidth()), std::max(200, minimumHeight()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(20, 20, 20, 0);
    top->setSpacing(0);
    QLabel* words = label(this, text, SILVER, 10);
    words->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    words->setWordWrap(true);
    top->addWidget(words);
    top->addSpacing(8);
    field_ = entry(this, start, 0);
    field_->setFixedHeight(field_->sizeHint().height() + 4);
    field_->installEventFilter(this);
    top->addWidget(field_);
    col->addLayout(top);
    col->addStretch(1);
    col->addLayout(button_foot(
        this, QString::fromUtf8("취소"), [this] { close(); },
        ok_text.isEmpty() ? QString::fromUtf8("저장") : ok_text, [this] { done(); }));
    show();
    QPointer<QLineEdit> f(field_);
    after(this, 60, [f] {
        if (f) f->setFocus();
    });
}

bool AskName::eventFilter(QObject* o, QEvent* e) {
    if (o == field_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            done();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return ChildWindow::eventFilter(o, e);
}

void AskName::done() {
    // Stops a second confirmation between the hide and the queued deletion.
    if (finished_) return;
    finished_ = true;
    // Trimmed before the cut, so leading spaces use up none of the limit.
    const QString answer = cut_code_points(field_->text().trimmed(), limit_);
    const bool call = !answer.isEmpty() || empty_ok_;
    // Copied because the member is gone by the time the callback runs.
    auto cb = on_done_;
    hide();
    // Destroy the window outside its own event handlers, then call back, so a callback that opens
    // a new prompt does so with this one gone.
    QPointer<AskName> self(this);
    QMetaObject::invokeMethod(
        qApp,
        [self, cb, answer, call] {
            if (!self) return;  // taken down with its root meanwhile: nobody is waiting any more
            delete self.data();
            if (call && cb) cb(answer);
        },
        Qt::QueuedConnection);
}

}  // namespace dorzan
