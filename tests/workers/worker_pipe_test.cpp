// The pipe between hub and worker: framing, the bounded writer, and real worker processes.
#include "hub/worker_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "hub/workers.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"
#include "ui/ui_test_scopes.h"

using namespace dorzan;
using dorzan::test::wait_until;

namespace {

QByteArray raw_frame(const QByteArray& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    QByteArray f;
    f.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return f + body;
}

QByteArray padded_object(qsizetype total) {
    // {"p":"xxxx"} of exactly `total` bytes
    return "{\"p\":\"" + QByteArray(total - 8, 'x') + "\"}";
}

QString stub_path() {
    return qEnvironmentVariable("DORZAN_TEST_BIN") + "/worker_stub";
}

// A process that ended and was reaped, or a zombie nobody reaps in this container.
bool process_gone(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && s.size() > close + 2 && s.at(close + 2) == 'Z';
}

}  // namespace

TEST(WorkerFrames, DecoderCases) {
    const QByteArray a = encode_frame({{"n", 1}});
    const QByteArray b = encode_frame({{"n", 2}, {"t", QString::fromUtf8("한글 줄")}});
    const QByteArray big = raw_frame(padded_object(WORKER_FRAME_MAX + 1));
    const QByteArray max = raw_frame(padded_object(WORKER_FRAME_MAX));
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        std::vector<int> want;  // the `n` of each object out; -1 for the full-size frame
        int bad;
        bool mid;
    };
    const std::vector<Case> cases = {
        {"one frame", {a}, {1}, 0, false},
        {"split inside the header and the body", {a.left(2), a.mid(2, 5), a.mid(7)}, {1}, 0, false},
        {"two frames in one read", {a + b}, {1, 2}, 0, false},
        {"a frame and half of the next", {a + b.left(9)}, {1}, 0, true},
        {"one byte at a time", {}, {1, 2}, 0, false},
        {"exactly 1 MiB is taken", {max, a}, {-1, 1}, 0, false},
        {"1 MiB + 1 is skipped whole", {big.left(1000), big.mid(1000), a}, {1}, 1, false},
        {"1 MiB + 1 in one read with the next", {big + b}, {2}, 1, false},
        {"invalid JSON", {raw_frame("{\"n\": 1"), a}, {1}, 1, false},
        {"a list is not an object", {raw_frame("[1,2]"), raw_frame("\"x\""), b}, {2}, 2, false},
        {"end of file mid-frame", {a.left(a.size() - 1)}, {}, 0, true},
        {"end of file inside the header", {QByteArray(2, '\0')}, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int bad = 0;
        FrameDecoder dec([&](const QString&) { ++bad; });
        std::vector<QJsonObject> out;
        std::vector<QByteArray> chunks = c.chunks;
        if (chunks.empty())
            for (char ch : a + b) chunks.push_back(QByteArray(1, ch));
        for (const QByteArray& ch : chunks) dec.feed(ch.constData(), ch.size(), out);
        std::vector<int> got;
        for (const QJsonObject& o : out) got.push_back(o.contains("p") ? -1 : o.value("n").toInt());
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(bad, c.bad);
        EXPECT_EQ(dec.mid_frame(), c.mid);
    }
    EXPECT_TRUE(encode_frame({{"p", QString(WORKER_FRAME_MAX, 'x')}}).isEmpty());
}

TEST(WorkerFrames, WriterNeverWaitsAndNeverTears) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const QJsonObject note{{"kind", "now"}, {"pad", QString(3000, 'x')}};
    int accepted = 0;
    {
        FrameWriter w(fds[1], 8);
        // Nobody reads: the pipe fills, then the queue; the rest is dropped at once.
        for (int i = 0; i < 200; ++i) accepted += w.post(note) ? 1 : 0;
        EXPECT_LT(accepted, 200);
        EXPECT_GE(accepted, 8);
        // Read everything while the writer drains its queue on its own thread.
        std::vector<QJsonObject> out;
        FrameDecoder dec;
        char buf[4096];
        while (static_cast<int>(out.size()) < accepted) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            ASSERT_GT(n, 0);
            dec.feed(buf, n, out);
        }
        EXPECT_EQ(static_cast<int>(out.size()), accepted);
        EXPECT_FALSE(dec.mid_frame());
        EXPECT_EQ(out.back(), note);
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

class WorkerProcTest : public ::testing::Test {
  protected:
    std::shared_ptr<FrameQueue> q = std::make_shared<FrameQueue>();
    WorkerProc proc;
    std::vector<QJsonObject> got;

