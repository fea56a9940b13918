/*
 * Sends a real App to the tray on an X11 display, first without a tray host and then with one.
 * Three Apps run one after another and share nothing but the close file, which is how the third
 * knows that the balloon was already shown. Menu actions only queue a word that the App's poll
 * picks up, so their effects are waited for.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include "hub/app.h"
#include "hub/rec_shell.h"
#include "shell/close_file.h"
#include "shell/tray.h"
#include "shell/tray_state.h"
#include "support/qt_test_util.h"
#include "tray_host.h"

using namespace dorzan;

namespace {
std::unique_ptr<App> make_app() {
    AppOptions o;
    o.link.url = QUrl("ws://127.0.0.1:9");
    o.read_config = [] { return QJsonObject{}; };
    o.autostart = false;
    auto app = std::make_unique<App>(o, [](App&) {
        auto s = std::make_unique<test::RecShell>();
        s->splash_on = false;
        s->main_on = true;
        return s;
    });
    app->root->resize(400, 300);
    app->root->show();
    return app;
}
}  // namespace

TEST(HubTrayX11, MinimiseWithoutTrayThenBalloonOnlyTheFirstTimeEver) {
    // Removed once and never between the blocks, since the told flag has to pass from the second
    // App to the third through this file.
    QFile::remove(close_file_path());
    {
        // Has to run before the host starts. Without a tray the window is minimised, and told
        // stays false, so the first balloon is still owed.
        auto app = make_app();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->root.get()));
        to_tray(*app);
        EXPECT_TRUE(test::wait_until([&] { return app->root->isMinimized(); }));
        EXPECT_EQ(app->tray_state().tray, nullptr);
        EXPECT_FALSE(app->tray_state().tray_told);
    }
    // Declared outside the blocks so that the host outlives both Apps that use it.
    test::TrayHost host;
    ASSERT_TRUE(host.start());
    {
        auto app = make_app();
        to_tray(*app);
        ASSERT_NE(app->tray_state().tray, nullptr);
        EXPECT_FALSE(app->root->isVisible());
        EXPECT_EQ(app->tray_state().tray->balloons(), 1);
        EXPECT_TRUE(app->tray_state().tray_told);
        // The menu's open word comes back through the poll.
        app->tray_state().tray->menu()->actions()[0]->trigger();
        EXPECT_TRUE(test::wait_until([&] { return app->root->isVisible(); }));
        const QString shots = qEnvironmentVariable("DORZAN_SHOT_DIR");
        if (!shots.isEmpty()) {
            app->tray_state().tray->menu()->popup(QPoint(1700, 950));
            test::spin(500);
            QProcess::execute("import", {"-window", "root", QDir(shots).filePath("tray_menu.png")});
            app->tray_state().tray->menu()->hide();
        }
        // Going to the tray again with the same Tray must not add a second balloon, so its count
        // stays at 1.
        to_tray(*app);
        EXPECT_EQ(app->tray_state().tray->balloons(), 1);
    }
    {
        auto app = make_app();
        EXPECT_TRUE(app->tray_state().tray_told);
        to_tray(*app);
        ASSERT_NE(app->tray_state().tray, nullptr);
        // The count belongs to this App's new Tray, so 0 means it showed no balloon at all.
        EXPECT_EQ(app->tray_state().tray->balloons(), 0);
        // The tray menu's quit runs the shutdown.
        app->tray_state().tray->menu()->actions()[1]->trigger();
        EXPECT_TRUE(test::wait_until([&] { return app->root == nullptr; }));
        EXPECT_EQ(app->tray_state().tray, nullptr);
    }
}
