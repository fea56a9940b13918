#pragma once
// A link against the raw peer, with every note stamped on the peer's clock as it arrives.
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <utility>

#include "app/link.h"
#include "app/note_queue.h"
#include "raw_peer.h"
#include "support/qt_test_util.h"

namespace dorzan::hostile {

inline const QByteArray OK_HELLO = R"({"ok":true,"char":"LT하늘","nick":"LT하늘","verified":true})";

struct Stamped {
    Note note;
    qint64 at;
};

// Takes the notes off a queue on a thread of its own and stamps each on the peer's clock as it comes:
// the test's thread may be late on a busy machine, and a late stamp shortens every gap measured from
// a note. Where it may, the thread runs at a real-time priority, so an overloaded machine does not
// make it late either; it sleeps between looks and takes almost no time.
class Stamper {
public:
    Stamper(NoteQueue& q, const RawPeer& clock) : q_(q), clock_(clock), thread_([this] { loop(); }) {
        sched_param p{};
        p.sched_priority = 1;
        pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &p);  // not allowed: an ordinary thread
    }
    ~Stamper() {
        stop_ = true;
        thread_.join();
    }
    std::vector<Stamped> take() {
        std::lock_guard<std::mutex> l(m_);
        return std::exchange(got_, {});
    }

private:
    void loop() {
        while (!stop_) {
            while (auto n = q_.take()) {
                const qint64 at = clock_.now();
                std::lock_guard<std::mutex> l(m_);
                got_.push_back({std::move(*n), at});
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    NoteQueue& q_;
    const RawPeer& clock_;
    std::mutex m_;
    std::vector<Stamped> got_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

inline LinkTiming scaled(int retry = 1000) {
    LinkTiming t;
    t.open_timeout = 3000;
    t.hello_wait = 3000;
    t.beat_gap = 60000;
    t.retry_gap = retry;
    t.step = 10;
    return t;
}

// A started link of its own on `p`, for the table rows that need a fresh peer each.
inline std::unique_ptr<Link> link_to(RawPeer& p, NoteQueue& q, int retry) {
    LinkOptions o;
    o.url = p.url();
    o.version = "v1.6.5";
    o.timing = scaled(retry);
    auto l = std::make_unique<Link>(&q, o);
    l->start("KEY", "FP");
    return l;
}

class HostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.listen());
        QObject::connect(&pump, &QTimer::timeout, [this] { drain(); });
        pump.start(2);
    }
    void TearDown() override {
        pump.stop();
        if (link) link->close();
        link.reset();
    }
    void start(LinkTiming t = scaled()) {
        LinkOptions o;
        o.url = peer.url();
        o.version = "v1.6.5";
        o.timing = t;
        link = std::make_unique<Link>(&q, o);
        link->start("KEY", "FP");
    }
    void drain() {
        for (Stamped& s : stamper.take()) notes.push_back(std::move(s));
    }
    QStringList kinds(bool with_events = false) {
        drain();
        QStringList k;
        for (const Stamped& s : notes)
            if (with_events || s.note.kind != "event") k << s.note.kind + (s.note.kind == "event" ? "" : ":" + s.note.text());
        return k;
    }
    const Stamped* first(const QString& kind) {
        drain();
        for (const Stamped& s : notes)
            if (s.note.kind == kind) return &s;
        return nullptr;
    }
    int count(const QString& kind) {
        drain();
        int n = 0;
        for (const Stamped& s : notes) n += s.note.kind == kind;
        return n;
    }
    bool wait(const std::function<bool()>& cond, int ms = 5000) { return test::wait_until(cond, ms); }

    RawPeer peer;
    NoteQueue q;
    Stamper stamper{q, peer};
    std::vector<Stamped> notes;
    QTimer pump;
    std::unique_ptr<Link> link;
};

}  // namespace dorzan::hostile