    void start(QJsonObject first = {}) {
        WorkerSpawn s;
        s.program = stub_path();
        s.args = worker_args("echo", {"--opt", "한글"});
        s.first = first;
        QString err;
        ASSERT_TRUE(proc.start("echo", s, q, &err)) << err.toStdString();
    }
    bool wait_frames(size_t n, int ms = 20000) {
        return wait_until(
            [&] {
                for (auto& o : q->take(1000)) got.push_back(std::move(o));
                return got.size() >= n;
            },
            ms);
    }
};

TEST_F(WorkerProcTest, StartsWithItsFirstFrameAndEchoesInOrder) {
    start({{"folder", "/tmp/x"}});
    ASSERT_TRUE(wait_frames(1));
    const QJsonObject hello = got[0];
    // Stray output of the worker went to standard error: the first frame is the worker's own.
    EXPECT_EQ(hello.value("kind").toString(), "first");
    EXPECT_EQ(hello.value("first").toObject().value("folder").toString(), "/tmp/x");
    EXPECT_EQ(hello.value("first").toObject().value("data").toString(), base_dir());
    EXPECT_EQ(hello.value("args").toArray(), QJsonArray({"--opt", QString::fromUtf8("한글")}));
    EXPECT_FALSE(hello.value("gui").toBool());
    EXPECT_EQ(hello.value("pid").toInteger(), proc.pid());

    const int n = 2000;
    int sent = 0;
    for (int i = 0; i < n; ++i)
        while (!proc.send({{"cmd", "echo"}, {"n", i}})) QThread::msleep(1), ++sent;
    ASSERT_TRUE(wait_frames(n + 1));
    for (int i = 0; i < n; ++i) ASSERT_EQ(got[i + 1].value("n").toInt(), i);
    EXPECT_TRUE(proc.alive());

    proc.stop(QJsonObject{{"cmd", "quit"}}, 5000, 2000);
    ASSERT_TRUE(proc.wait_stopped(20000));
    EXPECT_EQ(proc.exit_code(), 0);
    EXPECT_FALSE(proc.alive());
}

TEST_F(WorkerProcTest, ExitCodesAndTermination) {
    start();
    ASSERT_TRUE(wait_frames(1));
    proc.send({{"cmd", "exit"}, {"code", 7}});
    ASSERT_TRUE(wait_until([&] { return !proc.alive(); }, 20000));
    EXPECT_EQ(proc.exit_code(), 7);
    EXPECT_TRUE(wait_until([&] { return proc.pipe_closed(); }));
    proc.stop(std::nullopt, 0, 0);

    // The same handle starts a new process once the old one ended (as a watchdog restart does).
    const qint64 first_pid = proc.pid();
    got.clear();
    start();
    EXPECT_NE(proc.pid(), first_pid);
    ASSERT_TRUE(wait_frames(1));
    EXPECT_EQ(got[0].value("pid").toInteger(), proc.pid());
    proc.stop(QJsonObject{{"cmd", "quit"}}, 5000, 2000);
    ASSERT_TRUE(proc.wait_stopped(20000));
    EXPECT_EQ(proc.exit_code(), 0);

    // A worker that ignores its quit is terminated after the grace.
    WorkerProc deaf;
    WorkerSpawn s;
    s.program = stub_path();
    s.args = worker_args("echo");
    ASSERT_TRUE(deaf.start("echo", s, q));
    deaf.send({{"cmd", "deaf"}});
    deaf.stop(QJsonObject{{"cmd", "quit"}}, 300, 5000);
    ASSERT_TRUE(deaf.wait_stopped(20000));
    EXPECT_EQ(deaf.exit_code(), 128 + SIGTERM);

    // A program that cannot start says why and leaves no process.
    WorkerProc none;
    s.program = "/nonexistent/worker";
    QString err;
    EXPECT_FALSE(none.start("echo", s, q, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(none.alive());
}

TEST_F(WorkerProcTest, StopReturnsWithinTheGraceAndANewWorkerStartsBesideIt) {
    start();
    ASSERT_TRUE(wait_frames(1));
    ASSERT_TRUE(proc.send({{"cmd", "stubborn"}}));
    const qint64 old_pid = proc.pid();
    proc.stop(QJsonObject{{"cmd", "quit"}}, 120000, 500);
    // Back before the grace ran out: the worker, which answers quit but goes on, still runs.
    EXPECT_FALSE(process_gone(old_pid));
    EXPECT_FALSE(proc.exit_code());

    // The handle starts the next worker at once; what the stopped one still sends lands on the
    // same queue as its successor's frames.
    start();
    EXPECT_NE(proc.pid(), old_pid);
    ASSERT_TRUE(wait_frames(3));
    QStringList kinds;
    for (size_t i = 1; i < got.size(); ++i) kinds << got[i].value("kind").toString();
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"bye", "first"}));
    ::kill(static_cast<pid_t>(old_pid), SIGKILL);  // not to wait out its grace
    EXPECT_TRUE(wait_until([&] { return process_gone(old_pid); }, 20000));
}

