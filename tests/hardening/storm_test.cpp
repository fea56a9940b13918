// Storms with the gaps scaled down: a peer that resets every connection as soon as it asks to upgrade,
// and random starts and closes against a flapping peer. Notes carry the generation that told them;
// a mark put on the queue after each start or close splits what was already queued from what came
// after.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <iostream>
#include <map>

#include "hostile_fixture.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {

int entries(const char* dir) {
    return int(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Client sockets towards `port` that are connecting or connected, from the kernel's table (by local
// port: a socket that changes state while the table is read may be listed twice).
int client_sockets(quint16 port) {
    QFile f("/proc/self/net/tcp");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray want = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QSet<QByteArray> local;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> col = line.simplified().split(' ');
        if (col.size() < 4 || !col[2].endsWith(want)) continue;
        if (col[3] == "01" || col[3] == "02") local.insert(col[1]);  // established or connecting
    }
    return int(local.size());
}

const QString MARK = QStringLiteral("mark");

}  // namespace

class StormTest : public HostileTest {
  protected:
    // After a start or a close: nothing of an older generation may follow this on the queue.
    void mark() { q.put(Note{MARK, {}, link->gen()}); }

    // Link notes after a mark that belong to a generation older than the mark's.
    QStringList stale_after_marks() {
        drain();
        QStringList bad;
        int floor = 0;
        for (const Stamped& s : notes) {
            if (s.note.kind == MARK)
                floor = s.note.gen;
            else if (s.note.gen < floor)
                bad << s.note.kind + "@" + QString::number(s.note.gen);
        }
        return bad;
    }

    // Closes the link and waits until the peers saw every connection end and no note follows.
    void close_all(const std::vector<RawPeer*>& peers) {
        link->close();
        ASSERT_TRUE(wait([&] {
            for (RawPeer* p : peers)
                for (Conn* c : p->conns())
                    if (!c->closed) return false;
            return true;
        }));
        link->join();
        drain();
        const size_t before = notes.size();
        test::spin(300);
        drain();
        EXPECT_EQ(notes.size(), before) << "a note after close";
    }

    void expect_baseline(int fds, int threads) {
        link.reset();
        test::spin(200);
        EXPECT_LE(entries("/proc/self/task"), threads + 1);
        EXPECT_LE(entries("/proc/self/fd"), fds + 2);
    }
};

TEST_F(StormTest, AcceptThenResetCycles) {
    const int fds = entries("/proc/self/fd"), threads = entries("/proc/self/task");
    const int gap = 100;
    // Each generation gets a peer of its own, so every accept is known to be that generation's.
    std::vector<std::unique_ptr<RawPeer>> peers;
    std::vector<int> gens;
    LinkOptions o;
    o.version = "v1.6.5";
    o.timing = scaled(gap);
    link = std::make_unique<Link>(&q, o);
    auto restart = [&] {
        auto p = std::make_unique<RawPeer>();
        ASSERT_TRUE(p->listen());
        p->reset_on_request = true;
        o.url = p->url();
        link->set_options(o);
        peers.push_back(std::move(p));
        link->start("KEY", "FP");
        gens.push_back(link->gen());
        mark();
    };
    auto accepts = [&] {
        int n = 0;
        for (auto& p : peers) n += p->attempts();
        return n;
    };
    restart();
    auto* rng = QRandomGenerator::global();
    int most = 0;
    QDeadlineTimer dl(60000);
    while (accepts() < 200 && !dl.hasExpired()) {
        test::spin(1);
        drain();
        most = std::max(most, client_sockets(quint16(peers.back()->url().port())));
        if (rng->bounded(100) == 0) restart();
    }
    ASSERT_GE(accepts(), 200);
    std::vector<RawPeer*> all;
    for (auto& p : peers) all.push_back(p.get());
    close_all(all);
    EXPECT_EQ(stale_after_marks(), QStringList{});
    std::map<int, int> downs;
    for (const Stamped& s : notes) {
        if (s.note.kind == MARK) continue;
        EXPECT_EQ(s.note.kind, "down");
        ++downs[s.note.gen];
    }
    // Within one generation every attempt but the last (cut off by the restart or the close) ends in
    // one `down`, and no attempt comes closer than the gap (the peer's own accept times).
    int pairs = 0;
    for (size_t g = 0; g < peers.size(); ++g) {
        const QList<Conn*> cs = peers[g]->conns();
        const int unanswered = int(cs.size()) - downs[gens[g]];
        EXPECT_GE(unanswered, 0) << "generation " << g << ": more downs than attempts";
        EXPECT_LE(unanswered, 1) << "generation " << g << ": attempts without a down";
        for (qsizetype i = 1; i < cs.size(); ++i, ++pairs)
            EXPECT_GE(cs[i]->opened - cs[i - 1]->opened, gap - 10)
                << "generation " << g << ": attempts closer than the gap";
    }
    EXPECT_GE(pairs, 100);
    EXPECT_LE(most, 1) << "connections of the current generation at once";
    std::cout << peers.size() << " generations, " << accepts() << " accepts, " << pairs << " gaps checked\n";
    peers.clear();
    expect_baseline(fds, threads);
}

