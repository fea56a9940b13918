#pragma once
// A link against the raw peer, with every note stamped on the peer's clock as it arrives.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <mutex>

#include "hub/link.h"
#include "hub/note_queue.h"
#include "raw_peer.h"
#include "support/qt_test_util.h"

namespace dorzan::hostile {

inline const QByteArray OK_HELLO = R"({"ok":true,"char":"LT하늘","nick":"LT하늘","verified":true})";

struct Stamped {
    Note note;
    qint64 at;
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

// What the link stamped on its own thread (attempts opening, the hello and beats leaving), so the
// waits are measured where they happen and not where a busy test thread reads them.
class LinkStamps {
  public:
    void attach(LinkOptions& o) {
        o.stamp = [this](const QString& what, qint64 at) {
            std::lock_guard l(m_);
            all_.push_back({what, at});
        };
    }
    std::vector<qint64> of(const QString& what) const {
        std::lock_guard l(m_);
        std::vector<qint64> out;
        for (const auto& [w, at] : all_)
            if (w == what) out.push_back(at);
        return out;
    }
    qint64 nth(const QString& what, size_t i) const {
        const auto v = of(what);
        return i < v.size() ? v[i] : -1;
    }

  private:
    mutable std::mutex m_;
    std::vector<std::pair<QString, qint64>> all_;
};

// A started link of its own on `p`, for the table rows that need a fresh peer each.
inline std::unique_ptr<Link> link_to(RawPeer& p, NoteQueue& q, int retry, LinkStamps* stamps = nullptr) {
    LinkOptions o;
    o.url = p.url();
    o.version = "v1.6.5";
    o.timing = scaled(retry);
    if (stamps) stamps->attach(o);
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
        stamps.attach(o);
        link = std::make_unique<Link>(&q, o);
        link->start("KEY", "FP");
    }
    void drain() {
        while (auto n = q.take()) notes.push_back({*n, peer.now()});
    }
    QStringList kinds(bool with_events = false) {
        drain();
        QStringList k;
        for (const Stamped& s : notes)
            if (with_events || s.note.kind != "event")
                k << s.note.kind + (s.note.kind == "event" ? "" : ":" + s.note.text());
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
    std::vector<Stamped> notes;
    LinkStamps stamps;
    QTimer pump;
    std::unique_ptr<Link> link;
};

}  // namespace dorzan::hostile
