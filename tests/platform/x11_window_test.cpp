// Real windows on an X server with a window manager: the stand-in's window services.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "support/qt_test_util.h"
#include "ui/platform_services.h"

// Xlib last: its macros (None, Bool, Status...) clash with Qt names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

using namespace dorzan;
using dorzan::test::wait_until;

namespace {
class Filled : public QWidget {
  public:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(10, 200, 30)); }
};
}  // namespace

TEST(X11Platform, FindsTheGameWindowAndServesItsWindows) {
    ASSERT_TRUE(platform().window_services());
    Filled game;
    game.setWindowTitle(QString::fromUtf8("케르노아"));
    game.resize(800, 600);
    game.move(100, 80);
    game.show();
    QWidget other;
    other.setWindowTitle(QString::fromUtf8("케르노아 도르잔"));  // our own window never counts
    other.resize(1200, 900);
    other.show();

    // The window manager moves the client into its frame; Qt learns the final place a little later.
    std::optional<GameRect> r;
    QPoint origin;
    const bool same_place = wait_until([&] {
        r = game_rect();
        origin = game.mapToGlobal(QPoint(0, 0));
        return r && r->width == 800 && r->height == 600 && r->left == origin.x() && r->top == origin.y();
    });
    ASSERT_TRUE(r);
    EXPECT_TRUE(same_place) << r->left << "," << r->top << " " << r->width << "x" << r->height << " vs "
                            << origin.x() << "," << origin.y();

    // Capture of the game's client area, as the reader and the recorder take it.
    test::spin(200);
    const auto cap = platform().grab(r->left + 10, r->top + 10, 20, 10);
    ASSERT_TRUE(cap);
    ASSERT_EQ(cap->bgra.size(), 20 * 10 * 4);
    EXPECT_EQ(static_cast<unsigned char>(cap->bgra[0]), 30);
    EXPECT_EQ(static_cast<unsigned char>(cap->bgra[1]), 200);
    EXPECT_EQ(static_cast<unsigned char>(cap->bgra[2]), 10);

    game.showMinimized();
    ASSERT_TRUE(wait_until([&] { return !game_rect(); }));
}

TEST(X11Platform, OwnerUrgencyForegroundAndWorkArea) {
    QWidget owner, panel;
    owner.setWindowTitle("owner");
    panel.setWindowTitle("panel");
    owner.resize(400, 300);
    panel.resize(200, 100);
    owner.show();
    panel.show();
    ASSERT_TRUE(
        wait_until([&] { return owner.windowHandle()->isExposed() && panel.windowHandle()->isExposed(); }));
    EXPECT_TRUE(set_owner(&panel, &owner));

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window got = 0;
    ASSERT_TRUE(XGetTransientForHint(d, static_cast<Window>(hwnd_of(&panel)), &got));
    EXPECT_EQ(got, static_cast<Window>(hwnd_of(&owner)));

    flash(&owner);
    XWMHints* h = XGetWMHints(d, static_cast<Window>(hwnd_of(&owner)));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->flags & XUrgencyHint);
    XFree(h);
    XCloseDisplay(d);

    owner.activateWindow();
    owner.raise();
    ASSERT_TRUE(wait_until([&] { return app_is_front(); }));
    const QString mine =
        QString::fromUtf8(" 그 프로그램=%1 이 프로그램=%1").arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(wait_until([&] { return front_info().endsWith(mine); })) << front_info().toStdString();

    const WorkArea a = work_area(&owner);
    EXPECT_EQ((std::array{a.left, a.top, a.right, a.bottom}), (std::array{0, 0, 1920, 1080}));
    EXPECT_FALSE(platform().has_compositor());  // openbox alone composites nothing
}
