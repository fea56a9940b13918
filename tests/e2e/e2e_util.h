#pragma once
// What the end-to-end tests share: the stand-in program with every frame it received, the real
// client program on a private data folder, and xdotool for its windows.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

#include "support/qt_test_util.h"
#include "support/wait_events.h"

namespace dorzan::e2e {

using dorzan::test::wait_events;
using dorzan::test::wait_until;

inline const QString BIN = qEnvironmentVariable("DORZAN_TEST_BIN");
// xdotool takes the name as a pattern that may match part of a title, so windows whose title
// merely contains this text are found too.
inline const QString TITLE = QStringLiteral("케르노아 도르잔");
constexpr int START_WAIT = 60000;  // an ASan build starting on a loaded machine

struct Seen {
    qint64 at;  // ms since the test started
    QJsonObject frame;
};

// The stand-in program; every frame it receives, with the time the test read it.
class StandIn {
  public:
    // The output is connected before the program starts, so its first lines are not missed. The
    // clock is held by reference and must outlive this object.
    explicit StandIn(const QElapsedTimer& clock) : clock_(clock) {
        QObject::connect(&proc_, &QProcess::readyReadStandardOutput, [this] { read(); });
        proc_.start(BIN + "/dorzan_peer", {"0", "0"});  // ports of the system's choosing
    }
    ~StandIn() {
        // Killed and waited for while the members still exist, since output arriving during the
        // wait is still handled by read().
        proc_.kill();
        proc_.waitForFinished(3000);
    }
    // Until this has returned true, server() and database() may be empty.
    bool ready() {
        return wait_until([&] { return listening_; }, 10000);
    }
    // `from` is an index, not a time. Take count() before an action, say 12, and the search starts
    // at seen_[12], leaving out the 12 earlier frames. The result is a copy and stays valid while
    // the list grows.
    std::optional<Seen> find(const QString& kind, int from = 0) const {
        for (size_t i = size_t(from); i < seen_.size(); ++i)
            if (seen_[i].frame.value("do").toString() == kind) return seen_[i];
        return std::nullopt;
    }
    int count() const { return int(seen_.size()); }
    // The addresses the stand-in listens on, for the client it serves.
    QString server() const { return server_; }
    QString database() const { return database_; }
    bool wait_for(const QString& kind, int from, int ms) {
        return wait_events([&] { return find(kind, from).has_value(); }, ms);
    }

  private:
    void read() {
        buf_ += proc_.readAllStandardOutput();
        int nl;
        // Output comes in arbitrary pieces: complete lines are taken off the front, and an
        // unfinished one stays in buf_ until its newline arrives.
        while ((nl = buf_.indexOf('\n')) >= 0) {
            const QByteArray line = buf_.left(nl);
            buf_.remove(0, nl + 1);
            if (line.startsWith("peer: service")) {
                // "peer: service ws://127.0.0.1:P, database http://127.0.0.1:Q"
                const QList<QByteArray> words = line.split(' ');
                if (words.size() >= 5) {
                    server_ = QString::fromUtf8(words[2]).chopped(1);
                    database_ = QString::fromUtf8(words[4]);
                }
                listening_ = true;
            }
            if (!line.startsWith("peer: {")) continue;
            // Skips the six characters of "peer: " and keeps the brace. A line that does not parse
            // gives an empty object and is dropped.
            const QJsonObject o = QJsonDocument::fromJson(line.mid(6)).object();
            if (!o.isEmpty()) seen_.push_back({clock_.elapsed(), o});
        }
    }
    const QElapsedTimer& clock_;
    QProcess proc_;
    QByteArray buf_;
    bool listening_ = false;
    QString server_, database_;
    std::vector<Seen> seen_;
};

// Blocks for up to 5 s, and no frames are read meanwhile, so theirs are stamped later. A failed
// command usually gives an empty string, which callers take as "no window".
inline QString xdo(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct Win {
    QString id;
    QRect geo;
};

// The client's visible top-level windows.
inline std::vector<Win> windows_of(qint64 pid) {
    std::vector<Win> out;
    const QStringList ids = xdo({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", TITLE})
                                .split('\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        QRect g;
        for (const QString& kv : xdo({"getwindowgeometry", "--shell", id}).split('\n')) {
            const QString k = kv.section('=', 0, 0), v = kv.section('=', 1);
            if (k == "X") g.moveLeft(v.toInt());
            if (k == "Y") g.moveTop(v.toInt());
            if (k == "WIDTH") g.setWidth(v.toInt());
            if (k == "HEIGHT") g.setHeight(v.toInt());
        }
        // A window that vanished after the search reports no geometry and keeps a width of 0, so
        // it is left out here, as are windows one pixel wide or high.
        if (g.width() > 1 && g.height() > 1) out.push_back({id, g});
    }
    return out;
}

inline std::optional<Win> window_sized(qint64 pid, const std::function<bool(QSize)>& ok) {
    for (const Win& w : windows_of(pid))
        if (ok(w.geo.size())) return w;
    return std::nullopt;
}

class Client {
  public:
    Client(const StandIn& peer, const QString& data_parent, const QString& out_dir) : out_dir_(out_dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DORZAN_TEST_SERVER", peer.server());
        env.insert("DORZAN_TEST_SUPA_URL", peer.database());
        env.remove("DORZAN_DEMO_FIGHT");
        // Gives the client its own data folder; two clients given the same parent share the stored
        // key, as a second start needs.
        env.insert("XDG_DATA_HOME", data_parent);
        env.remove("LOCALAPPDATA");
        env.remove("APPDATA");
        // Forces X11 windows, which xdotool can find and click.
        env.insert("QT_QPA_PLATFORM", "xcb");
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedChannels);
        proc_.start(BIN + "/dorzan_e2e_client", {});
        proc_.waitForStarted(5000);
    }
    ~Client() {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    qint64 pid() const { return pid_ ? pid_ : proc_.processId(); }
    // Until the program ended by itself; its exit code, or nothing.
    std::optional<int> wait_ended(int ms) {
        // QProcess reports 0 once the program has ended, so the id is saved first and pid() still
        // answers afterwards.
        pid_ = pid();
        if (!dorzan::test::wait_until([&] { return proc_.state() == QProcess::NotRunning; }, ms))
            return std::nullopt;
        return proc_.exitCode();
    }
    bool running() const { return proc_.state() == QProcess::Running; }
    // For a failure message: is it still running, and which windows does it have.
    std::string describe() const {
        QString d =
            running() ? QStringLiteral("running") : QStringLiteral("ended with %1").arg(proc_.exitCode());
        // Searches without the title and visibility filters, so hidden or unexpected windows show
        // up in the message too.
        const QStringList ids =
            xdo({"search", "--pid", QString::number(pid())}).split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            d += "; " + xdo({"getwindowname", id}) + " " + xdo({"getwindowgeometry", id}).simplified();
        return d.toStdString();
    }
    void shot(const QString& name) const {
        // Captures the whole screen, not just the client, and returns when the picture is written.
        QProcess::execute("import", {"-window", "root", out_dir_ + "/" + name + ".png"});
    }

  private:
    QString out_dir_;
    QProcess proc_;
    qint64 pid_ = 0;
};

}  // namespace dorzan::e2e
