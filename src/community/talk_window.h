#pragma once
// What the message and room windows share: a list view over one line to type, and the rows of a
// replayed log gathered and shown at once.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ui/child_window.h"

class QVBoxLayout;

namespace dorzan {

class ChatView;
class Entry;
class ViewRow;

class TalkWindow : public ChildWindow {
    Q_OBJECT
  public:
    Entry* input() const { return input_; }
    ChatView* body() const { return body_; }

  protected:
    TalkWindow(KitHost* host, const QString& title, int w, int h);
    // Below the head: a line, the view, a line and the input row; Enter and "보내기" call `send`.
    void add_talk(QVBoxLayout* col, const QString& input_name, const std::function<void()>& send);
    // The rows `fill` shows are set in one go; then the window shows with the input focused.
    void replay_and_show(const std::function<void()>& fill);
    void show_row(std::unique_ptr<ViewRow> row);

    Entry* input_ = nullptr;
    ChatView* body_ = nullptr;

  private:
    std::vector<std::unique_ptr<ViewRow>>* replay_ = nullptr;
};

}  // namespace dorzan
