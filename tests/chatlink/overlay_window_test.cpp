// The overlay's settings window offscreen: one window, the place buttons and moving mode, the
// slider, the swatches, the hotkey line and closing.
#include "chatlink/overlay_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "chatlink/overlay_state.h"
#include "overlay_fixture.h"
#include "ui/btn.h"
#include "ui/theme.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

Btn* btn(QWidget* w, const QString& text) {
    // Only visible buttons count. The answer is null when none matches, so callers can also test
    // that a label is gone.
    for (Btn* b : w->findChildren<Btn*>())
        if (b->isVisibleTo(w) && b->text() == text) return b;
    return nullptr;
}

void click(QWidget* w) {
    // Guards the lookup passed in by the caller. A failure ends this helper only.
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    QCoreApplication::processEvents();
    // Rebuilding the body leaves old widgets for deferred deletion, which processEvents() may not
    // carry out. They have to be gone before the next search by text or type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lists the preset places whose button is highlighted, in the order of OVL_POS. A custom place
// shows as an empty list, because its mark is the tick on the moving button.
QStringList strong_places(OverlayWindow* w) {
    QStringList out;
    for (const OvlPlace& p : OVL_POS) {
        Btn* b = btn(w->body, QString::fromUtf8(p.label));
        if (b && b->strong()) out << p.key;
    }
    return out;
}

}  // namespace

class OverlayWindowTest : public OverlayTest {
  protected:
    OverlayWindow* open() {
        // Builds the overlay with the test's seams before the window is opened on it.
        ov();
        hub().hooks.overlay_open(hub());
        return qobject_cast<OverlayWindow*>(hub().overlay_state().ovl_win.data());
    }
};

TEST_F(OverlayWindowTest, OpeningTwiceRaisesTheOneWindow) {
    OverlayWindow* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(420, 690));
    EXPECT_EQ(w->windowTitle(), "게임 위 채팅창");
    hub().hooks.overlay_open(hub());
    EXPECT_EQ(hub().overlay_state().ovl_win.data(), w);
    int windows = 0;
    // Counts real windows too, as the remembered pointer alone would not reveal a second one left
    // open.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<OverlayWindow*>(t)) ++windows;
    EXPECT_EQ(windows, 1);
}

TEST_F(OverlayWindowTest, PlaceButtonsAndMovingMode) {
    ov().set("pos", "custom");
    // Written only into the live settings; the saved file does not hold this rect.
    ov().opt.rect = OvlRect{0.3, 0.7, 0.3};
    OverlayWindow* w = open();
    EXPECT_TRUE(strong_places(w).isEmpty());
    ASSERT_TRUE(btn(w->body, "직접 옮기기 ✓"));

    click(btn(w->body, "왼쪽 위"));
    EXPECT_EQ(strong_places(w), QStringList({"lt"}));
    // Choosing a preset drops the custom rect, and with it the tick on the moving button.
    EXPECT_FALSE(ov().opt.rect);
    ASSERT_TRUE(btn(w->body, "직접 옮기기"));

    click(btn(w->body, "직접 옮기기"));
    EXPECT_TRUE(ov().moving);
    ASSERT_TRUE(btn(w->body, "다 옮김"));
    EXPECT_TRUE(btn(w->body, "다 옮김")->strong());
    bool hint = false;
    // The labels belong to the present body, since click() has cleared away the old ones.
    for (QLabel* l : w->body->findChildren<QLabel*>()) hint |= l->text().startsWith("창을 끌어서 옮기고");
    EXPECT_TRUE(hint);

    click(btn(w->body, "다 옮김"));
    EXPECT_FALSE(ov().moving);
    // Nothing was dragged, yet leaving the mode turns "lt" into a custom place at the box's
    // present spot.
    EXPECT_EQ(saved().value("pos").toString(), "custom");  // the next end of moving mode is custom again
    EXPECT_TRUE(btn(w->body, "직접 옮기기 ✓"));
    EXPECT_TRUE(strong_places(w).isEmpty());
}

