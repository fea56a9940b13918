/*
 * Tests the start window: its place and flags, the emblem animation, the buttons of each state,
 * dragging, Escape and the closing fade. The emblem makes the frames and keeps them, while a
 * splash shows them one by one and holds its position when the next is not ready. Some tests stop
 * the renderer and call tick() themselves to control each step, others let the real timer and
 * renderer run. The frames belong to the emblem, so they outlast a splash that is deleted.
 */
#include "shell/splash.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <array>
#include <set>

#include "platform/fake/fake_platform.h"
#include "shell/emblem.h"
#include "support/qt_test_util.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

// Draws a small source picture in code: a white 40 by 40 square in a transparent margin, with a
// black band of four pixels along its top and left. The lopsided band makes turned or mirrored
// frames differ.
QImage knot_picture() {
    QImage img(80, 80, QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x) img.setPixelColor(x, y, (x < 24 || y < 24) ? Qt::black : Qt::white);
    return img;
}

struct Placed {
    QString text;
    QPoint centre;
};

// Lists the push buttons in the order of controls() and leaves out other widgets, so tests can
// compare texts and positions without holding pointers to buttons that the next state replaces.
std::vector<Placed> placed(const Splash& s) {
    std::vector<Placed> out;
    for (QWidget* w : s.controls())
        if (auto* b = qobject_cast<QPushButton*>(w)) out.push_back({b->text(), b->geometry().center()});
    return out;
}

class SplashTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        theme_set_current("night");
        palette_init();
    }
    void SetUp() override {
        root = std::make_unique<QWidget>();
        em = std::make_unique<Emblem>(knot_picture());
    }
    void TearDown() override {
        // This order matters: each splash refers to the emblem, so the windows must go before it.
        root.reset();  // owns the splash windows
        em.reset();
    }
    // The window belongs to root, so a test need not delete it. Its quit callback just counts,
    // which leaves the window open for further checks.
    Splash* make() {
        return new Splash(*em, root.get(), [this] { ++quits; });
    }

    std::unique_ptr<QWidget> root;
    std::unique_ptr<Emblem> em;
    int quits = 0;
};

}  // namespace

TEST_F(SplashTest, WindowPlacedBorderlessWithFrameZero) {
    Splash* s = make();
    EXPECT_EQ(s->size(), QSize(460, 620));
    EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(s->isVisible());
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    // Centred across, but with a third of the free height above it: on a 1920 by 1080 screen that
    // gives x = 730 and y = 153.
    EXPECT_EQ(s->pos(), QPoint((g.width() - 460) / 2, (g.height() - 620) / 3));
    ASSERT_NE(em->slot(0), nullptr) << "frame 0 exists before the window shows";
    EXPECT_EQ(s->step(), 0);
    EXPECT_EQ(s->status_text(), "");
    EXPECT_FALSE(s->grab().isNull());
}

TEST_F(SplashTest, TickWaitsForTheNextFrame) {
    em->stop_rendering();  // frames arrive only when the test makes them
    Splash* s = make();
    s->tick();
    EXPECT_EQ(s->step(), 0) << "frame 1 not ready: frame 0 stays";
    em->fill(1);
    s->tick();
    EXPECT_EQ(s->step(), 1);
    // Frame 2 does not exist yet, so a further tick changes nothing.
    s->tick();
    EXPECT_EQ(s->step(), 1);
    // The timer re-arms itself while waiting.
    em->fill(2);
    // No tick() here: the window's own timer must still be running after the fruitless ticks and
    // pick up the new frame.
    EXPECT_TRUE(test::wait_until([&] { return s->step() == 2; }, 1000));
}

TEST_F(SplashTest, SecondSplashAnimatesAtOnceAndLoops) {
    em->make_all();
    Splash* s = make();
    // The event loop does not run in between, so the timer adds no steps of its own. The last
    // round checks the wrap from frame 35 back to 0.
    for (int i = 1; i <= 36; ++i) {
        s->tick();
        ASSERT_EQ(s->step(), i % 36);
    }
}

