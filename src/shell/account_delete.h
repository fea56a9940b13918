#pragma once
// Deleting the whole account: the window that asks for the main nickname, and the answer's row.
#include <QPointer>
#include <QString>

#include "shell/note_line.h"
#include "ui/child_window.h"
#include "ui/widgets.h"

class QLabel;

namespace dorzan {

class App;
class Entry;

class AccountDeleteWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int W = 500, H = 340;
    explicit AccountDeleteWindow(App& app);
    void go();
    // The refusal's text in the note line.
    void refuse(const QString& text);

    Entry* field() const { return field_; }
    QString note_text() const { return note_.text(); }
    QString note_colour() const { return note_.colour(); }

  private:
    App& app_;
    QPointer<Entry> field_;
    NoteLine note_;
};

// The result row of `account_delete`: a refusal to the open window's note, else to the notice.
void account_delete_done(App& app, const QJsonObject& reply);

}  // namespace dorzan
