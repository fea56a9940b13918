#pragma once
// The system's message boxes of the client: shown over the window the user sees, always as plain
// text (reason texts come from the server, and Qt's static helpers would guess rich text).
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace dorzan {

class App;

// The splash while it shows, else the root once it is the visible main window, else nothing.
QWidget* visible_window(App& app);

// A modal box with an OK button (or Yes and No); the answer, false when closed otherwise.
bool message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 bool question = false);
// The same box with an OK button, shown without waiting for it: `done` runs once it is gone
// (answered, or taken down with its parent).
void message_box_then(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                      std::function<void()> done);

}  // namespace dorzan
