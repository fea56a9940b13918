// Start-up: the version gate, the start-up check's notes, the self-test, the single-instance guard.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <thread>

#include "hub/account_key.h"
#include "hub/app.h"
#include "hub/selftest.h"
#include "hub/single_instance.h"
#include "hub/startup_check.h"
#include "support/qt_test_util.h"

using namespace dorzan;

namespace {
// Listening on port 0 makes the system pick an unused loopback port. The server is destroyed on
// return, so nothing holds the number afterwards and callers should bind it soon.
quint16 free_port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}
}  // namespace

TEST(VersionGate, ComparesNumbersAsIntegers) {
    struct Case {
        QJsonObject config;
        bool gated;
    };
    // Compared as text, "v1.6.10" would sort before "v1.6.5" and go ungated; as integers 10 is
    // above 5, so it is gated. An equal version passes, and a missing, empty or non-string minimum
    // gates nothing.
    const QList<Case> cases{
        {{}, false},
        {{{"min_version", ""}}, false},
        {{{"min_version", "v1.6.5"}}, false},
        {{{"min_version", "v1.6.4"}}, false},
        {{{"min_version", "v1.6.10"}}, true},
        {{{"min_version", "v2.0.0"}, {"download_url", "https://x.invalid"}}, true},
        {{{"min_version", 7}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.config).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(version_gate(c.config, "v1.6.5").has_value(), c.gated);
    }
    // This is the gated pair from the table, so the dereferences below have a value to read.
    // Without a download_url the gate still applies and its url is empty.
    auto g = version_gate({{"min_version", "v1.6.10"}}, "v1.6.5");
    EXPECT_EQ(g->text, "새 버전이 나왔습니다. v1.6.10 이상으로 올려 주세요.");
    EXPECT_EQ(g->url, "");
}

TEST(StartupCheck, NotesFromConfigurationAndKey) {
    struct Case {
        QJsonObject config;
        std::optional<QString> code;  // nothing: no key file
        QString note;
        QString arg;
    };
    // A missing key file and a file with an empty code both give need_code. The last case has a
    // usable key too, which shows that the version gate outranks the key.
    const QList<Case> cases{
        {{}, std::nullopt, "need_code", ""},
        {{}, QString(""), "need_code", ""},
        {{}, QString("K9"), "key_ready", "K9"},
        {{{"min_version", "v1.6.5"}}, QString("K9"), "key_ready", "K9"},
        {{{"min_version", "v1.6.10"}, {"download_url", "https://x.invalid"}},
         QString("K9"),
         "fail",
         "새 버전이 나왔습니다. v1.6.10 이상으로 올려 주세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.toStdString() + " " + c.arg.toStdString());
        // The key file outlives each App, so a case must not inherit the one written by the case
        // before it; the removal after the loop does the same for later tests.
        remove_account_key();
        if (c.code) ASSERT_TRUE(write_account_key(*c.code, "FP"));
        AppOptions o;
        o.autostart = false;
        o.version = "v1.6.5";
        o.read_config = [cfg = c.config] { return cfg; };
        App app(o, nullptr);
        app.check();
        auto n = app.q.take();
        ASSERT_TRUE(n);
        EXPECT_EQ(n->kind, c.note);
        EXPECT_EQ(n->text(0), c.arg);
        if (c.note == "fail") EXPECT_EQ(n->text(1), "https://x.invalid");
        // One check leaves exactly one note: the first take returned it and the queue is now
        // empty.
        EXPECT_FALSE(app.q.take());
    }
    remove_account_key();
}

TEST(SelfTest, ExitCodes) {
    auto all = [] {
        SelfTestChecks c;
        c.freetype = c.arrays = c.grabber = [] { return true; };
        c.find = [](const QString& n) { return "/res/" + n; };
        return c;
    };
    EXPECT_EQ(selftest(all()), 0);
    // Each turn breaks one library check and the font lookup as well. Getting 3 rather than 4
    // shows that a library failure is reported ahead of missing files.
    for (int i = 0; i < 3; ++i) {
        SelfTestChecks c = all();
        (i == 0 ? c.freetype : i == 1 ? c.arrays : c.grabber) = [] { return false; };
        c.find = [](const QString&) { return QString(); };  // the libraries come first
        EXPECT_EQ(selftest(c), 3) << i;
    }
    SelfTestChecks c = all();
    // Only names starting with "Nanum" are found, so a single missing resource is enough for 4.
    c.find = [](const QString& n) { return n.startsWith("Nanum") ? "/res/" + n : QString(); };
    EXPECT_EQ(selftest(c), 4);
    // The real libraries load here, display or not.
    SelfTestChecks real = default_selftest_checks();
    real.find = all().find;
    EXPECT_EQ(selftest(real), 0);
}

TEST(SelfTest, ProgramExitsWithoutAWindow) {
    const QString bin = qEnvironmentVariable("DORZAN_TEST_BIN") + "/dorzan";
    ASSERT_TRUE(QFile::exists(bin));
    QTemporaryDir dir;
    // The program runs from a copy in an empty directory, so the fonts beside it are only those
    // this test puts there.
    const QString copy = dir.path() + "/dorzan";
    ASSERT_TRUE(QFile::copy(bin, copy));
    auto run = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DORZAN_SELFTEST", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", dir.path());
        p.setProcessEnvironment(env);
        p.start(copy, {});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    EXPECT_EQ(run(), 4);  // no reader fonts beside it
    QDir(dir.path()).mkpath("resources");
    for (const char* f : {"NanumGothicBold.ttf", "Kernoa_Classic_TTF.ttf"}) {
        // One byte per file turns 4 into 0: the self-test asks whether the files are there, not
        // whether they hold a usable font.
        QFile font(dir.path() + "/resources/" + f);
        ASSERT_TRUE(font.open(QIODevice::WriteOnly));
        font.write("x");
    }
    EXPECT_EQ(run(), 0);

    QProcess worker;  // a worker marker this build does not know ends at once
    worker.start(copy, {"--dorzan-worker=nothing"});
    ASSERT_TRUE(worker.waitForFinished(60000));
    EXPECT_EQ(worker.exitCode(), 2);
}

namespace {
bool send_raw(quint16 port, const QByteArray& bytes) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(2000)) return false;
    s.write(bytes);
    s.waitForBytesWritten(2000);
    s.disconnectFromHost();
    return true;
}
// Sends and waits for the listener to close the connection: by then it has judged the bytes and put
// any note on the queue. The sending side stays open: an end of input would close the listener's
// socket on its own, before the judgement.
bool send_judged(quint16 port, const QByteArray& bytes) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return false;
    s.write(bytes);
    if (!s.waitForBytesWritten(5000)) return false;
    // waitForDisconnected returns false for a socket that is already unconnected, and the close
    // may have been noticed during waitForBytesWritten, so the state is tested first.
    return s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(20000);
}
}  // namespace

