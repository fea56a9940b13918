#pragma once
// The one-to-one message window: the partner in the head, the conversation of the run in bubbles,
// one line to type. One per partner, kept in the hub's `msg_windows`.
#include <QJsonValue>
#include <QString>
#include <memory>
#include <vector>

#include "community/talk_window.h"

namespace dorzan {

class App;
class ChatView;
class ViewRow;
class Btn;
class Entry;

class MessageWindow : public TalkWindow {
    Q_OBJECT
  public:
    MessageWindow(App& app, const QString& nick);
    ~MessageWindow() override;

    void send();
    // An entry of the conversation; `keep` logs it in the hub's message log.
    void add(const QString& text, bool mine, const QJsonValue& at, bool keep = true);
    // A grey line that is not logged.
    void system(const QString& text);

    const QString& nick() const { return nick_; }
    Btn* invite_btn() const { return invite_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QString nick_;
    Btn* invite_ = nullptr;
};

}  // namespace dorzan
