/*
 * Feeds made-up window lists to pick_game_window and compares the client rectangle it picks, then
 * runs game_rect on a fake platform to check that the choice is made from the platform's list. An
 * exact title beats size, size beats position, and the order of the list settles the rest. Windows
 * that are hidden, minimised, too small or marked as failed drop out.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {
// Where windows compete, the tests give each its own left value, so the expected rectangle also
// shows which one was picked; top is fixed at 10.
WindowRecord win(const char* title, int w, int h, int left = 0, bool visible = true, bool iconic = false) {
    WindowRecord r;
    r.title = QString::fromUtf8(title);
    r.client_left = left;
    r.client_top = 10;
    r.client_width = w;
    r.client_height = h;
    r.visible = visible;
    r.iconic = iconic;
    return r;
}
}  // namespace

TEST(GameRect, PicksTheGameWindowByTheTieRules) {
    // Width and height have separate limits: 300 x 400 fails although its 120000 pixels exceed the
    // 60501 of 301 x 201, which passes. 400 x 300 and 300 x 400 tie at 120000, so the first in the
    // list wins.
    const struct {
        const char* what;
        QVector<WindowRecord> windows;  // frontmost first
        std::optional<GameRect> want;
    } cases[] = {
        {"exact title beats a larger one that only contains it",
         {win("케르노아 - 채널 3", 1920, 1080, 1), win("케르노아", 800, 600, 2)},
         GameRect{2, 10, 800, 600}},
        {"trimmed exact title",
         {win("Kernoa Helper", 1000, 800, 1), win("  Kernoa ", 400, 300, 2)},
         GameRect{2, 10, 400, 300}},
        {"own and companion windows are skipped",
         {win("케르노아 도르잔", 1000, 800, 1), win("케르노아 거들개", 1000, 800, 2),
          win("케르노아 설정", 500, 400, 3)},
         GameRect{3, 10, 500, 400}},
        {"lower-case match", {win("KERNOA Client", 1024, 768, 4)}, GameRect{4, 10, 1024, 768}},
        {"minimised and hidden windows are not found",
         {win("케르노아", 800, 600, 1, true, true), win("케르노아", 800, 600, 2, false)},
         std::nullopt},
        {"301 x 201 is accepted", {win("케르노아", 301, 201, 5)}, GameRect{5, 10, 301, 201}},
        {"300 x 400 is not", {win("케르노아", 300, 400)}, std::nullopt},
        {"300 x 200 is not", {win("케르노아", 300, 200)}, std::nullopt},
        {"largest area among non-exact ones",
         {win("케르노아 a", 400, 300, 1), win("케르노아 b", 500, 300, 2)},
         GameRect{2, 10, 500, 300}},
        {"equal ones keep the front-to-back order",
         {win("케르노아 a", 400, 300, 1), win("케르노아 b", 300, 400, 2)},
         GameRect{1, 10, 400, 300}},
        {"no title, no match", {win("", 800, 600), win("다른 게임", 800, 600)}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_game_window(c.windows), c.want) << c.what;

    // Without the failed mark the first window would win by its exact title.
    QVector<WindowRecord> broken = {win("케르노아", 800, 600, 1), win("케르노아 b", 500, 400, 2)};
    broken[0].failed = true;  // an error while looking at one window skips only that window
    EXPECT_EQ(pick_game_window(broken), (GameRect{2, 10, 500, 400}));
}

TEST(GameRect, AsksThePlatformForTheWindowList) {
    FakePlatformScope fake;
    fake->window_list = QVector<WindowRecord>{win("케르노아", 800, 600, 7)};
    EXPECT_EQ(game_rect(), (GameRect{7, 10, 800, 600}));
    fake->window_list = std::nullopt;  // the enumeration itself failed
    EXPECT_EQ(game_rect(), std::nullopt);
}