// The renderer is asked one frame ahead of the one shown: the made frames always form a prefix
// no longer than the shown step plus two, each slot is filled once, and every slot gets shown.
TEST_F(SplashTest, FramesFollowTheAnimationInOrder) {
    Splash* s = make();
    // Remembers the address of each frame when first seen. A different or null address later means
    // the slot was filled again or emptied.
    std::array<const cv::Mat*, Emblem::STEPS> seen_ptr{};
    std::set<int> steps{s->step()};
    bool ok = true;
    ASSERT_TRUE(test::wait_until(
        [&] {
            const int step = s->step();
            steps.insert(step);
            // From the last slot down: the renderer fills in order, so below a filled slot all are filled.
            int made = 0;
            for (int k = Emblem::STEPS - 1; k >= 0; --k) {
                const cv::Mat* f = em->slot(k);
                // Counting down, the first filled slot found is the highest one, so its index plus
                // one is the number of frames made if there are no gaps.
                if (f && made == 0) made = k + 1;
                if (!f && made > 0) ok = false;  // a gap below a made frame
                if (seen_ptr[k] && f != seen_ptr[k]) ok = false;
                if (f) seen_ptr[k] = f;
            }
            // At step 3 at most five frames may exist, 0 to 4: the one shown and the one asked for
            // next. The limit is lifted once the set is complete, because the step then wraps to 0
            // with every frame made.
            if (made < Emblem::STEPS && made > step + 2) ok = false;
            // Ends at the first broken rule, so a failure does not have to sit out the full
            // minute.
            return !ok || (made == Emblem::STEPS && steps.size() == size_t(Emblem::STEPS));
        },
        60000));
    EXPECT_TRUE(ok) << "frames made out of order, replaced, or far ahead of the animation";
}

// A second splash (back from sign-up) shows at once the frames the first one had made, without
// waiting for the renderer, and shows the same frames.
TEST_F(SplashTest, SecondSplashReusesTheFramesMade) {
    Splash* first = make();
    ASSERT_TRUE(test::wait_until([&] { return first->step() >= 4; }, 30000));
    delete first;
    em->stop_rendering();  // from here only frames already made can be shown
    const int made = em->ready_count();
    // Step 4 was shown, so frames 0 to 4 must exist. The renderer may be further by now, which is
    // why the count is read after stopping it.
    ASSERT_GE(made, 5);
    Splash* second = make();
    for (int i = 1; i < made; ++i) {
        // With five frames made, four ticks lead from frame 0 to frame 4, and none of them may
        // have to wait.
        second->tick();
        ASSERT_EQ(second->step(), i);
    }
    second->tick();
    EXPECT_EQ(second->step(), made - 1) << "the next frame was never made";
    EXPECT_EQ(em->ready_count(), made);
}

TEST_F(SplashTest, EachStateReplacesTheButtons) {
    Splash* s = make();
    // The start action must not run in this test, while the retry action runs once, at the end.
    int signups = 0, retries = 0;

    s->ask_start([&] { ++signups; });
    EXPECT_EQ(s->status_text(), "처음 쓰는 PC 입니다. 어떻게 시작할까요?");
    EXPECT_EQ(s->status_colour(), DIM);
    auto row = placed(*s);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].text, "신규 가입");
    EXPECT_NEAR(row[0].centre.y(), 584, 1);

    s->fail("접속하지 못했습니다.", [&] { ++retries; });
    EXPECT_EQ(s->status_colour(), RED);
    row = placed(*s);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].text, "다시 시도");
    // The pair sits evenly around the middle of the 460 wide window: 230 - 50 and 230 + 50. The
    // link version below has its buttons further out, at 230 - 90 and 230 + 90.
    EXPECT_NEAR(row[0].centre.x(), 180, 1);
    EXPECT_NEAR(row[0].centre.y(), 586, 1);
    EXPECT_EQ(row[1].text, "닫기");
    EXPECT_NEAR(row[1].centre.x(), 280, 1);

    s->fail(
        "새 버전이 나왔습니다.", [&] { ++retries; }, "https://example.invalid/get");
    row = placed(*s);
    ASSERT_EQ(row.size(), 2u);
    // Given a link, the first button opens it and takes the place of the retry button.
    EXPECT_EQ(row[0].text, "받는 곳 열기");
    EXPECT_NEAR(row[0].centre.x(), 140, 1);
    EXPECT_EQ(row[1].text, "닫기");
    EXPECT_NEAR(row[1].centre.x(), 320, 1);
    // A real click on the close button must reach the quit callback given to the constructor.
    QTest::mouseClick(qobject_cast<QPushButton*>(s->controls()[1]), Qt::LeftButton);
    EXPECT_EQ(quits, 1);

    s->say("코드 확인 중…");
    EXPECT_TRUE(placed(*s).empty());
    EXPECT_EQ(s->status_colour(), DIM);

    // A button whose action clears the splash survives its own click.
    s->fail("x", [&] {
        ++retries;
        // Replaces the buttons while the clicked one is still delivering its signal, so that
        // button must not be destroyed before the click has returned.
        s->say("코드 확인 중…");
    });
    QTest::mouseClick(qobject_cast<QPushButton*>(s->controls()[0]), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(placed(*s).empty());
    // Lets the event loop run once more, so that trouble from cleaning up the old buttons would
    // show inside this test.
    test::spin(20);
    EXPECT_EQ(signups, 0);
}

