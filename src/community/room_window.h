#pragma once
// The group room window: the room's title, size and members in the head, its log in bubbles and
// notice lines, one line to type. One per room id, kept in the hub's `room_windows`.
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

#include "community/talk_window.h"

class QHBoxLayout;
class QLabel;

namespace dorzan {

class App;
class ChatView;
class ViewRow;
class Btn;
class Entry;

class RoomWindow : public TalkWindow {
    Q_OBJECT
  public:
    RoomWindow(App& app, const QString& rid);
    ~RoomWindow() override;

    void refresh();
    // A log entry {who, text, at}; an empty `who` is a notice line. `keep` logs it.
    void put(const QJsonObject& entry, bool keep = true);
    void send();
    void leave();
    void disable(const QString& text);

    const QString& rid() const { return rid_; }
    bool alive() const { return alive_; }
    QLabel* title_label() const { return title_; }
    QLabel* count_label() const { return count_; }
    QWidget* members_row() const { return members_; }
    Btn* invite_btn() const { return invite_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    App& app_;
    QString rid_;
    bool alive_ = true;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* members_ = nullptr;
    Btn* invite_ = nullptr;
};

}  // namespace dorzan