TEST(SingleInstance, SecondStartWakesTheFirst) {
    const quint16 port = free_port();
    OneOptions opt;
    opt.port = port;
    OneResult first = one_instance(false, opt);
    ASSERT_TRUE(first.server);
    NoteQueue q;
    {
        // The listener takes over the server that holds the port, and the inner block ends its
        // life before the last check needs the port back.
        OneListener listener(std::move(first.server), &q, 300);
        OneResult second = one_instance(false, opt);
        EXPECT_FALSE(second.server);
        EXPECT_TRUE(second.woke);
        ASSERT_TRUE(test::wait_until([&] { return !q.empty(); }));
        EXPECT_EQ(q.take()->kind, "wake");

        // The word must open the first 64 bytes; what follows does not matter.
        struct Case {
            QByteArray bytes;
            bool wakes;
        };
        // The last two cases differ in place: after "HELLO " the word is within the first 64 bytes
        // but not at their start, while 70 filler bytes push it past them.
        const QList<Case> cases{
            {"DORZAN-WAKE", true},
            {"DORZAN-WAKE\n" + QByteArray(100, 'x'), true},
            {"DORZAN-WAK", false},
            {"HELLO DORZAN-WAKE\n", false},
            {QByteArray(70, 'x') + "DORZAN-WAKE\n", false},
        };
        for (const Case& c : cases) {
            // The judgement is over once this returns, so the take below needs no waiting. It also
            // removes the case's own note, leaving the queue empty for the next.
            ASSERT_TRUE(send_judged(port, c.bytes));
            EXPECT_EQ(bool(q.take()), c.wakes) << c.bytes.left(20).toStdString();
        }
    }
    // The listener is gone with its socket: the port is free again.
    OneResult again = one_instance(false, opt);
    EXPECT_TRUE(again.server);
}

TEST(SingleInstance, BindOnlyHolderLeavesNeitherAndARestartWaits) {
    const quint16 port = free_port();
    // A bound socket that never listens takes the port yet refuses connections, so the start can
    // neither open a server nor wake anyone.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);  // bound, never listening
    OneOptions opt;
    opt.port = port;
    opt.connect_timeout_ms = 500;
    OneResult r = one_instance(false, opt);
    EXPECT_FALSE(r.server);
    EXPECT_FALSE(r.woke);

    // A restart keeps trying while the old holder lets go.
    opt.attempts = 40;
    // 40 tries 25 ms apart span about a second, well over the 200 ms after which the thread closes
    // the socket.
    opt.gap_ms = 25;
    std::thread release([fd] {
        QThread::msleep(200);
        ::close(fd);
    });
    OneResult w = one_instance(true, opt);
    release.join();
    EXPECT_TRUE(w.server);
}
