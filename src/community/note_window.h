#pragma once
// The note window: a short stored letter to one nickname, delivered even when the receiver is away.
// One per nickname, kept in the hub's `note_windows`.
#include <QPointer>
#include <QString>
#include <QTimer>

#include "ui/child_window.h"

class QLabel;
class QPlainTextEdit;

namespace dorzan {

class App;
class Btn;

inline constexpr int NOTE_LIMIT = 500;
inline constexpr int NOTE_WARN_MS = 3000;
inline constexpr int NOTE_WAIT_MS = 15000;  // no answer by then: the note counts as not sent

class NoteWindow : public ChildWindow {
    Q_OBJECT
  public:
    // Tests shorten the window's timers by this factor.
    static inline double time_scale = 1.0;

    NoteWindow(App& app, const QString& nick);
    ~NoteWindow() override;

    QString body() const;
    void counted();
    void send();
    void warn(const QString& text);
    void result(bool ok, const QString& why);
    // The link went down while a note was on its way.
    void link_down();

    const QString& nick() const { return nick_; }
    bool sending() const { return sending_; }
    QPlainTextEdit* box() const { return box_; }
    QLabel* hint() const { return hint_; }
    QLabel* counter() const { return counter_; }
    Btn* send_btn() const { return send_btn_; }

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void stop_sending();
    App& app_;
    QString nick_;
    bool sending_ = false;
    QPlainTextEdit* box_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* counter_ = nullptr;
    Btn* send_btn_ = nullptr;
    QTimer hint_back_, wait_;
};

// Raises the open note window of nick, or opens one; nothing for the user's own nicknames.
void open_note_window(App& app, const QString& nick);
// The result `done` of a note: to its window, else the notice.
void note_done(App& app, const QJsonObject& reply);
// Every open note window hears that the link is down.
void notes_link_down(App& app);

}  // namespace dorzan
