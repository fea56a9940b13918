/*
 * Runs a whole App against a local peer that serves both its link and its web files, with a
 * recording shell in place of real windows. Tests push events in through on_event or set routes on
 * the peer, then read the effects from the app's states and from the text lines gathered in
 * shell->calls. Network and timer work finishes in the event loop, so checks on it come after
 * wait_until or spin. A test has to call make() before it touches app or shell.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QWidget>

#include "hub/app.h"
#include "hub/rec_shell.h"
#include "peer.h"
#include "shell/app_card.h"
#include "shell/app_link_state.h"
#include "shell/close_file.h"
#include "shell/close_flow.h"
#include "shell/shell_state.h"
#include "shell/tray.h"
#include "shell/tray_state.h"
#include "shell/update.h"
#include "support/qt_test_util.h"

using namespace dorzan;

namespace {

// make() is kept apart from SetUp so that a test can first write the close file that the App reads
// at its start.
class HubTray : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer.listen());
        // The close file's path is the same for every test here, so one left by an earlier test
        // would change the starting mode.
        QFile::remove(close_file_path());
    }
    void make() {
        AppOptions o;
        o.link.url = peer.url();
        o.version = "v1.6.5";
        o.read_config = [] { return QJsonObject{}; };
        o.poll_gap = 5;
        o.autostart = false;
        app = std::make_unique<App>(o, [this](App&) {
            auto s = std::make_unique<test::RecShell>();
            s->splash_on = false;
            s->main_on = true;
            // The App owns the shell. This plain pointer is only for reading its record and is
            // valid as long as the App keeps the shell.
            shell = s.get();
            return s;
        });
        app->poll();
    }
    int count(const QString& prefix) const {
        return int(std::count_if(shell->calls.begin(), shell->calls.end(),
                                 [&](const QString& c) { return c.startsWith(prefix); }));
    }
    peer::Peer peer;
    std::unique_ptr<App> app;
    test::RecShell* shell = nullptr;
};

peer::HttpReply json(const QJsonObject& o) {
    return {200, "application/json", QJsonDocument(o).toJson()};
}

}  // namespace

TEST_F(HubTray, UpdateLookAnnouncesOnlyNewerVersionsOnce) {
    make();
    const QString path = QString::fromUtf8(UPD_PATH);
    EXPECT_EQ(upd_manifest_url(*app), peer.web_base() + path);
    struct Step {
        QJsonObject manifest;
        int notices;  // "새 버전" notices after this look
    };
    // One App goes through all the steps, so the notices add up. v1.6.10 beats v1.6.5 because 10 >
    // 5 as numbers, though it sorts lower as text; seeing it again leaves the count at 1, and
    // v1.7.0 raises it to 2.
    const Step steps[] = {
        {{{"version", "v1.6.5"}}, 0},  {{{"version", "v1.6.4"}}, 0},  {{{"notes", "no version"}}, 0},
        {{{"version", "v1.6.10"}}, 1}, {{{"version", "v1.6.10"}}, 1}, {{{"version", "v1.7.0"}}, 2},
    };
    int hits = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(QJsonDocument(s.manifest).toJson(QJsonDocument::Compact).toStdString());
        peer.route(path, json(s.manifest));
        upd_look(*app, upd_manifest_url(*app));
        ASSERT_TRUE(test::wait_until([&] { return peer.hits(path) == hits + 1; }));
        ++hits;
        // The peer counts the hit before the App has handled the reply. For steps that expect no
        // new notice there is nothing to wait for, so the loop just runs a little longer.
        test::spin(60);
        EXPECT_EQ(count("ok:새 버전 v"), s.notices);
    }
    // Stored without the leading "v" of the manifest.
    EXPECT_EQ(app->shell_state().new_ver, "1.7.0");
    EXPECT_EQ(count("show_update"), 2);
    EXPECT_TRUE(shell->calls.contains("ok:새 버전 v1.6.10 이 나왔습니다 · 위 [업데이트] 를 눌러 주세요"));
}

TEST_F(HubTray, QrDownloadsOncePerAddressAndFailuresAreNotRetried) {
    make();
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::black);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    peer.route("/qr.png", peer::HttpReply{200, "image/png", png});
    peer.route("/bad.png", peer::HttpReply{200, "image/png", "not a picture"});
    // Starts with the same valid picture, but the padding takes it over APP_QR_MAX_BYTES, so it is
    // the size that must get it refused.
    peer.route("/huge.png", peer::HttpReply{200, "image/png", png + QByteArray(APP_QR_MAX_BYTES, '\0')});
    app->shell_state().page = "home";
    auto info = [&](const QString& qr, bool linked = false) {
        app->on_event(
            {{"ev", "app_info"}, {"linked", linked}, {"rel", QJsonObject{{"qr", peer.web_base() + qr}}}});
    };
    // The second record arrives while the first download is still under way, and the third,
    // further down, after the picture is in place. Neither may start another request.
    info("/qr.png");
    info("/qr.png");
    ASSERT_TRUE(test::wait_until([&] { return !app->app_link_state().app_qr_ph.isNull(); }));
    EXPECT_EQ(app->app_link_state().app_qr_ph.size(), QSize(96, 96));
    info("/qr.png");
    test::spin(100);
    EXPECT_EQ(peer.hits("/qr.png"), 1);
    EXPECT_EQ(count("page:home!"), 4);  // three records and the picture

    for (const char* path : {"/bad.png", "/huge.png"}) {
        SCOPED_TRACE(path);
        info(path);
        info(path);
        test::spin(300);
        EXPECT_EQ(peer.hits(path), 1);
        // The good picture from before must be gone as well: an address whose download fails
        // leaves a null image, not the old code.
        EXPECT_TRUE(app->app_link_state().app_qr_ph.isNull());
    }
}

TEST_F(HubTray, CodeAndLinkEvents) {
    make();
    app->on_event({{"ev", "app_code"}, {"num", 482913}});
    // The number 482913 is kept as text. This event has no "left", so the code gets the full
    // APP_CODE_LIFE_S; the next one gives 60 seconds itself.
    ASSERT_TRUE(app->app_link_state().app_code);
    EXPECT_EQ(app->app_link_state().app_code->code, "482913");
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    EXPECT_NEAR(app->app_link_state().app_code->until - now, APP_CODE_LIFE_S, 2);
    app->on_event({{"ev", "app_code"}, {"num", "12"}, {"left", 60}});
    EXPECT_NEAR(app->app_link_state().app_code->until - now, 60, 2);

    // The first record of the run already linked: no notice, and the code is forgotten.
    app->on_event({{"ev", "app_info"}, {"linked", true}, {"device", "폰"}});
    EXPECT_FALSE(app->app_link_state().app_code);
    // Only the step from unlinked to linked is announced, so false, true, true gives one notice.
    // The last two records name no device, and the notice falls back to a general word for the
    // phone.
    app->on_event({{"ev", "app_info"}, {"linked", false}});
    app->on_event({{"ev", "app_info"}, {"linked", true}});
    app->on_event({{"ev", "app_info"}, {"linked", true}});
    EXPECT_EQ(count("ok:휴대폰 앱이 연동되었습니다 · "), 1);
    EXPECT_TRUE(shell->calls.contains("ok:휴대폰 앱이 연동되었습니다 · 휴대폰"));
}

TEST_F(HubTray, CountdownRunsOutWhileHomeShows) {
    make();
    app->shell_state().page = "home";
    app->on_event({{"ev", "app_info"}, {"linked", false}});
    app->on_event({{"ev", "app_code"}, {"num", "1234"}, {"left", 2.5}});
    QWidget home;
    app_card(*app, &home, "#12151f");
    ASSERT_TRUE(app->app_link_state().app_left_lbl);
    // With 2.5 seconds left the label rounds down to 0:02. If drawing comes more than half a
    // second after the event, 0:01 is right too.
    EXPECT_TRUE(app->app_link_state().app_left_lbl->text() == "0:02 남음" ||
                app->app_link_state().app_left_lbl->text() == "0:01 남음")
        << app->app_link_state().app_left_lbl->text().toStdString();
    // Taken before the wait, so the check below proves that running out redraws the page exactly
    // once.
    const int before = count("page:home!");
    ASSERT_TRUE(test::wait_until([&] { return !app->app_link_state().app_code; }, 6000));
    EXPECT_EQ(count("page:home!"), before + 1);
}

TEST_F(HubTray, QuitRunsItsStepsInOrder) {
    make();
    QStringList order;
    // Added out of order: quit runs them by their named step.
    auto step = [&order](const char* name) {
        return [&order, name](App& a) {
            // The suffix would reveal a tray still present while a step runs; the expected list
            // has none.
            order << QString::fromUtf8(name) + (a.tray_state().tray ? "+tray" : "");
        };
    };
    app->hooks.quit.replace(QuitStep::features, step("features"));
    app->hooks.quit.replace(QuitStep::reader, step("relay_stop"));
    app->hooks.quit.replace(QuitStep::fight, step("fight_stop"));
    app->hooks.quit.replace(QuitStep::pictures, step("fight_clean"));
    // The suffix is added only if the link is idle when the root goes, so it proves that the link
    // closes before the window is destroyed.
    QObject::connect(app->root.get(), &QObject::destroyed, [&] {
        order << QString("root") + (app->link.state() == LinkState::idle ? "+link_closed" : "");
    });
    app->quit();
    EXPECT_EQ(order, (QStringList{"fight_stop", "fight_clean", "relay_stop", "features"}));
    EXPECT_TRUE(app->root && !app->root->isVisible());  // hidden; it goes from the loop
    // No event loop is running here, and a plain processEvents would not be sure to carry out
    // deleteLater. Sending the DeferredDelete events by hand makes the root go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(order.last(), "root+link_closed");
    EXPECT_EQ(app->root, nullptr);
}

TEST_F(HubTray, CloseWithoutMainWindowQuitsAndCloseFileIsRead) {
    {
        // The inner scope closes the file, so its bytes are on disk before make() reads it. "hide"
        // is no known mode and leaves "ask", while told is still taken.
        QFile f(close_file_path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"close": "hide", "told": true})");
    }
    make();
    EXPECT_EQ(app->tray_state().close_mode, "ask");
    EXPECT_TRUE(app->tray_state().tray_told);
    // With no main window there is nothing to ask about or hide, so closing the root ends in a
    // full quit.
    shell->main_on = false;
    app->root->close();
    ASSERT_TRUE(test::wait_until([&] { return app->root == nullptr; }));
}
