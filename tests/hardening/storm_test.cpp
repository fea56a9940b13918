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
    int most_open = 0;
    for (int i = 0; i < 1000; ++i) {
        if (rng->bounded(2)) link->start("KEY", "FP");
        else link->close();
        test::spin(rng->bounded(3));
        drain();
        int open = 0;
        for (Conn* c : peer.conns()) open += !c->closed;
        most_open = std::max(most_open, open);
    }
    link->close();
    ASSERT_TRUE(wait([&] {
        for (Conn* c : peer.conns())
            if (!c->closed) return false;
        return true;
    }));
    link->join();
    // An older generation may still be closing while the next opens: two at most, never more.
    EXPECT_LE(most_open, 2);
    drain();
    notes.clear();
    test::spin(300);
    EXPECT_EQ(count("hello") + count("down") + count("event"), 0) << "a note after close";
    link.reset();
    test::spin(200);
    EXPECT_LE(entries("/proc/self/task"), threads + 1);
    EXPECT_LE(entries("/proc/self/fd"), fds + 2);
}
