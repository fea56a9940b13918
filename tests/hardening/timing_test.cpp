// The link's waits with their real values, once each; every row runs as its own ctest entry.
#include "hostile_fixture.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {

LinkTiming real() { return LinkTiming{}; }

// The `down` note's time and the next attempt's, on the peer's clock.
struct Ends {
    qint64 down = -1, next = -1;
};

}  // namespace

class TimingTest : public HostileTest {
protected:
    Ends run_to_retry(int max_ms) {
        Ends e;
        wait([&] { return first("down") != nullptr; }, max_ms);
        if (const Stamped* d = first("down")) e.down = d->at;
        wait([&] { return peer.attempts() >= 2; }, 6000);
        if (peer.attempts() >= 2) e.next = peer.conns()[1]->opened;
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
        EXPECT_NEAR(double(e.down - peer.conns()[0]->opened), 10000, 300);
        expect_retry(e);
    }
};

TEST_F(TimingTest, UpgradeNeverAnswered) { expect_open_timeout(Upgrade::silent); }

TEST_F(TimingTest, UpgradeTrickled) { expect_open_timeout(Upgrade::trickle); }

TEST_F(TimingTest, HelloNeverAnswered) {
    start(real());
    ASSERT_TRUE(wait([&] { return peer.last() && !peer.texts(*peer.last()).isEmpty(); }));
    const qint64 hello_at = peer.texts(*peer.last())[0].at;
    const Ends e = run_to_retry(17000);
    ASSERT_GE(e.down, 0);
    EXPECT_NEAR(double(e.down - hello_at), 15000, 300);
    expect_retry(e);
}

TEST_F(TimingTest, SilentLinkAfterAGoodHello) {
    peer.hello_answer = OK_HELLO;
    peer.answer_pings = false;
    start(real());
    ASSERT_TRUE(wait([&] { return first("hello") != nullptr; }));
    const qint64 hello_at = first("hello")->at;
    const Ends e = run_to_retry(43000);
    ASSERT_GE(e.down, 0);
    EXPECT_LE(e.down - hello_at, 41000);
    expect_retry(e);
}

TEST_F(TimingTest, BeatEveryTwentyFiveSeconds) {
    peer.hello_answer = OK_HELLO;
    start(real());
    ASSERT_TRUE(wait([&] {
        Conn* c = peer.last();
        return c && peer.texts(*c).size() >= 3;
    }, 53000));
    const QList<Frame> t = peer.texts(*peer.last());
    qint64 prev = t[0].at;  // the hello; its answer went out at once
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(t[i].payload, R"({"do":"ping"})");
        EXPECT_GE(t[i].at - prev, 25000 - 100) << i;
        EXPECT_LE(t[i].at - prev, 25000 + 300) << i;
        prev = t[i].at;
    }
    EXPECT_EQ(count("down"), 0);
}
