// Storms with the gaps scaled down: a flapping peer under random starts and closes.
#include <QDir>
#include <QRandomGenerator>

#include "hostile_fixture.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {
int entries(const char* dir) { return int(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()); }
}  // namespace

TEST_F(HostileTest, StartCloseStormAgainstAFlappingPeer) {
    const int fds = entries("/proc/self/fd"), threads = entries("/proc/self/task");
    int round = 0;
    peer.hello_answer = OK_HELLO;
    peer.after_hello = [&](RawPeer& p, Conn& c) {
        if (round++ % 2) p.reset(c);  // every other connection is reset at once
    };
    start(scaled(20));
    auto* rng = QRandomGenerator::global();
    int most_live = 0;
    for (int i = 0; i < 1000; ++i) {
        if (rng->bounded(2)) link->start("KEY", "FP");
        else link->close();
        test::spin(rng->bounded(3));
        drain();
        most_live = std::max(most_live, link->live_count());
    }
    link->close();
    ASSERT_TRUE(wait([&] {
        for (Conn* c : peer.conns())
            if (!c->closed) return false;
        return true;
    }));
    link->join();
    // The client holds the current connection and at most one older one still tearing down; counted on
    // the client, since the peer notices closes late on a busy machine.
    EXPECT_LE(most_live, 2);
    drain();
    notes.clear();
    test::spin(300);
    EXPECT_EQ(count("hello") + count("down") + count("event"), 0) << "a note after close";
    link.reset();
    test::spin(200);
    EXPECT_LE(entries("/proc/self/task"), threads + 1);
    EXPECT_LE(entries("/proc/self/fd"), fds + 2);
}
