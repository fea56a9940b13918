// The game overlay on a real X server beside the game-window fixture: the box over the game, hidden
// behind another program, clicks passing through to the game, the hotkey by a real key press and a
// key another client holds. With DORZAN_SHOT_DIR set, the Shots row saves the overlay and its
// settings window as pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <random>

#include "chat_kit.h"
#include "chatlink/overlay.h"
#include "chatlink/overlay_draw.h"
#include "chatlink/overlay_window.h"
#include "hub/app.h"
#include "hub/rec_shell.h"
#include "support/game_window.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/theme.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "chatlink/overlay_state.h"
#include "community/guild_state.h"
// clang-format on

using namespace dorzan;
using dorzan::test::GameWindow;
using dorzan::test::RecShell;
using dorzan::test::spin;
using dorzan::test::wait_until;

namespace {

// Counts the presses that reach a window.
class Presses : public QObject {
  public:
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++n;
        // The press goes on to the window; the filter only counts.
        return false;
    }
};

// Runs a tool and waits for it to end. False means it was not found or did not exit with 0.
bool run(const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(args.front());
    if (exe.isEmpty()) return false;
    return QProcess::execute(exe, args.mid(1)) == 0;
}

class OverlayX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        set_base_dir(dir.path());
        game.show();
        // Away from the screen's corner, so that a place which forgets the game's origin shows up
        // as wrong.
        game.move_client({120, 90});
        ASSERT_TRUE(game.wait_painted());
    }
    void TearDown() override {
        // The settings window is deleted while the hub it works on is still there.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<OverlayWindow*>(w)) delete w;
        app.reset();
    }
    // Unlike the offscreen fixture, this leaves the overlay its own clock, locator and front
    // check, so the answers come from the X server.
    App& hub() {
        if (!app) {
            AppOptions o;
            o.autostart = false;
            app = std::make_unique<App>(o, [this](App&) {
                auto s = std::make_unique<RecShell>();
                s->main_on = true;
                shell = s.get();
                return s;
            });
            app->me.nick = app->me.main = QStringLiteral("LT하늘");
        }
        return *app;
    }
    // Raising is only a request to the window manager, so this waits up to 10 s until the platform
    // itself names the window as the one in front.
    bool activate(QWidget* w) {
        w->raise();
        w->activateWindow();
        const auto id = static_cast<std::uintptr_t>(w->winId());
        return wait_until([&] { return platform().foreground_window() == id; }, 10000);
    }

    bool diag_has(const QString& word) const {
        QFile f(QDir(dir.path()).filePath(QString::fromUtf8(DIAG_FILE_NAME)));
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(word);
    }

    // Declared first and so destroyed last: the folder outlives the hub that writes into it.
    QTemporaryDir dir;
    GameWindow game;
    std::unique_ptr<App> app;
    RecShell* shell = nullptr;
};

}  // namespace

TEST_F(OverlayX11, OverTheGameHiddenBehindAnotherProgramAndClicksPassThrough) {
    // The game must be in front and found before a line is added, or the chat row would not be
    // shown.
    ASSERT_TRUE(activate(&game));
    const GameRect g{120, 90, 1280, 720};
    ASSERT_TRUE(wait_until([&] { return game_rect() == g; }, 10000));
    GameChatOverlay& ov = game_overlay(hub());
    ov.add({{"from", "LT가람"}, {"text", "게임 위에 보여요"}});
    ASSERT_TRUE(ov.shown);
    ASSERT_EQ(ov.game(), g);
    const OvlBox b = *ov.box;
    // Asking again with the final size must give the same box.
    EXPECT_EQ(b, ov.place(b.w, b.h));
    // 120 + 19 is 139, and the bottom edge is 90 + 673, that is 763.
    EXPECT_EQ(b.x, g.left + int(0.015 * 1280));
    EXPECT_EQ(b.y + b.h, g.top + int(0.935 * 720));
    // The server may carry out the move later than the call returns, so the real position is
    // waited for.
    EXPECT_TRUE(wait_until([&] {
        const auto at = platform().window_origin(ov.bg);
        return at && at->first == b.x && at->second == b.y;
    }));

    // A click on the overlay lands on the game.
    spin(300);  // the canvas form makes its windows click-through 30 ms after showing them
    Presses presses;
    game.installEventFilter(&presses);
    // The middle of the box, where a window that took clicks would surely catch this one.
    const QPoint mid(b.x + b.w / 2, b.y + b.h / 2);
    ASSERT_TRUE(
        run({"xdotool", "mousemove", QString::number(mid.x()), QString::number(mid.y()), "click", "1"}));
    EXPECT_TRUE(wait_until([&] { return presses.n > 0; }));
    game.removeEventFilter(&presses);
    // The overlay logs the presses it receives, so the missing word proves the click did not stop
    // there first.
    EXPECT_FALSE(diag_has("누름"));  // the overlay took no press

    // Another program in front hides it; the game in front again shows it.
    QProcess other;
    other.start(QStandardPaths::findExecutable("xmessage"), {"-geometry", "+700+500", "front"});
    std::uintptr_t other_id = 0;
    // The window appears some time after the process starts, and the list itself may be absent, so
    // it is polled by title.
    ASSERT_TRUE(wait_until(
        [&] {
            const auto wins = platform().list_windows();
            if (wins)
                for (const WindowRecord& w : *wins)
                    if (w.title == "xmessage") other_id = w.handle;
            return other_id != 0;
        },
        10000));
    ASSERT_TRUE(run({"xdotool", "windowactivate", "--sync", QString::number(other_id)}));
    ASSERT_TRUE(wait_until([&] { return platform().foreground_window() == other_id; }, 10000));
    // Redraws at once, without waiting for the overlay's timer to notice the change.
    ov.draw();
    EXPECT_FALSE(ov.shown);
    EXPECT_FALSE(ov.bg->isVisible());
    ASSERT_TRUE(activate(&game));
    ov.draw();
    EXPECT_TRUE(ov.shown);
    other.kill();
    other.waitForFinished(3000);
}

