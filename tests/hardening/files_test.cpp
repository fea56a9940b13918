// The account key file under faults: kill -9 mid-write, a full disk, its mode, and where the key
// may appear.
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "hostile_fixture.h"
#include "hub/account_key.h"
#include "ui/platform_services.h"

using namespace dorzan;
using namespace dorzan::hostile;

namespace {

QString writer() {
    return qEnvironmentVariable("DORZAN_TEST_BIN") + "/hardening_key_writer";
}

std::optional<QJsonObject> read_key_in(const QString& dir) {
    QFile f(dir + "/" + QString::fromUtf8(ACCOUNT_KEY_FILE));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll());
    if (!d.isObject()) return std::nullopt;
    return d.object();
}

int mode_of(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

}  // namespace

TEST(KeyFile, SurvivesKillNineMidWrite) {
    QTemporaryDir dir;
    set_base_dir(dir.path());
    // What a writer killed between linking its copy and renaming it leaves behind: a copy of a key.
    const QString left = account_key_path() + ".Ab12Cd";
    {
        QFile f(left);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"code":"LEFT","fp":"FP","when":1})");
    }
    ASSERT_TRUE(write_account_key("FIRST", "FP"));
    EXPECT_FALSE(QFile::exists(left));
    int torn = 0, empty = 0;
    for (int i = 0; i < 200; ++i) {
        QProcess p;
        p.start(writer(), {dir.path(), "loop"});
        ASSERT_TRUE(p.waitForStarted());
        // Kill it at a random point of its writes (start-up of the process included).
        QThread::msleep(QRandomGenerator::global()->bounded(20, 120));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        const auto o = read_key_in(dir.path());
        if (!o)
            ++torn;
        else if (o->value("code").toString().isEmpty())
            ++empty;
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(empty, 0);
    // No temporary files are left to grow the folder (a killed writer leaves at most its own).
    EXPECT_LE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(KeyFile, FullDiskKeepsTheOldFile) {
    if (QStandardPaths::findExecutable("unshare").isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs unshare and root for a private mount namespace";
    QTemporaryDir dir;
    const QString script = QStringLiteral(
                               "mount -t tmpfs -o size=256k tmpfs '%1' && '%2' '%1' full && "
                               "cat '%1/%3' && echo && cat '%1/%4'")
                               .arg(dir.path(), writer(), QString::fromUtf8(ACCOUNT_KEY_FILE),
                                    QString::fromUtf8(DIAG_FILE_NAME));
    QProcess p;
    p.start("unshare", {"-m", "--propagation", "private", "sh", "-c", script});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0 && out.isEmpty())
        GTEST_SKIP() << "no private mount namespace here: " << p.readAllStandardError().toStdString();
    const QStringList lines = out.split('\n');
    ASSERT_GE(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[0], "refused");
    const QJsonObject old = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(old.value("code").toString(), "OLD-CODE") << lines[1].toStdString();
    EXPECT_EQ(out.count(QStringLiteral("계정키 저장 실패")), 1) << out.toStdString();
}

TEST(KeyFile, IsTheUsersAloneAfterFirstWriteAndRewrite) {
    QTemporaryDir dir;
    set_base_dir(dir.path());
    const mode_t old = ::umask(0);  // the widest umask: the mode must not come from it
    ASSERT_TRUE(write_account_key("ONE", "FP"));
    EXPECT_EQ(mode_of(account_key_path()), 0600);
    ::chmod(QFile::encodeName(account_key_path()).constData(), 0644);
    ASSERT_TRUE(write_account_key("TWO", "FP"));
    EXPECT_EQ(mode_of(account_key_path()), 0600);
    ::umask(old);
}

TEST_F(HostileTest, CanaryKeyOnlyInTheKeyFileAndTheHello) {
    QTemporaryDir dir;
    set_base_dir(dir.path());
    const QString canary = "CANARY-7f3a9c2e41d8b6";
    ASSERT_TRUE(write_account_key(canary, "FP"));
    // A run that greets, drops, is refused and breaks framing: every path that writes a line.
    int round = 0;
    peer.hello_answer = OK_HELLO;
    peer.after_hello = [&](RawPeer& p, Conn& c) {
        switch (round++) {
            case 0:
                p.send(c, frame(1, "\xe3\x85", false) + frame(0, "\x8b"));
                break;
            case 1:
                p.send(c, frame(3, "x"));
                break;
            default:
                p.reset(c);
        }
    };
    LinkOptions o;
    o.url = peer.url();
    o.timing = scaled(100);
    link = std::make_unique<Link>(&q, o);
    link->start(read_account_key()->value("code").toString(), device_id());
    ASSERT_TRUE(wait([&] { return peer.attempts() >= 4; }));
    link->close();
    EXPECT_TRUE(QString::fromUtf8(peer.texts(*peer.conns()[0])[0].payload).contains(canary));
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        if (path == account_key_path()) continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(canary.toUtf8())) << path.toStdString();
    }
    EXPECT_GE(files, 2);  // the key file and at least the diagnostic log
}