TEST_F(StormTest, StartCloseStormAgainstAFlappingPeer) {
    const int fds = entries("/proc/self/fd"), threads = entries("/proc/self/task");
    const int gap = 40;
    int round = 0;
    peer.hello_answer = OK_HELLO;
    // Connections of a start whose key is marked to live through a retry.
    auto of_key = [&](const QString& key) {
        int n = 0;
        for (Conn* c : peer.conns()) {
            const QList<Frame> t = peer.texts(*c);
            if (!t.isEmpty() && t[0].obj().value("lic").toString() == key) ++n;
        }
        return n;
    };
    peer.after_hello = [&](RawPeer& p, Conn& c) {
        const QString key = p.texts(c).value(0).obj().value("lic").toString();
        if (key.endsWith("-R")) {
            if (of_key(key) == 1) p.reset(c);  // its first connection goes, so it must retry
            return;
        }
        if (round++ % 2) p.reset(c);  // every other connection is reset at once
    };
    // Each start gets a key of its own, so the peer can tell its connections from the hello.
    std::map<QString, std::pair<qint64, int>> started;  // key: peer time of the start, generation
    LinkOptions o;
    o.url = peer.url();
    o.version = "v1.6.5";
    o.timing = scaled(gap);
    link = std::make_unique<Link>(&q, o);
    auto restart = [&](int i, bool retry = false) {
        const QString key = "KEY-" + QString::number(i) + (retry ? "-R" : "");
        started[key] = {peer.now(), 0};
        link->start(key, "FP");
        started[key].second = link->gen();
        mark();
    };
    restart(0);
    auto* rng = QRandomGenerator::global();
    int most_live = 0;
    int retried = 0;
    for (int i = 1; i <= 1000; ++i) {
        if (i % 40 == 0) {
            // Now and then a start that lives through a reset and its retry before the storm goes on.
            restart(i, true);
            const QString key = "KEY-" + QString::number(i) + "-R";
            if (test::wait_until([&] { return of_key(key) >= 2; }, 30000)) ++retried;
        } else if (rng->bounded(2)) {
            restart(i);
        } else {
            link->close();
            mark();
        }
        test::spin(int(rng->bounded(3)));
        drain();
        most_live = std::max(most_live, link->live_count());
    }
    close_all({&peer});
    expect_baseline(fds, threads);
    // The client holds the current connection and at most one older one still tearing down; counted on
    // the client, since the peer notices closes late on a busy machine.
    EXPECT_LE(most_live, 2);
    EXPECT_EQ(stale_after_marks(), QStringList{});

    // Each connection belongs to the start whose key its hello carried, when it came after that start.
    std::map<int, QList<qint64>> opened_by_gen;  // generation: accept times
    std::map<int, int> answered;                 // generation: hello answers the peer sent
    int foreign = 0;
    for (Conn* c : peer.conns()) {
        const QList<Frame> t = peer.texts(*c);
        if (t.isEmpty()) continue;
        const auto it = started.find(t[0].obj().value("lic").toString());
        if (it == started.end()) continue;
        if (c->opened < it->second.first) {
            ++foreign;  // opened before that start: an ending generation that read the newer key
            continue;
        }
        opened_by_gen[it->second.second] << c->opened;
        ++answered[it->second.second];
    }
    int pairs = 0;
    for (const auto& [g, times] : opened_by_gen)
        for (qsizetype i = 1; i < times.size(); ++i) {
            ++pairs;
            EXPECT_GE(times[i] - times[i - 1], gap - 10) << "generation " << g;
        }
    EXPECT_EQ(retried, 25) << "a start that was reset did not try again";
    EXPECT_GE(pairs, retried) << "a retry was not counted";
    // Every `hello` note's generation has a greeted connection on the peer's side.
    std::map<int, int> hellos;
    for (const Stamped& s : notes)
        if (s.note.kind == "hello") ++hellos[s.note.gen];
    for (const auto& [g, n] : hellos) EXPECT_LE(n, answered[g]) << "generation " << g;
    std::cout << started.size() << " starts, " << peer.attempts() << " accepts, " << pairs
              << " gaps checked, " << foreign << " hellos with a newer key\n";
}
