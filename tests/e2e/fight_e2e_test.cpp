// The recorder end to end: the stand-in game plays the kit's fight of about 125 s to a clear, with
// damage digits across the bar late and the pointer on the name at the end; the real client program (on the
// stand-in service) runs the real recorder worker, the stand-in gets the fight_log judged by the game's own
// stamps of the frames it showed, the records page asks for the day, and quitting leaves no worker and no
// pictures.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "e2e_util.h"

using namespace dorzan::e2e;
using dorzan::test::spin;

namespace {

// The stand-in game (DORZAN_DEMO_FIGHT=wait): its stamps in ms of its own clock.
class Game {
  public:
    Game() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DORZAN_DEMO_FIGHT", "covered");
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

// The last line of each kind in the recorder's event file.
QMap<QString, QJsonObject> events_in(const QString& path) {
    QMap<QString, QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.isEmpty()) out[o.value("kind").toString()] = o;
    }
    return out;
}

// The number after `head` in the last log line holding it ("5 % 아래 : 117.95초" gives 117.95).
std::optional<double> logged_secs(const QString& path, const QString& head) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString text = QString::fromUtf8(f.readAll());
    const int at = text.lastIndexOf(head);
    if (at < 0) return std::nullopt;
    bool ok = false;
    const double v = text.mid(at + head.size()).section(QString::fromUtf8("초"), 0, 0).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The middles of the strong (accent) buttons at rest in a window of the night theme, top to bottom.
std::vector<QPoint> strong_buttons(const QString& win) {
    QProcess p;
    p.start("import", {"-window", win, "png:-"});
    p.waitForFinished(10000);
    const QImage img =
        QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    const QRgb fill = qRgb(0x3c, 0x46, 0x69);
    // Runs of at least 8 fill pixels (the caption splits a row) gathered into boxes of touching rows.
    std::vector<QRect> boxes;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width();) {
            int e = x;
            while (e < img.width() && (line[e] & 0xffffff) == (fill & 0xffffff)) ++e;
            if (e - x >= 8) {
                const QRect run(x, y, e - x, 1);
                auto it = std::find_if(boxes.begin(), boxes.end(), [&](const QRect& b) {
                    return b.bottom() >= y - 1 && b.left() < run.right() && run.left() < b.right();
                });
                if (it != boxes.end())
                    *it = it->united(run);
                else
                    boxes.push_back(run);
            }
            x = e + 1;
        }
    }
    std::vector<QPoint> out;
    for (const QRect& b : boxes)
        if (b.height() >= 14 && b.width() >= 30) out.push_back(b.center());
    std::sort(out.begin(), out.end(), [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); });
    return out;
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
    // The worker's own account of the fight: its event lines, its log's stamps and its pictures.
    const QString folder = home + "/전투기록", pictures = folder + "/확인";
    const QMap<QString, QJsonObject> events = events_in(folder + "/전투기록.jsonl");
    ASSERT_TRUE(events.contains("start") && events.contains("clear"))
        << QStringList(events.keys()).join(' ').toStdString();
    const QJsonObject start = events["start"], clear = events["clear"];
    const QString stamp = start.value("shot").toString().section('_', 0, 1);
    EXPECT_EQ(start.value("shot").toString(), stamp + "_시작_브리 레흐 3관.png");
    EXPECT_EQ(clear.value("start_shot").toString(), start.value("shot").toString());
    EXPECT_EQ(clear.value("end_shot").toString(), stamp + "_끝_브리 레흐 3관.png");
    EXPECT_EQ(clear.value("near_shot").toString(), stamp + "_5퍼센트_브리 레흐 3관.png");
    for (const char* k : {"start_shot", "end_shot", "near_shot"})
        EXPECT_TRUE(QFile::exists(QDir(pictures).filePath(clear.value(k).toString()))) << k;
    // The times the hub reported are the worker's: the clear as its event has it, the near mark
    // as its log line stamped the reading.
    EXPECT_NEAR(secs, clear.value("secs").toDouble(), 0.005);
    EXPECT_NEAR(near_secs, clear.value("near_secs").toDouble(), 0.005);
    const auto logged_near = logged_secs(folder + "/전투기록_진단.txt", "5 % 아래 : ");
    ASSERT_TRUE(logged_near);
    EXPECT_NEAR(near_secs, *logged_near, 0.005);

    // The records page asks for the day, which now holds the run (the stand-in answers with it):
    // the run's row offers "순위 등록", below the day's strong filter button, and it opens the
    // submission window.
    const int before_page = peer.count();
    xdo({"windowactivate", "--sync", main->id});
    xdo({"mousemove", "--window", main->id, "50", "416", "click", "1"});
    EXPECT_TRUE(peer.wait_for("fight_mine", before_page, 20000)) << "the records page did not ask";
    std::vector<QPoint> strong;
    wait_events([&] { return (strong = strong_buttons(main->id)).size() >= 2; }, 20000);
    client.shot("fight_2_records_page");
    ASSERT_GE(strong.size(), 2u) << "no run row with 순위 등록 on the records page";
    const QPoint submit = strong.back();
    xdo({"mousemove", "--window", main->id, QString::number(submit.x()), QString::number(submit.y()), "click",
         "1"});
    QString submit_win;
    EXPECT_TRUE(wait_events(
        [&] {
            submit_win = xdo({"search", "--onlyvisible", "--pid", QString::number(client.pid()), "--name",
                              "^순위 등록$"})
                             .section('\n', 0, 0);
            return !submit_win.isEmpty();
        },
        20000))
        << "순위 등록 opened no submission window";
    client.shot("fight_3_submit_window");

    // Quitting: the worker is stopped and the pictures of the run are removed.
    if (!submit_win.isEmpty()) {
        // The key goes through the server (a key sent to a window bypasses the window manager's
        // Alt+F4, and xdotool sends it so whenever the window has not yet taken the input focus);
        // pressed again until the window is gone.
        const auto submit_gone = [&] {
            return xdo({"search", "--onlyvisible", "--name", "^순위 등록$"}).isEmpty();
        };
        for (int i = 0; i < 4 && !submit_gone(); ++i) {
            xdo({"windowactivate", "--sync", submit_win});
            xdo({"key", "alt+F4"});
            wait_events(submit_gone, 5000);
        }
        EXPECT_TRUE(submit_gone()) << "the submission window did not close";
    }
    // Likewise the close, pressed again only while the client has not ended.
    std::optional<int> rc;
    for (int i = 0; i < 3 && !rc.has_value(); ++i) {
        xdo({"windowactivate", "--sync", main->id});
        xdo({"key", "alt+F4"});
        rc = client.wait_ended(i == 0 ? 30000 : 10000);
    }
    ASSERT_TRUE(rc.has_value()) << "the client did not end on close: " << client.describe();
    EXPECT_EQ(*rc, 0);
    for (qint64 pid : worker) EXPECT_FALSE(running(pid)) << "worker " << pid << " still runs";
    EXPECT_TRUE(files_in(pictures).isEmpty()) << files_in(pictures).join(", ").toStdString();
}
