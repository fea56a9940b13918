/*
 * A mutex guards each access to the deque; notes move in at the back and out at the front, and an
 * empty queue answers at once.
 */
#include "hub/note_queue.h"

namespace dorzan {

void NoteQueue::put(Note n) {
    std::lock_guard<std::mutex> g(m_);
    q_.push_back(std::move(n));
}

std::optional<Note> NoteQueue::take() {
    std::lock_guard<std::mutex> g(m_);
    if (q_.empty()) return std::nullopt;
    Note n = std::move(q_.front());
    q_.pop_front();
    return n;
}

bool NoteQueue::empty() const {
    std::lock_guard<std::mutex> g(m_);
    return q_.empty();
}

std::size_t NoteQueue::size() const {
    std::lock_guard<std::mutex> g(m_);
    return q_.size();
}

}  // namespace dorzan