TEST_F(SplashTest, DownloadLinkOpensThroughThePlatformCheck) {
    const struct {
        const char* link;
        QStringList opened;
    } cases[] = {
        {"https://example.invalid/get", {"https://example.invalid/get"}},
        {"file:///C:/Windows/notepad.exe", {}},
        {"discord://-/channels/1/2", {}},  // the download place is a web page
    };
    for (const auto& c : cases) {
        // Records links instead of opening them. Each case gets a new one, so its list starts
        // empty.
        FakePlatformScope fake;
        Splash* s = make();
        s->fail(
            "새 버전이 나왔습니다.", [] {}, c.link);
        ASSERT_EQ(placed(*s).at(0).text, "받는 곳 열기");
        QTest::mouseClick(qobject_cast<QPushButton*>(s->controls()[0]), Qt::LeftButton);
        // The button appears for any of these links. What differs is whether the click passes the
        // link on, which happens for the web address alone.
        EXPECT_EQ(fake->links, c.opened) << c.link;
        delete s;
    }
}

// Checked once without buttons and once with them, as a button may hold the keyboard focus.
TEST_F(SplashTest, EscapeQuitsInAnyState) {
    Splash* s = make();
    QTest::keyClick(s, Qt::Key_Escape);
    s->fail("x", [] {});
    QTest::keyClick(s, Qt::Key_Escape);
    EXPECT_EQ(quits, 2);
}

TEST_F(SplashTest, DragMovesTheWindowButNotFromAButton) {
    Splash* s = make();
    const QPoint start = s->pos();
    // Works out the screen position from the widget's place in the window, because dragging is
    // measured in screen coordinates.
    auto send = [&](QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons held) {
        const QPoint global = s->pos() + w->mapTo(s, local);
        QMouseEvent ev(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &ev);
    };
    send(s, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // The press was at (10, 10) from the window's corner and the pointer is now at (60, 45) from
    // where that corner started, so the window must move by (50, 35).
    QMouseEvent mv(QEvent::MouseMove, QPointF(10, 10), QPointF(start + QPoint(60, 45)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &mv);
    EXPECT_EQ(s->pos(), start + QPoint(50, 35));
    send(s, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);

    s->ask_start([] {});
    QWidget* b = s->controls()[0];
    const QPoint before = s->pos();
    // A press that lands on the button must not begin a drag. The move is then sent to the window
    // with the button held, which would shift it if one had begun.
    send(b, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
    QMouseEvent mv2(QEvent::MouseMove, QPointF(3, 3), QPointF(before + QPoint(200, 200)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &mv2);
    EXPECT_EQ(s->pos(), before);
}

TEST_F(SplashTest, FadeOutThenFollowUpOnce) {
    Splash* s = make();
    // Turns null by itself when the window is destroyed, so that can be checked without touching a
    // dead pointer.
    QPointer<Splash> guard(s);
    int calls = 0;
    bool gone_first = false;
    QElapsedTimer clock;
    clock.start();
    qint64 at = -1;
    s->fade_out([&] {
        ++calls;
        at = clock.elapsed();
        // Read inside the follow-up: the splash must already be hidden and marked as not alive,
        // but the object itself still exists at this point.
        gone_first = !s->alive() && s->isHidden();
    });
    // Full opacity less one step of 0.15, with no wait for the first timer gap.
    EXPECT_NEAR(s->windowOpacity(), 0.85, 0.01) << "first step at once";
    s->fade_out([&] { ++calls; });  // a second fade is ignored
    ASSERT_TRUE(test::wait_until([&] { return calls > 0; }, 2000));
    EXPECT_GE(at, 256);  // six gaps of 45 ms; a coarse timer may fire up to 5 % early
    EXPECT_TRUE(gone_first);
    EXPECT_TRUE(test::wait_until([&] { return guard.isNull(); }, 1000)) << "window destroyed";
    // Time enough for a wrongly accepted second fade to run its follow-up, which would raise the
    // count to 2.
    test::spin(200);
    EXPECT_EQ(calls, 1);
}
