#pragma once
// The hub's thread-safe first-in, first-out queue of notes from the link, the start-up check,
// the single-instance listener and the other background workers.
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <deque>
#include <mutex>
#include <optional>

namespace dorzan {

struct Note {
    QString kind;
    QJsonArray args;
    int gen = 0;    // the link's generation that told it; 0 for every other producer (the hub ignores it)
    qint64 at = 0;  // link notes: link_clock_ms() when the link made it (tests time the waits by it)
    QJsonValue arg(int i) const { return i < args.size() ? args.at(i) : QJsonValue(); }
    QString text(int i = 0) const { return arg(i).toString(); }
};

class NoteQueue {
  public:
    void put(Note n);
    void put(const QString& kind, QJsonArray args = {}) { put(Note{kind, std::move(args)}); }
    std::optional<Note> take();  // never waits
    bool empty() const;
    std::size_t size() const;

  private:
    mutable std::mutex m_;
    std::deque<Note> q_;
};

}  // namespace dorzan
