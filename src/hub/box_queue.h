#pragma once
// The boxes the service's events raise (an invitation's question, the warning of a final stop):
// one open at a time, the rest waiting in order, none opening a loop of its own. A box that asks
// what an open or waiting one asks (the same key) is not queued again.
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace dorzan {

class App;

enum class BoxKind { question, info, warning };

class BoxQueue {
  public:
    explicit BoxQueue(App& app) : app_(app) {}
    BoxQueue(const BoxQueue&) = delete;
    BoxQueue& operator=(const BoxQueue&) = delete;

    // Queues a box; it shows once the running handler returned and every box before it closed.
    // `done` runs after it closed, on the main loop (true for a yes; info and warning boxes give
    // true). False when a box of the same key is open or waiting: this one is dropped, done and all.
    bool put(const QString& key, BoxKind kind, const QString& title, const QString& text, const QString& sub,
             std::function<void(bool)> done);
    // Forgets every waiting box and the open one's answer (the run is ending: nobody can act on
    // them). The open box stays on screen until it goes with its window.
    void drop_all();
    // A box of that key is open or waiting.
    bool holds(const QString& key) const;
    bool showing() const { return open_.has_value(); }
    int waiting() const { return static_cast<int>(q_.size()); }

  private:
    struct Box {
        QString key;
        BoxKind kind;
        QString title, text, sub;
        std::function<void(bool)> done;
    };
    void soon();
    void show_next();
    void answered(unsigned token, bool yes);

    App& app_;
    std::deque<Box> q_;
    std::optional<Box> open_;
    unsigned token_ = 0;  // the open box's; a late or second answer of an older one is ignored
    bool scheduled_ = false;
};

}  // namespace dorzan
