#include "shell/boxes.h"

#include <QPointer>

#include "hub/app.h"

namespace dorzan {

QWidget* visible_window(App& app) {
    if (auto* splash = qobject_cast<QWidget*>(app.shell().splash()); splash && splash->isVisible())
        return splash;
    if (app.root && app.root->isVisible()) return app.root.data();
    return nullptr;
}

bool message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 bool question) {
    const QMessageBox::StandardButtons buttons =
        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok);
    // On the heap and watched: the parent may go while the box waits.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    if (question) box->setDefaultButton(QMessageBox::No);
    const int answer = box->exec();
    delete box.data();
    return answer == QMessageBox::Yes;
}

}  // namespace dorzan
