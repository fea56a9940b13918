// The real client program against the loopback stand-in on a private X display: a first start
// without a key goes through sign-up to the main window, a later start with the stored key goes
// from the splash straight to the main window.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

#include "support/qt_test_util.h"

using dorzan::test::spin;
using dorzan::test::wait_until;

namespace {

const QString BIN = qEnvironmentVariable("DORZAN_TEST_BIN");
constexpr int WS_PORT = 47790;  // the ports the test client is built for
constexpr int RPC_PORT = 47791;
const QString TITLE = QStringLiteral("케르노아 도르잔");
constexpr int START_WAIT = 60000;  // an ASan build starting on a loaded machine

struct Seen {
    qint64 at;  // ms since the test started
    QJsonObject frame;
};

// The stand-in program; every frame it receives, with the time the test read it.
class StandIn {
  public:
    explicit StandIn(const QElapsedTimer& clock) : clock_(clock) {
        QObject::connect(&proc_, &QProcess::readyReadStandardOutput, [this] { read(); });
        proc_.start(BIN + "/dorzan_peer", {QString::number(WS_PORT), QString::number(RPC_PORT)});
    }
    ~StandIn() {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
    bool ready() {
        return wait_until([&] { return listening_; }, 10000);
    }
    std::optional<Seen> find(const QString& kind, int from = 0) const {
        for (size_t i = size_t(from); i < seen_.size(); ++i)
            if (seen_[i].frame.value("do").toString() == kind) return seen_[i];
        return std::nullopt;
    }
    int count() const { return int(seen_.size()); }
    bool wait_for(const QString& kind, int from, int ms) {
        return wait_until([&] { return find(kind, from).has_value(); }, ms);
    }

  private:
    void read() {
        buf_ += proc_.readAllStandardOutput();
        int nl;
        while ((nl = buf_.indexOf('\n')) >= 0) {
            const QByteArray line = buf_.left(nl);
            buf_.remove(0, nl + 1);
            if (line.startsWith("peer: service")) listening_ = true;
            if (!line.startsWith("peer: {")) continue;
            const QJsonObject o = QJsonDocument::fromJson(line.mid(6)).object();
            if (!o.isEmpty()) seen_.push_back({clock_.elapsed(), o});
        }
    }
    const QElapsedTimer& clock_;
    QProcess proc_;
    QByteArray buf_;
    bool listening_ = false;
    std::vector<Seen> seen_;
};

QString xdo(const QStringList& args) {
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
std::vector<Win> windows_of(qint64 pid) {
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
        if (g.width() > 1 && g.height() > 1) out.push_back({id, g});
    }
    return out;
}

std::optional<Win> window_sized(qint64 pid, const std::function<bool(QSize)>& ok) {
    for (const Win& w : windows_of(pid))
        if (ok(w.geo.size())) return w;
    return std::nullopt;
}

class Client {
  public:
    Client(const QString& data_parent, const QString& out_dir) : out_dir_(out_dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data_parent);
        env.remove("LOCALAPPDATA");
        env.remove("APPDATA");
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
    qint64 pid() const { return proc_.processId(); }
    bool running() const { return proc_.state() == QProcess::Running; }
    // For a failure message: is it still running, and which windows does it have.
    std::string describe() const {
        QString d =
            running() ? QStringLiteral("running") : QStringLiteral("ended with %1").arg(proc_.exitCode());
        const QStringList ids =
            xdo({"search", "--pid", QString::number(pid())}).split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            d += "; " + xdo({"getwindowname", id}) + " " + xdo({"getwindowgeometry", id}).simplified();
        return d.toStdString();
    }
    void shot(const QString& name) const {
        QProcess::execute("import", {"-window", "root", out_dir_ + "/" + name + ".png"});
    }

  private:
    QString out_dir_;
    QProcess proc_;
};

bool is_splash(QSize s) {
    return s == QSize(460, 620);
}
bool is_big(QSize s) {
    return s.width() >= 700 && s.height() >= 500;
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        clock_.start();
        data_ = tmp_.path() + "/data";
        QDir().mkpath(data_);
        // Screenshots stay beside the test for a look after the run.
        shots_ = QDir::currentPath() + "/e2e_shots";
        QDir().mkpath(shots_);
    }
    QString key_file() const { return data_ + "/도르잔/계정키.json"; }

