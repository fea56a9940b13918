// The recorder end to end: the stand-in game plays the kit's fight of about 125 s to a clear, the
// real client program (on the stand-in service) runs the real recorder worker, the stand-in gets
// the fight_log judged by the game's own stamps of the frames it showed, the records page asks
// for the day, and quitting leaves no worker and no pictures.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include "e2e_util.h"

using namespace dorzan::e2e;
using dorzan::test::spin;

namespace {

// The stand-in game (DORZAN_DEMO_FIGHT=wait): its stamps in ms of its own clock.
class Game {
  public:
    Game() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DORZAN_DEMO_FIGHT", "wait");
        env.insert("QT_QPA_PLATFORM", "xcb");
        proc_.setProcessEnvironment(env);
        QObject::connect(&proc_, &QProcess::readyReadStandardOutput, [this] {
            buf_ += proc_.readAllStandardOutput();
            int nl;
            while ((nl = buf_.indexOf('\n')) >= 0) {
                const QList<QByteArray> w = buf_.left(nl).split(' ');
                buf_.remove(0, nl + 1);
                if (w.size() == 3 && w[0] == "game:") stamps[QString::fromLatin1(w[1])] = w[2].toLongLong();
            }
        });
        proc_.start(BIN + "/dorzan_demo_game", {});
        proc_.waitForStarted(5000);
    }
    ~Game() {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
    void fight() {
        proc_.write("fight\n");
        proc_.waitForBytesWritten(1000);
    }
    // Seconds between two stamps.
    double secs(const QString& from, const QString& to) const {
        return double(stamps.value(to) - stamps.value(from)) / 1000.0;
    }
    QMap<QString, qint64> stamps;

  private:
    QProcess proc_;
    QByteArray buf_;
};

// The children of a process running the named worker.
std::vector<qint64> workers_of(qint64 parent, const char* name) {
    std::vector<qint64> out;
    const QByteArray flag = QByteArray("--dorzan-worker=") + name;
    for (const QString& d : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = d.toLongLong(&ok);
        if (!ok) continue;
        QFile stat("/proc/" + d + "/stat"), cmd("/proc/" + d + "/cmdline");
        if (!stat.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly)) continue;
        const QByteArray st = stat.readAll();
        const QList<QByteArray> f = st.mid(st.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 1 && f[1].toLongLong() == parent && cmd.readAll().contains(flag)) out.push_back(pid);
    }
    return out;
}

// Running: present and not a zombie.
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray st = stat.readAll();
    return st.mid(st.lastIndexOf(')') + 2, 1) != "Z";
}

bool is_big(QSize s) {
    return s.width() >= 700 && s.height() >= 500;
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QStringList files_in(const QString& dir) {
    QStringList out;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) out << it.next();
    return out;
}

}  // namespace

