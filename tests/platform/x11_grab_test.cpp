// The screen grab on a real X server: shared memory equal to XGetImage pixel for pixel, reused
// segments, one connection per thread, failures as empty answers; the game-window fixture's moves.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <thread>

#include "platform/x11/x11_platform.h"
#include "support/game_window.h"
#include "support/qt_test_util.h"
#include "ui/platform_services.h"

using namespace dorzan;
using dorzan::test::GameWindow;
using dorzan::test::wait_until;

namespace {

QImage noise_frame(int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256));
    }
    return img;
}

// The grabbed BGRA equals the frame's pixels at (x0, y0).
::testing::AssertionResult same_pixels(const Capture& c, const QImage& frame, int x0, int y0) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const auto* px =
                reinterpret_cast<const unsigned char*>(c.bgra.constData()) + (y * c.width + x) * 4;
            const QRgb want = frame.pixel(x0 + x, y0 + y);
            if (px[0] != qBlue(want) || px[1] != qGreen(want) || px[2] != qRed(want) || px[3] != 255)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

X11Platform& x11() {
    return dynamic_cast<X11Platform&>(platform());
}

bool expect_shm() {
    return qEnvironmentVariable("DORZAN_EXPECT_SHM", "1") == "1";
}

}  // namespace

TEST(X11Grab, SharedMemoryEqualsXGetImage) {
    ASSERT_TRUE(platform().can_grab());
    EXPECT_EQ(x11().grab_uses_shm(), expect_shm());
    GameWindow game;
    const QImage frame = noise_frame(900, 640, 7);
    game.show_frame(frame);
    game.show();
    game.move_client({60, 50});
    ASSERT_TRUE(game.wait_painted());
    std::optional<GameRect> r;
    ASSERT_TRUE(wait_until([&] {
        r = game_rect();
        if (!r || r->width != 900 || r->height != 640) return false;
        const auto c = platform().grab(r->left, r->top, r->width, r->height);
        return c && same_pixels(*c, frame, 0, 0);
    }));

    // Several sizes in turn, as the recorder takes them: every one equal to the plain grab.
    const QRect boxes[] = {{0, 0, 900, 640},     {0, 288, 900, 352}, {120, 400, 600, 16},
                           {360, 256, 180, 128}, {0, 288, 900, 352}, {5, 7, 1, 1}};
    for (int round = 0; round < 2; ++round)
        for (const QRect& b : boxes) {
            const auto fast = platform().grab(r->left + b.x(), r->top + b.y(), b.width(), b.height());
            const auto plain = x11().grab_plain(r->left + b.x(), r->top + b.y(), b.width(), b.height());
            ASSERT_TRUE(fast && plain);
            EXPECT_EQ(fast->bgra, plain->bgra)
                << b.x() << "," << b.y() << " " << b.width() << "x" << b.height();
            EXPECT_TRUE(same_pixels(*fast, frame, b.x(), b.y()));
        }

    // A new frame is seen by the kept segment of the same size, and written over the pages of a
    // capture handed back.
    Capture kept;
    ASSERT_TRUE(platform().grab_into(r->left, r->top, 900, 640, kept));
    const char* pages = kept.bgra.constData();
    const QImage next = noise_frame(900, 640, 8);
    game.show_frame(next);
    ASSERT_TRUE(game.wait_painted());
    EXPECT_TRUE(wait_until([&] {
        const auto c = platform().grab(r->left, r->top, 900, 640);
        return c && same_pixels(*c, next, 0, 0);
    }));
    ASSERT_TRUE(platform().grab_into(r->left, r->top, 900, 640, kept));
    EXPECT_TRUE(same_pixels(kept, next, 0, 0));
    EXPECT_EQ(kept.bgra.constData(), pages);

    // Another thread grabs on a connection of its own.
    std::optional<Capture> other;
    std::thread([&] { other = platform().grab(r->left + 10, r->top + 20, 300, 200); }).join();
    ASSERT_TRUE(other);
    EXPECT_TRUE(same_pixels(*other, next, 10, 20));
}

TEST(X11Grab, FailuresAreEmptyAnswers) {
    EXPECT_FALSE(platform().grab(0, 0, 0, 10));
    EXPECT_FALSE(platform().grab(0, 0, 10, -1));
    EXPECT_FALSE(platform().grab(1900, 1000, 100, 100));  // reaches past the screen
    EXPECT_FALSE(platform().grab(-5, 0, 10, 10));
    EXPECT_FALSE(platform().grab(0, 0, 100000, 100000));
    const auto ok = platform().grab(0, 0, 16, 16);  // and the next grab still works
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->bgra.size(), 16 * 16 * 4);
}

TEST(GameWindowFixture, MovesMinimisesAndCloses) {
    GameWindow game({640, 400});
    game.show();
    game.move_client({100, 80});
    ASSERT_TRUE(game.wait_painted());
    EXPECT_TRUE(wait_until([&] {
        const auto r = game_rect();
        return r && *r == GameRect{game.client_origin().x(), game.client_origin().y(), 640, 400};
    }));
    game.move_client({400, 300});
    EXPECT_TRUE(wait_until([&] {
        const auto r = game_rect();
        return r && r->left == game.client_origin().x() && game.client_origin() == QPoint(400, 300);
    }));
    game.show_frame(noise_frame(1024, 576, 1));  // a frame of another size resizes the client
    EXPECT_TRUE(wait_until([&] {
        const auto r = game_rect();
        return r && r->width == 1024 && r->height == 576;
    }));
    game.minimise();
    EXPECT_TRUE(wait_until([&] { return !game_rect(); }));
    game.restore();
    EXPECT_TRUE(wait_until([&] { return game_rect().has_value(); }));
    game.close_game();
    EXPECT_TRUE(wait_until([&] { return !game_rect(); }));
}
