/*
 * Checks that no Tray is made without a tray host, then starts one and checks the icon, the menu
 * and the words they put into the queue. The queue is the only way out of the tray: a click adds a
 * word and does nothing else until someone takes it.
 */
#include "shell/tray.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/tray_state.h"
#include "support/qt_test_util.h"
#include "tray_host.h"

using namespace dorzan;

TEST(TrayX11, NoHostNoIconThenMenuWordsWithAHost) {
    TrayQueue q;
    QString err;
    // The test needs a display that starts without a tray, so this has to come before the host.
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(Tray::make(QIcon(), &q, &err), nullptr);
    EXPECT_FALSE(err.isEmpty());

    test::TrayHost host;
    ASSERT_TRUE(host.start());
    QPixmap pm(64, 64);
    pm.fill(Qt::gray);
    auto tray = Tray::make(QIcon(pm), &q, &err);
    ASSERT_NE(tray, nullptr) << err.toStdString();
    EXPECT_EQ(tray->icon()->toolTip(), "도르잔");
    const auto actions = tray->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "도르잔 열기");
    EXPECT_EQ(tray->menu()->defaultAction(), actions[0]);
    EXPECT_EQ(actions[1]->text(), "완전히 끄기");
    actions[1]->trigger();
    actions[0]->trigger();
    emit tray->icon()->activated(QSystemTrayIcon::DoubleClick);
    emit tray->icon()->activated(QSystemTrayIcon::Trigger);
    // Four signals give three words in the order they came: of the two icon activations only one
    // adds "open". The next call finds the queue empty, as taking the words clears it.
    EXPECT_EQ(q.take_all(), (QStringList{"quit", "open", "open"}));
    EXPECT_TRUE(q.take_all().isEmpty());
    tray->stop();
    EXPECT_EQ(tray->icon(), nullptr);
}