TEST(FightEndToEnd, AKitFightToAClearIsLoggedListedAndItsPicturesGoAtQuit) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QElapsedTimer clock;
    clock.start();
    const QString data = tmp.path() + "/data", home = data + "/도르잔";
    QDir().mkpath(home);
    const QString shots_out = QDir::currentPath() + "/e2e_shots";
    QDir().mkpath(shots_out);
    // The stand-in's demo account, and closing the main window ends the program.
    write_file(home + "/계정키.json", R"({"code":"demo-key","fp":"","when":0})");
    write_file(home + "/창닫기.json", R"({"close":"quit","told":true})");

    StandIn peer(clock);
    ASSERT_TRUE(peer.ready()) << "the stand-in did not start";
    Game game;
    std::optional<QString> game_win;
    ASSERT_TRUE(wait_events(
        [&] {
            const QString id = xdo({"search", "--onlyvisible", "--name", "^케르노아$"}).section('\n', 0, 0);
            if (!id.isEmpty()) game_win = id;
            return game_win.has_value();
        },
        30000))
        << "no game window";

    Client client(peer, data, shots_out);
    ASSERT_TRUE(peer.wait_for("hello", 0, START_WAIT)) << "no hello: " << client.describe();
    std::optional<Win> main;
    ASSERT_TRUE(
        wait_events([&] { return (main = window_sized(client.pid(), is_big)).has_value(); }, START_WAIT))
        << "no main window: " << client.describe();
    // The recorder starts a few seconds after the main window.
    std::vector<qint64> worker;
    ASSERT_TRUE(wait_events([&] { return !(worker = workers_of(client.pid(), "fight")).empty(); }, 60000))
        << "no recorder worker: " << client.describe();
    // The patch notes open a moment after the main window, later on a loaded machine: they must not
    // come up over the game once it is raised (the worker would read them instead of the bar).
    wait_events(
        [&] {
            return !xdo({"search", "--onlyvisible", "--pid", QString::number(client.pid()), "--name",
                         QStringLiteral("업데이트 소식")})
                        .isEmpty();
        },
        30000);
    // The game above the client, as a player has it while fighting; the worker's passes begin.
    xdo({"windowactivate", "--sync", *game_win});
    spin(5000);
    const int from = peer.count();
    game.fight();

    // About 125 s of fight; the worker reports the clear once the bar stayed empty. The game stays
    // above whatever the client opens meanwhile (notices, popups), as the player's game window does.
    QTimer raise;
    QObject::connect(&raise, &QTimer::timeout, [&] { xdo({"windowraise", *game_win}); });
    raise.start(3000);
    ASSERT_TRUE(peer.wait_for("fight_log", from, 240000))
        << "no fight_log; the game showed: " << QStringList(game.stamps.keys()).join(' ').toStdString()
        << "; " << client.describe();
    raise.stop();
    const qint64 log_at = QDateTime::currentMSecsSinceEpoch();
    client.shot("fight_1_after_clear");
    ASSERT_TRUE(game.stamps.contains("bar") && game.stamps.contains("near") && game.stamps.contains("zero"));
    const QJsonObject log = peer.find("fight_log", from)->frame;
    EXPECT_EQ(log.value("result").toString(), "clear") << QJsonDocument(log).toJson().toStdString();
    EXPECT_EQ(log.value("boss").toString(), "브리 레흐 3관");
    EXPECT_EQ(log.value("font").toString(), "나눔고딕");
    EXPECT_EQ(log.value("size").toInt(-1), 0);
    EXPECT_TRUE(log.value("diag").isNull());
    // The worker judges by the frames it read, each some time after the game showed it: on a loaded
    // machine seconds after, at either end. So what is checked here holds whatever that lag: the
    // fight no longer than from the bar's first showing to the report, the near mark before its end.
    // How close the times come is measured on the kit's frames with the clock injected
    // (test_fights_kit).
    const double secs = log.value("secs").toDouble(), near_secs = log.value("near_secs").toDouble();
    EXPECT_GT(near_secs, 0.0);
    EXPECT_LT(near_secs, secs);
    EXPECT_LE(secs, double(log_at - game.stamps.value("bar")) / 1000.0);
    const QString pictures = home + "/전투기록/확인";
    EXPECT_GE(files_in(pictures).size(), 2) << "the start and end pictures of the clear";

    // The records page asks for the day, which now holds the run (the stand-in answers with it).
    const int before_page = peer.count();
    xdo({"windowactivate", "--sync", main->id});
    xdo({"mousemove", "--window", main->id, "50", "416", "click", "1"});
    EXPECT_TRUE(peer.wait_for("fight_mine", before_page, 20000)) << "the records page did not ask";
    spin(1500);
    client.shot("fight_2_records_page");

    // Quitting: the worker is stopped and the pictures of the run are removed.
    xdo({"key", "--window", main->id, "alt+F4"});
    const auto rc = client.wait_ended(30000);
    ASSERT_TRUE(rc.has_value()) << "the client did not end on close: " << client.describe();
    EXPECT_EQ(*rc, 0);
    for (qint64 pid : worker) EXPECT_FALSE(running(pid)) << "worker " << pid << " still runs";
    EXPECT_TRUE(files_in(pictures).isEmpty()) << files_in(pictures).join(", ").toStdString();
}
