/*
 * Finds the window a message box should sit over and shows boxes in two ways: one waits in its own
 * event loop for the answer, the other returns at once and reports through a callback.
 */
#include "shell/boxes.h"

#include <QPointer>
#include <memory>
#include <utility>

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
    // If the parent went during exec, it took the box along; the pointer is then null and this
    // does nothing.
    delete box.data();
    return answer == QMessageBox::Yes;
}

void message_box_then(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                      std::function<void()> done) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    // Both finished and destroyed call this. The function is taken out of its shared holder before
    // it runs, so the second signal finds it empty.
    auto fire = [once] {
        if (auto fn = std::exchange(*once, {})) fn();
    };
    QObject::connect(box, &QDialog::finished, box, [box, fire] {
        fire();
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, fire);
    box->open();  // modal to its window, without a loop of its own
}

}  // namespace dorzan