TEST_F(WorkerProcTest, TheEndOfTheProgramWaitsBoundedThenKills) {
    start();
    ASSERT_TRUE(wait_frames(1));
    proc.send({{"cmd", "stubborn"}});
    proc.stop(QJsonObject{{"cmd", "quit"}}, 120000, 500);
    EXPECT_FALSE(proc.wait_stopped(0));
    WorkerProc::finish_stops(0);
    ASSERT_TRUE(proc.wait_stopped(20000));
    EXPECT_EQ(proc.exit_code(), 128 + SIGKILL);
    EXPECT_TRUE(proc.pipe_closed());
    WorkerProc::finish_stops(0);  // nothing left: back at once
}

TEST(WorkerLife, AHostileFirstFrameIsRefusedBeforeAnythingIsAllocated) {
    const QTemporaryDir home;
    for (const std::uint32_t announced : {0xffffffffu, std::uint32_t(WORKER_FRAME_MAX) + 1}) {
        SCOPED_TRACE(announced);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A sanitizer build fails an allocation this large instead of handing out address space.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":max_allocation_size_mb=64");
        env.insert("LOCALAPPDATA", home.path());
        p.setProcessEnvironment(env);
        p.start(stub_path(), worker_args("echo"));
        ASSERT_TRUE(p.waitForStarted(10000));
        const char head[4] = {char(announced >> 24), char(announced >> 16), char(announced >> 8),
                              char(announced)};
        p.write(QByteArray(head, 4) + QByteArray(64, 'x'));
        p.waitForBytesWritten(10000);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().right(2000).toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());  // it never got to its hello
    }
}

TEST(WorkerLife, EndsWhenItsHubDies) {
    QProcess hub;
    hub.start(stub_path(), {"--hub"});
    ASSERT_TRUE(hub.waitForStarted(10000));
    ASSERT_TRUE(wait_until([&] { return hub.canReadLine(); }, 20000));
    const qint64 worker = hub.readLine().trimmed().toLongLong();
    ASSERT_GT(worker, 0);
    EXPECT_FALSE(process_gone(worker));
    hub.kill();  // no chance to stop its worker
    ASSERT_TRUE(hub.waitForFinished(10000));
    EXPECT_TRUE(wait_until([&] { return process_gone(worker); }, 20000));
}

TEST(WorkerLife, UnknownWorkerAndNoMarker) {
    QProcess p;
    p.start(stub_path(), worker_args("nosuch"));
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2);
    p.start(stub_path(), {});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 9);  // the stub's own answer: no worker was asked for
}

TEST(WorkerSetUp, LeavesTheDefaultDataFolderAlone) {
    // The worker's default data folder holds item pictures of an older version; the hub's is elsewhere.
    QTemporaryDir home, hub;
    test::EnvScope env;
    env.set("LOCALAPPDATA", "");
    env.set("APPDATA", "");
    env.set("XDG_DATA_HOME", home.path().toUtf8());
    const QString picture = home.path() + "/" + QString::fromUtf8(DATA_FOLDER_NAME) + "/icons/a.png";
    test::touch(picture);
    test::BaseDirScope keep(hub.path());

    auto q = std::make_shared<FrameQueue>();
    WorkerProc proc;
    WorkerSpawn s;
    s.program = stub_path();
    s.args = worker_args("setup");
    ASSERT_TRUE(proc.start("setup", s, q));
    std::vector<QJsonObject> got;
    ASSERT_TRUE(wait_until(
        [&] {
            for (auto& o : q->take(10)) got.push_back(std::move(o));
            return !got.empty();
        },
        20000));
    EXPECT_EQ(got[0].value("base").toString(), hub.path());
    EXPECT_TRUE(QFile::exists(picture));
    proc.stop(QJsonObject{{"cmd", "quit"}}, 5000, 2000);
}
