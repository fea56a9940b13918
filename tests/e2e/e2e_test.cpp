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

#include "e2e_util.h"
#include "support/qt_test_util.h"

using dorzan::test::spin;
using dorzan::test::wait_until;

namespace {

using namespace dorzan::e2e;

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
        Client client(peer, data_, shots_);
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
        Client client(peer, data_, shots_);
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