// The track runs from x 12 to x 322, 310 px for 0 to 90: x 167 is 155 px along, half the track, so
// 45. Positions beyond the ends are held at the ends.
TEST_F(OverlayWindowTest, SliderEndsMiddleAndEveryMotionSaves) {
    EXPECT_EQ(OvlSlider::value_at(0), 0);
    EXPECT_EQ(OvlSlider::value_at(12), 0);
    EXPECT_EQ(OvlSlider::value_at(167), 45);
    EXPECT_EQ(OvlSlider::value_at(322), 90);
    EXPECT_EQ(OvlSlider::value_at(900), 90);
    EXPECT_EQ(OvlSlider::value_at(12 + 310.0 * 0.5 / 90), 0);  // 0.5 to the even 0
    EXPECT_EQ(OvlSlider::value_at(12 + 310.0 * 1.5 / 90), 2);  // 1.5 to the even 2

    OverlayWindow* w = open();
    auto* s = w->body->findChild<OvlSlider*>("ovl_slider");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value(), 55);
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(167, 15));
    EXPECT_EQ(saved().value("alpha").toInt(), 45);
    for (const auto& [x, want] : std::vector<std::pair<int, int>>{{-40, 0}, {60, 14}, {369, 90}}) {
        // Built by hand so that it carries the left button as held, which makes it a drag and not
        // a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 15), s->mapToGlobal(QPointF(x, 15)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(s, &move);
        // x 60 is 48 px along the track: 48 / 310 x 90 is 13.9, shown as 14.
        EXPECT_EQ(s->value(), want) << x;
        EXPECT_EQ(saved().value("alpha").toInt(), want) << x;
        EXPECT_EQ(ov().opt.alpha, want);
    }
}

TEST_F(OverlayWindowTest, SwatchOfAStoredUpperCaseColourIsOutlined) {
    // The file has to be there before the overlay is built, as that is when it is read.
    write_settings(R"({"color": "#8CC8FF"})");
    OverlayWindow* w = open();
    QStringList chosen;
    for (OvlSwatch* s : w->body->findChildren<OvlSwatch*>()) {
        if (s->chosen()) chosen << s->colour();
        // The second part of the outline is its width: 3 for the chosen swatch, 1 for the others.
        EXPECT_EQ(s->outline().second, s->chosen() ? 3 : 1);
    }
    EXPECT_EQ(chosen, QStringList({"#8cc8ff"}));
    EXPECT_EQ(w->body->findChildren<OvlSwatch*>().front()->outline().first, LINE);

    OvlSwatch* yellow = nullptr;
    for (OvlSwatch* s : w->body->findChildren<OvlSwatch*>())
        if (s->colour() == "#ffd35a") yellow = s;
    click(yellow);
    EXPECT_EQ(ov().opt.color, "#ffd35a");
    chosen.clear();
    // The swatches are looked up again because the click may have replaced them.
    for (OvlSwatch* s : w->body->findChildren<OvlSwatch*>())
        if (s->chosen()) chosen << s->colour();
    EXPECT_EQ(chosen, QStringList({"#ffd35a"}));
}

TEST_F(OverlayWindowTest, HotkeyLineTurnsRedAfterAFailedRegistration) {
    // Set before the overlay exists, so that its hotkey thread meets the refusal.
    fake->hotkey_fails = true;  // another program holds the key
    OverlayWindow* w = open();
    auto* line = w->body->findChild<QLabel*>("ovl_hotkey");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Ctrl + Shift + G : 보이기 / 숨기기");
    // The hotkey thread's note comes through the queue at a timer turn; the line shows it at the next render.
    EXPECT_TRUE(wait_until([&] {
        // The thread works in real time, so the turn is repeated until its note has arrived.
        ov().tick();
        return !ov().hot_ok;
    }));
    EXPECT_EQ(w->body->findChild<QLabel*>("ovl_hotkey")->text(), "Ctrl + Shift + G : 보이기 / 숨기기");
    w->render();
    // render() makes a new label; without this the search could still find the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    line = w->body->findChild<QLabel*>("ovl_hotkey");
    EXPECT_EQ(line->text(),
              "Ctrl + Shift + G : 보이기 / 숨기기  (단축키를 등록하지 못했어요 · 다른 프로그램이 쓰고 있을 "
              "수 있어요)");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(RED));
}

TEST_F(OverlayWindowTest, ClosingInMovingModeSavesThePlaceAndForgetsTheWindow) {
    OverlayWindow* w = open();
    click(btn(w->body, "직접 옮기기"));
    ASSERT_TRUE(ov().moving);
    ov().drag_start({20, 20}, {400, 400}, true);
    ov().drag_move({450, 420});
    ov().drag_end();
    // Follows the window past its deletion, when `w` may no longer be used.
    QPointer<OverlayWindow> gone(w);
    click(btn(w->body, "닫기"));
    EXPECT_FALSE(ov().moving);
    EXPECT_EQ(saved().value("pos").toString(), "custom");
    // The game stands at x 0, so the box's x over 1280 is the fraction itself, kept to four
    // decimals.
    EXPECT_NEAR(saved().value("rect").toObject().value("x").toDouble(), (ov().box->x) / 1280.0, 1e-4);
    // The hub forgets the window at once, while the object itself goes a little later; a reopening
    // must not depend on the deletion.
    EXPECT_FALSE(hub().overlay_state().ovl_win);
    EXPECT_TRUE(wait_until([&] { return gone.isNull(); }));
    hub().hooks.overlay_open(hub());  // a new one opens after the close
    EXPECT_TRUE(hub().overlay_state().ovl_win);
}
