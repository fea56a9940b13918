/*
 * Checks with real windows that a toast takes neither activation nor keyboard focus: a plain
 * window with a line edit becomes active first, then a toast is shown and the focus is compared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "support/qt_test_util.h"
#include "toast_host.h"
#include "ui/toasts.h"

using namespace dorzan;

// On a real X server with a window manager: a toast shows on top without taking the focus.
TEST(ToastsX11, AToastLeavesTheActiveWindowAndItsFocus) {
    QWidget game;
    game.setWindowTitle("game");
    auto* box = new QVBoxLayout(&game);
    auto* field = new QLineEdit(&game);
    box->addWidget(field);
    game.resize(400, 200);
    game.show();
    game.activateWindow();
    field->setFocus();
    // The window manager grants activation later; without this starting state the checks after the
    // toast would prove nothing.
    ASSERT_TRUE(
        dorzan::test::wait_until([&] { return QApplication::activeWindow() == &game && field->hasFocus(); }));

    test::ToastHost host;
    Toasts toasts(host);
    toasts.show("LTa", "hello");
    QWidget* toast = toasts.items().at(0).win;
    ASSERT_TRUE(dorzan::test::wait_until([&] { return toast->isVisible(); }));
    // Gives a late focus change time to arrive, well within the toast's default life of 6000 ms.
    dorzan::test::spin(600);
    EXPECT_EQ(QApplication::activeWindow(), &game);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowStaysOnTopHint);
}