    QTemporaryDir tmp_;
    QElapsedTimer clock_;
    QString data_, shots_;
};

TEST_F(EndToEnd, SignUpThenStartWithTheStoredKey) {
    StandIn peer(clock_);
    ASSERT_TRUE(peer.ready()) << "the stand-in did not start";

    // First start: no key, so the splash offers sign-up.
    {
        Client client(data_, shots_);
        std::optional<Win> splash;
        ASSERT_TRUE(wait_until([&] { return (splash = window_sized(client.pid(), is_splash)).has_value(); },
                               START_WAIT))
            << "no splash window: " << client.describe();
        // The choice button sits low in the middle of the splash; it appears once the start-up check
        // has run, so keep clicking until the sign-up window replaces the splash.
        const QStringList choice = {
            "mousemove", "--window", splash->id, QString::number(splash->geo.width() / 2),
            "583",       "click",    "1"};
        std::optional<Win> form;
        ASSERT_TRUE(wait_until(
            [&] {
                xdo(choice);
                spin(300);
                return (form = window_sized(client.pid(), is_big)).has_value();
            },
            20000))
            << "the sign-up form did not open";
        client.shot("1_signup_form");
        // The nickname field has the focus; Return sends the form.
        spin(500);
        xdo({"windowactivate", "--sync", form->id});
        xdo({"type", "--delay", "40", "Haneul"});
        xdo({"key", "Return"});
        ASSERT_TRUE(peer.wait_for("signup", 0, 10000)) << "no signup frame";
        const QJsonObject signup = peer.find("signup")->frame;
        EXPECT_EQ(signup.value("name").toString(), "Haneul");
        EXPECT_EQ(signup.value("srv").toString(), "류트");
        spin(800);
        client.shot("2_word");

        // The stand-in "sees" the shout after 3 s and hands out the key; the main window follows.
        ASSERT_TRUE(peer.wait_for("hello", 0, 20000)) << "no hello after sign-up";
        EXPECT_EQ(peer.find("hello")->frame.value("lic").toString(), "signup-key-0001");
        // The first home page asks for the profile and the Discord link.
        ASSERT_TRUE(peer.wait_for("profile", 0, 10000)) << "the main window did not open";
        EXPECT_TRUE(peer.wait_for("discord_me", 0, 5000));
        EXPECT_TRUE(wait_until([&] { return window_sized(client.pid(), is_big).has_value(); }, 5000));
        spin(1000);
        client.shot("3_main_after_signup");
        EXPECT_TRUE(client.running());

        QFile f(key_file());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no key file";
        EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().value("code").toString(), "signup-key-0001");
        EXPECT_EQ(QFileInfo(key_file()).permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFileDevice::Permissions{});
    }

    // Second start: the stored key greets at once; no sign-up, and the main window 1.4 s after the
    // greeting, when the splash has faded.
    const int from = peer.count();
    {
        Client client(data_, shots_);
        ASSERT_TRUE(wait_until([&] { return window_sized(client.pid(), is_splash).has_value(); }, START_WAIT))
            << "no splash window: " << client.describe();
        ASSERT_TRUE(peer.wait_for("hello", from, 20000)) << "no hello with the stored key";
        const Seen hello = *peer.find("hello", from);
        EXPECT_EQ(hello.frame.value("lic").toString(), "signup-key-0001");
        // The greeting's own requests go at once; the first home page's come with the main window.
        ASSERT_TRUE(peer.wait_for("friends", from, 10000));
        EXPECT_LT(peer.find("friends", from)->at - hello.at, 1000);
        ASSERT_TRUE(peer.wait_for("profile", from, 10000)) << "the main window did not open";
        EXPECT_TRUE(peer.wait_for("discord_me", from, 5000));
        const qint64 gap = peer.find("profile", from)->at - hello.at;
        // The greeting's answer comes within milliseconds on the loopback, then the 1.4 s pause.
        EXPECT_GE(gap, 1350);
        EXPECT_LE(gap, 4000);
        EXPECT_FALSE(peer.find("signup", from).has_value());
        EXPECT_TRUE(wait_until([&] { return window_sized(client.pid(), is_big).has_value(); }, 5000));
        EXPECT_TRUE(wait_until([&] { return !window_sized(client.pid(), is_splash).has_value(); }, 5000))
            << "the splash stayed";
        spin(1000);
        client.shot("4_main_with_stored_key");
        EXPECT_TRUE(client.running());

        // Every menu row, then the top bar's buttons: the client keeps running and each page asks
        // what it needs. Places are those of the fixed layout (150 px menu column, 56 px top bar).
        const Win main = *window_sized(client.pid(), is_big);
        const int menu_ys[] = {176, 208, 260, 312, 364, 416, 448, 500, 532, 564, 657, 689};
        const int from_pages = peer.count();
        auto click = [&](int x, int y) {
            xdo({"mousemove", "--window", main.id, QString::number(x), QString::number(y), "click", "1"});
            spin(500);
        };
        for (int y : menu_ys) click(50, y);
        client.shot("5_after_menu_rows");
        EXPECT_TRUE(client.running());
        // Under load the client can lag the queued clicks by seconds: wait for the requests, not the clicks.
        EXPECT_TRUE(peer.wait_for("party", from_pages, 15000)) << "the party row asks for its list";
        const int from_top = peer.count();
        for (int right : {452, 360, 268}) click(main.geo.width() - right, 27);  // messages, friends, notes
        EXPECT_TRUE(peer.wait_for("friends", from_top, 15000)) << "the friends page asks for its list";
        click(main.geo.width() - 164, 27);  // the online list opens ...
        click(main.geo.width() - 164, 27);  // ... and closes
        const int from_again = peer.count();
        click(main.geo.width() - 60, 27);  // reconnect
        EXPECT_TRUE(peer.wait_for("hello", from_again, 15000)) << "reconnecting sends a new hello";
        spin(1000);
        client.shot("6_after_top_bar");
        EXPECT_TRUE(client.running());
    }
}

}  // namespace