TEST_F(OverlayX11, TheHotkeyFlipsHiddenWithItsNotice) {
    GameChatOverlay& ov = game_overlay(hub());
    spin(300);  // the hotkey thread takes the key
    ASSERT_TRUE(run({"xdotool", "key", "ctrl+shift+g"}));
    // The test calls no tick() here: the key press travels through the thread and its queue, and
    // the overlay's own timer picks it up while wait_until() lets events run.
    ASSERT_TRUE(wait_until([&] { return ov.hidden; }, 10000));
    EXPECT_TRUE(ov.hot_ok);
    EXPECT_TRUE(shell->calls.contains("ok:게임 위 채팅창을 숨겼습니다"));
    ASSERT_TRUE(run({"xdotool", "key", "ctrl+shift+g"}));
    EXPECT_TRUE(wait_until([&] { return !ov.hidden; }, 10000));
}

TEST_F(OverlayX11, AKeyAnotherClientHoldsLeavesTheOverlayWithoutIt) {
    // Key grabs clash only between different clients, so the key is taken over a separate
    // connection.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const KeyCode key = XKeysymToKeycode(other, XK_g);
    XGrabKey(other, key, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    // XGrabKey only queues a request. The sync makes sure the server holds the grab before the
    // overlay asks for the same key.
    XSync(other, False);
    GameChatOverlay& ov = game_overlay(hub());
    EXPECT_TRUE(wait_until([&] { return !ov.hot_ok; }, 10000));
    // Closing the connection also gives the key back, for the tests that follow.
    XCloseDisplay(other);
}

// ---- pictures ----

namespace {

// Draws a made-up game picture with seven chat lines to lie beneath the overlay. The fixed seed
// gives the same lines in every run, so pictures can be compared. The font is looked up among the
// resources, so the client's folder must be set first.
QImage kit_frame() {
    std::mt19937 rng(3);
    std::vector<kit::KitLine> lines;
    for (int i = 0; i < 7; ++i) lines.push_back(kit::random_line(rng, 8 + static_cast<int>(rng() % 14)));
    kit::Look look;
    look.font_path = res_path("NanumGothicBold.ttf");
    look.size = 16;
    look.panel = kit::Colour{18, 20, 26};
    look.panel_w = 520;
    cv::Mat f;
    kit::make_frame(look, lines, 1280, 720, 24).frame.convertTo(f, CV_8UC3);
    return dorzan::test::to_image(f);
}

// Saves a part of the screen as name.png. The wait lets the windows paint. The area is written as
// size and offset, so 1280 x 720 at (120, 90) becomes 1280x720+120+90.
void shoot(const QString& dir, const QString& name, const QRect& area) {
    spin(400);
    const QString path = QDir(dir).filePath(name + ".png");
    const QString geometry =
        QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    run({"import", "-window", "root", "-crop", geometry, "+repage", path});
}

}  // namespace

TEST_F(OverlayX11, Shots) {
    const QString out = qEnvironmentVariable("DORZAN_SHOT_DIR");
    // These pictures are for looking at, so an ordinary run skips them.
    if (out.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    QDir().mkpath(out);
    // The shipped fonts lie beside the client.
    if (!qEnvironmentVariableIsEmpty("DORZAN_TEST_BIN")) set_exe_dir(qEnvironmentVariable("DORZAN_TEST_BIN"));
    // DORZAN_SHOT_COMPOSITOR=1: a compositor runs for this row only, and the picture form is used.
    const bool composited = qEnvironmentVariable("DORZAN_SHOT_COMPOSITOR") == "1";
    QProcess comp;
    if (composited) {
        comp.start(QStandardPaths::findExecutable("xcompmgr"), {});
        // The overlay chooses its form when it is built further down, so the compositor must be
        // running by then.
        ASSERT_TRUE(wait_until([] { return platform().has_compositor(); }, 10000));
    }
    game.show_frame(kit_frame());
    ASSERT_TRUE(game.wait_painted());
    ASSERT_TRUE(activate(&game));
    const QString form = composited ? "picture" : "canvas";
    const QRect area(game.client_origin(), QSize(1280, 720));
    hub().guild_state().guild = QJsonObject{{"name", "별밤"}};
    GameChatOverlay& ov = game_overlay(hub());
    double t = 1e6;
    // The clock stands still while pictures are taken, so rows neither fade nor drop unless the
    // test moves it.
    ov.clock = [&] { return t; };
    // Stops before pictures of one form are saved under the other's name.
    ASSERT_EQ(ov.ulw, composited);

    const std::pair<double, const char*> sizes[] = {
        {0.85, "s085"}, {1.0, "s100"}, {1.18, "s118"}, {1.36, "s136"}};
    for (const auto& [size, tag] : sizes) {
        ov.rows.clear();
        ov.set("size", size);
        ov.add({{"from", "LT가람"},
                {"dev", "phone"},
                {"text", "오늘 9시 탈라 가흐 가실 분 있나요? 자리 둘 남았어요"}});
        ov.add({{"from", "WF누리"}, {"ally", "달빛"}, {"dev", "dc"}, {"text", "동맹에서 한 분 갈게요"}});
        ov.add({{"from", "LT바람"}, {"game", true}, {"text", "ㅇㅋ"}});
        // A preview, because an own line would be refused while `mine` is off. It makes the fourth
        // row, the most that are kept.
        ov.add({{"from", "LT하늘"}, {"text", "내 말"}}, true);
        shoot(out, form + "-" + tag, area);
    }
    ov.set("size", 1.0);
    // 5.3 s puts the rows halfway through the fade.
    t += 5.3;  // the first rows are fading
    // A fifth line, so the oldest of the four drops out and three fading rows stand above a bright
    // one.
    ov.add({{"from", "LT새벽"}, {"text", "새 줄은 밝게"}});
    shoot(out, form + "-fading", area);
    ov.rows.clear();
    ov.set_moving(true);
    shoot(out, form + "-moving-empty", area);
    ov.add({{"from", "LT가람"}, {"text", "옮기는 중"}});
    ov.add({{"from", "LT누리"}, {"dev", "pc"}, {"text", "폭은 모서리로"}});
    shoot(out, form + "-moving-rows", area);
    ov.set_moving(false);
    // The compositor run ends here; the pictures of the settings window come from the canvas run.
    if (composited) {
        comp.kill();
        comp.waitForFinished(3000);
        return;
    }

    // The settings window in the dark and the light theme, in moving mode, with the hotkey failed.
    for (const char* theme : {"night", "light"}) {
        theme_set_current(theme);
        // The palette is filled before the window opens, so that it is built in the new theme's
        // colours.
        palette_init();
        hub().hooks.overlay_open(hub());
        auto* w = qobject_cast<OverlayWindow*>(hub().overlay_state().ovl_win.data());
        ASSERT_TRUE(w);
        spin(500);
        shoot(out, QStringLiteral("settings-%1").arg(theme), w->frameGeometry());
        ov.set_moving(true);
        shoot(out, QStringLiteral("settings-%1-moving").arg(theme),
              w->frameGeometry().united(QRect(ov.box->x, ov.box->y, ov.box->w, ov.box->h)));
        ov.set_moving(false);
        // Takes the same way as a real failure: a note in the queue, a timer turn, then a render
        // that shows it.
        ov.q.put("fail");
        ov.tick();
        w->render();
        shoot(out, QStringLiteral("settings-%1-nokey").arg(theme), w->frameGeometry());
        w->close();
        // Put back by hand, or the light theme's first picture would already show the failed key.
        ov.hot_ok = true;
        // Lets the closed window go before the next theme opens its own.
        spin(200);
    }
    // Theme and palette are shared by the whole program, so the next test gets them back as dark.
    theme_set_current("night");
    palette_init();
}
