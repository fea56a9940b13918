#include "ui/compose.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

namespace dorzan {

namespace {

class ComposeWatch : public QObject {
  public:
    using QObject::QObject;
    QString preedit;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::InputMethod) preedit = static_cast<QInputMethodEvent*>(e)->preeditString();
        return false;
    }
};

ComposeWatch* watch_of(const QWidget* box) {
    if (!box) return nullptr;
    for (QObject* c : box->children())
        if (auto* w = dynamic_cast<ComposeWatch*>(c)) return w;
    return nullptr;
}

}  // namespace

void follow_compose(QWidget* box) {
    if (!box || watch_of(box)) return;
    box->installEventFilter(new ComposeWatch(box));
}

QString composing(const QWidget* box) {
    const ComposeWatch* w = watch_of(box);
    return w ? w->preedit : QString();
}

QString text_with_compose(const QLineEdit* box) {
    if (!box) return {};
    QString t = box->text();
    t.insert(std::clamp(box->cursorPosition(), 0, int(t.size())), composing(box));
    return t;
}

void commit_compose(QWidget* box) {
    ComposeWatch* w = watch_of(box);
    if (!w || w->preedit.isEmpty()) return;
    QPointer<QWidget> alive(box);
    if (box->hasFocus()) {
        // The platform's input method commits its own composition where it can; one that only
        // drops it on reset leaves the text to be committed below.
        QGuiApplication::inputMethod()->commit();
        if (alive && !w->preedit.isEmpty()) QGuiApplication::inputMethod()->reset();
    }
    if (!alive || w->preedit.isEmpty()) return;
    QInputMethodEvent commit;
    commit.setCommitString(w->preedit);
    QCoreApplication::sendEvent(box, &commit);
    w->preedit.clear();  // a box that ignores the event (read-only) keeps nothing composing either
}

}  // namespace dorzan
