#pragma once
// The question asked when the main window is closed: hide in the tray or quit.
#include <QString>
#include <functional>

#include "ui/child_window.h"

class QCheckBox;

namespace dorzan {

struct CloseAskActions {
    std::function<void(const QString& word)> remember;  // the box was ticked: keep the answer
    std::function<void(const QString& word)> go;        // "tray" hides in the tray, "quit" quits
};

class CloseAskWindow : public ChildWindow {
    Q_OBJECT
  public:
    CloseAskWindow(KitHost* hub, CloseAskActions act);
    // "tray" or "quit": remembers the answer when ticked, closes, then acts.
    void pick(const QString& word);
    QCheckBox* remember_box() const { return remember_; }

  private:
    CloseAskActions act_;
    QCheckBox* remember_;
};

}  // namespace dorzan
