// The link's waits with their real values, once each; every row runs as its own ctest entry.
#include "hostile_fixture.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {

LinkTiming real() {
    return LinkTiming{};
}

// The `down` note's time and the next attempt's opening, both on the link's own thread.
struct Ends {
    qint64 down = -1, next = -1;
};

}  // namespace

class TimingTest : public HostileTest {
  protected:
    Ends run_to_retry(int max_ms) {
        Ends e;
        wait([&] { return first("down") != nullptr; }, max_ms);
        if (const Stamped* d = first("down")) e.down = d->note.at;
        wait([&] { return stamps.of("open").size() >= 2; }, 6000);
        e.next = stamps.nth("open", 1);
        return e;
    }
    void expect_retry(const Ends& e) {
        ASSERT_GE(e.next, 0);
        EXPECT_GE(e.next - e.down, 5000 - 10);
        EXPECT_LE(e.next - e.down, 5300);
    }
    void expect_open_timeout(Upgrade up) {
        peer.upgrade = up;
        start(real());
        const Ends e = run_to_retry(12000);
        ASSERT_GE(e.down, 0);
        EXPECT_NEAR(double(e.down - stamps.nth("open", 0)), 10000, 300);
        expect_retry(e);
    }
};

TEST_F(TimingTest, UpgradeNeverAnswered) {
    expect_open_timeout(Upgrade::silent);
}

TEST_F(TimingTest, UpgradeTrickled) {
    expect_open_timeout(Upgrade::trickle);
}

TEST_F(TimingTest, HelloNeverAnswered) {
    start(real());
    ASSERT_TRUE(wait([&] { return !stamps.of("hello").empty(); }));
    const Ends e = run_to_retry(17000);
    ASSERT_GE(e.down, 0);
    EXPECT_NEAR(double(e.down - stamps.nth("hello", 0)), 15000, 300);
    expect_retry(e);
}

TEST_F(TimingTest, SilentLinkAfterAGoodHello) {
    peer.hello_answer = OK_HELLO;
    peer.answer_pings = false;
    start(real());
    ASSERT_TRUE(wait([&] { return first("hello") != nullptr; }));
    const qint64 hello_at = first("hello")->note.at;
    const Ends e = run_to_retry(43000);
    ASSERT_GE(e.down, 0);
    // The transport's ping goes unanswered: 20 s to it and 20 s for its answer.
    EXPECT_LE(e.down - hello_at, 41000);
    expect_retry(e);
}

TEST_F(TimingTest, BeatEveryTwentyFiveSeconds) {
    peer.hello_answer = OK_HELLO;
    start(real());
    ASSERT_TRUE(wait([&] { return stamps.of("ping").size() >= 2; }, 53000));
    ASSERT_TRUE(first("hello"));
    qint64 prev = first("hello")->note.at;  // the beat counts from the accepted hello
    const std::vector<qint64> pings = stamps.of("ping");
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_GE(pings[i] - prev, 25000 - 100) << i;
        EXPECT_LE(pings[i] - prev, 25000 + 300) << i;
        prev = pings[i];
    }
    // And they reached the server as beats.
    ASSERT_TRUE(wait([&] { return peer.last() && peer.texts(*peer.last()).size() >= 3; }));
    const QList<Frame> t = peer.texts(*peer.last());
    for (int i = 1; i < 3; ++i) EXPECT_EQ(t[i].payload, R"({"do":"ping"})");
    EXPECT_EQ(count("down"), 0);
}

// A frame whose bytes stop arriving: the socket's own 5 s wait for the rest of a frame ends the
// connection (close 1001); the part already read is never handed on. Three cases side by side.
TEST_F(TimingTest, StallInsideAFrame) {
    const QByteArray whole = text_frame(R"({"ev":"whole","n":1})");
    const QByteArray body = R"({"ev":"half","pad":")" + QByteArray(200, 'x') + "\"}";
    struct Case {
        const char* name;
        QByteArray stalled;  // the bytes sent before the stall
    };
    const Case cases[] = {
        {"inside the payload", text_frame(body).left(60)},
        {"inside a 16-bit length header", text_frame(body).left(3)},
        {"between two frames of one message", frame(1, body.left(50), false)},
    };
    struct Run {
        RawPeer peer;
        NoteQueue q;
        LinkStamps stamps;
        std::unique_ptr<Link> link;
        qint64 stall = -1, down = -1;  // on the link's clock
        QStringList notes;
        int events = 0;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case& c : cases) {
        auto r = std::make_unique<Run>();
        ASSERT_TRUE(r->peer.listen());
        r->peer.hello_answer = OK_HELLO;
        int round = 0;
        r->peer.after_hello = [&c, &whole, round, rp = r.get()](RawPeer& p, Conn& cn) mutable {
            if (round++) return;
            p.send(cn, whole + c.stalled);
            rp->stall = link_clock_ms();  // the bytes have left the peer's socket
        };
        LinkOptions o;
        o.url = r->peer.url();
        o.version = "v1.6.5";
        r->stamps.attach(o);
        r->link = std::make_unique<Link>(&r->q, o);
        r->link->start("KEY", "FP");
        runs.push_back(std::move(r));
    }
    auto take = [&] {
        for (auto& r : runs)
            while (auto n = r->q.take()) {
                if (n->kind == "event") {
                    ++r->events;
                    continue;
                }
                if (n->kind == "down" && r->down < 0) r->down = n->at;
                r->notes << n->kind;
            }
    };
    wait(
        [&] {
            take();
            for (auto& r : runs)
                if (r->peer.attempts() < 2) return false;
            return true;
        },
        13000);
    test::spin(1000);  // and no further attempt
    take();
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& r = *runs[i];
        SCOPED_TRACE(cases[i].name);
        ASSERT_GE(r.stall, 0);
        ASSERT_GE(r.down, 0) << r.notes.join(",").toStdString();
        EXPECT_GE(r.down - r.stall, 5000 - 300);
        // Qt's own wait, then the close: the note is stamped as the link makes it.
        EXPECT_LE(r.down - r.stall, 5000 + 600);
        Conn* first = r.peer.conns()[0];
        ASSERT_FALSE(first->frames.isEmpty());
        EXPECT_EQ(first->frames.last().close_code(), 1001);
        EXPECT_EQ(r.events, 1) << "a half message was handed on";
        EXPECT_EQ(r.notes, (QStringList{"hello", "down", "hello"}));
        ASSERT_EQ(r.peer.attempts(), 2);
        const qint64 gap = r.stamps.nth("open", 1) - r.down;
        EXPECT_GE(gap, 5000 - 10);
        EXPECT_LE(gap, 5300);
        r.link->close();
    }
}
