/*
 * Shows queued boxes one at a time from the main loop. put stores a box and soon posts show_next,
 * which moves the front box into open_ and hands out an answer callback. That callback posts
 * answered, which frees the place, runs `done` and schedules the next box.
 */
#include "hub/box_queue.h"

#include <QPointer>
#include <QTimer>

#include "hub/app.h"

namespace dorzan {

bool BoxQueue::holds(const QString& key) const {
    if (open_ && open_->key == key) return true;
    for (const Box& b : q_)
        if (b.key == key) return true;
    return false;
}

bool BoxQueue::put(const QString& key, BoxKind kind, const QString& title, const QString& text,
                   const QString& sub, std::function<void(bool)> done) {
    if (holds(key)) return false;
    q_.push_back({key, kind, title, text, sub, std::move(done)});
    soon();
    return true;
}

// scheduled_ keeps several puts in one handler down to one posted call. While a box is open
// nothing is scheduled, because answered calls this again.
void BoxQueue::soon() {
    if (scheduled_ || open_ || q_.empty()) return;
    scheduled_ = true;
    QPointer<App> ap(&app_);
    QTimer::singleShot(0, &app_, [ap] {
        if (!ap) return;
        ap->boxes.scheduled_ = false;
        ap->boxes.show_next();
    });
}

void BoxQueue::show_next() {
    if (open_ || q_.empty()) return;
    open_ = std::move(q_.front());
    q_.pop_front();
    const unsigned token = ++token_;
    QPointer<App> ap(&app_);
    // Whatever closes the box (its buttons, its parent going), the answer is taken on the main loop,
    // never inside the box's own ending.
    auto answer = [ap, token](bool yes) {
        if (!ap) return;
        QTimer::singleShot(0, ap.data(), [ap, token, yes] {
            if (ap) ap->boxes.answered(token, yes);
        });
    };
    const Box& b = *open_;
    Hooks& h = app_.hooks;
    if (h.box_later) {
        h.box_later(app_, b.kind, b.title, b.text, b.sub, answer);
    } else if (b.kind == BoxKind::question) {
        answer(h.ask && h.ask(app_, b.title, b.text, b.sub));  // a test's stand-in answers at once
    } else {
        if (b.kind == BoxKind::info)
            app_.shell().info_box(b.title, b.text);
        else
            app_.shell().warn_box(b.title, b.text);
        answer(true);
    }
}

// Raising the token voids answers already posted: one carrying token 3 finds token_ at 4 and is
// ignored, so its `done` does not run.
void BoxQueue::drop_all() {
    q_.clear();
    open_.reset();
    ++token_;
}

void BoxQueue::answered(unsigned token, bool yes) {
    if (!open_ || token != token_) return;
    // `done` is moved out before the reset destroys its box. With open_ already empty, the
    // callback may itself put a new box, even under the same key.
    std::function<void(bool)> done = std::move(open_->done);
    open_.reset();
    if (done) done(yes);
    soon();
}

}  // namespace dorzan
