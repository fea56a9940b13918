// Animated buttons and tab bars, with the colour blending and easing they use.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "kit_fixture.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/tab_bar.h"
#include "ui/widgets.h"

namespace dorzan {
namespace {

using test::KitTest;
using test::spin;
using test::wait_until;

TEST(Anim, HexMix) {
    struct Case {
        const char *a, *b;
        double t;
        const char* want;
    };
    // Each channel is mixed as a + (b - a) * t and a half goes to the even neighbour: 255 * 0.5 =
    // 127.5 becomes 128, hex 80. A malformed second colour is not rejected: "bad" comes back with
    // "#" put in front.
    const Case cases[] = {
        {"#000000", "#ffffff", 0.5, "#808080"},   // 127.5 rounds to even 128
        {"#000000", "#020202", 0.25, "#000000"},  // 0.5 rounds to even 0
        {"#000000", "#020202", 0.75, "#020202"},  // 1.5 rounds to even 2
        {"102030", "#FFFFFF", 0.0, "#102030"},    // no leading "#", output lower case
        {"#AbCdEf", "#000000", 0.0, "#abcdef"},
        {"#12345", "#ffffff", 0.5, "#ffffff"},  // malformed first colour gives the second
        {"#zz0000", "00ff00", 0.5, "#00ff00"},
        {"#ffffff", "bad", 0.5, "#bad"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex_mix(c.a, c.b, c.t), c.want) << c.a << " " << c.b << " " << c.t;
}

TEST(Anim, EaseClampsAndSettles) {
    EXPECT_DOUBLE_EQ(ease(-1), 0.0);
    EXPECT_DOUBLE_EQ(ease(0), 0.0);
    // 0.875 is what the cubic 1 - (1 - t)^3 gives at one half, so most of the change comes early.
    // Inputs outside 0 to 1 are held at the ends.
    EXPECT_DOUBLE_EQ(ease(0.5), 0.875);
    EXPECT_DOUBLE_EQ(ease(1), 1.0);
    EXPECT_DOUBLE_EQ(ease(3), 1.0);
}

// The host belongs to the fixture, so it outlives the buttons a test makes on the stack; those
// detach from it when they go, and it never deletes them.
class Buttons : public KitTest {
  protected:
    QWidget host;
};

TEST_F(Buttons, ClicksOnlyOnReleaseInside) {
    int runs = 0;
    Btn b(
        &host, "ok", [&] { ++runs; }, false, 9, 60, 28);
    host.show();
    const int W = b.body_width() + 8, H = b.body_height() + 8;
    struct Case {
        QPoint release;
        int runs;
    };
    // The bounds are inclusive. The widget is body_width() + 8 wide, so x = W is one pixel past
    // its last column and still counts, while W + 1 and -1 do not.
    const Case cases[] = {{{10, 10}, 1}, {{W, H}, 1}, {{W + 1, 10}, 0}, {{10, H + 1}, 0}, {{-1, 10}, 0}};
    for (const Case& c : cases) {
        runs = 0;
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(20, 15));
        EXPECT_TRUE(b.pressed());
        QTest::mouseRelease(&b, Qt::LeftButton, {}, c.release);
        EXPECT_FALSE(b.pressed());
        EXPECT_EQ(runs, c.runs) << c.release.x() << "," << c.release.y();
    }
}

TEST_F(Buttons, LeavingWhileHeldClearsPressed) {
    Btn b(&host, "ok", [] {});
    host.show();
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(b.pressed());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    EXPECT_FALSE(b.pressed());
    EXPECT_FALSE(b.hovered());
}

TEST_F(Buttons, RipplesRunTogetherAndEnd) {
    Btn b(
        &host, "ok", [] {}, false, 9, 80);
    host.show();
    for (int i = 0; i < 3; ++i) {
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10 + 20 * i, 15));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10 + 20 * i, 15));
    }
    ASSERT_EQ(b.ripples().size(), 3u);
    // The first ripple in the list has moved past step 2 while all three are still there, so a new
    // ripple neither replaces an earlier one nor waits for it to end.
    EXPECT_TRUE(wait_until([&] { return b.ripples().size() == 3 && b.ripples().front().step > 2; }, 2000));
    EXPECT_TRUE(wait_until([&] { return b.ripples().empty(); }, 3000));
}

TEST_F(Buttons, RipplesStayInsideTheBody) {
    set_anim_instant(false);
    Btn b(
        &host, "", [] {}, false, 9, 60, 28, MAIN_BG, {}, 14, "#000000");
    host.show();
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(2, 7));  // right at the corner
    const QImage img = b.grab().toImage();
    // Outside the rounded corner the canvas keeps its background, even with a ripple over it.
    EXPECT_EQ(img.pixelColor(1, 6), QColor(MAIN_BG));
    EXPECT_EQ(img.pixelColor(30, 2), QColor(MAIN_BG));
}

TEST_F(Buttons, BadgeIsCappedAndHiddenAtZero) {
    Btn b(
        &host, "ok", [] {}, false, 9, 60, 28, MAIN_BG);
    host.show();
    // The sample lies 5 px to the right of the body, in the 8 px the widget adds, so only the
    // badge can change its colour.
    auto badge_pixel = [&] { return b.grab().toImage().pixelColor(b.body_width() + 5, 8); };
    b.set_badge(150);
    // badge() keeps the number as given; the cap applies to the drawn caption alone.
    EXPECT_EQ(b.badge(), 150);
    EXPECT_EQ(badge_pixel(), QColor(BADGE));
    b.set_badge(0);
    EXPECT_EQ(badge_pixel(), QColor(MAIN_BG));
    // The caption reads 99, never 150: a render of 150 equals a render of 99.
    b.set_badge(150);
    const QImage many = b.grab().toImage();
    b.set_badge(99);
    EXPECT_EQ(b.grab().toImage(), many);
}

TEST_F(Buttons, SetTextOnlyWidens) {
    Btn b(&host, QString::fromUtf8("아주 긴 버튼 글자"), [] {});
    const int wide = b.body_width();
    b.set_text("a");
    EXPECT_EQ(b.body_width(), wide);
    const QString longer = QString::fromUtf8("아주 긴 버튼 글자보다 더 긴 글자");
    b.set_text(longer);
    // The body is the caption's advance plus 28, and the widget is 8 wider still. The shorter "a"
    // before left the width alone because the body only grows.
    EXPECT_EQ(b.body_width(), QFontMetrics(FONT(9)).horizontalAdvance(longer) + 28);
    EXPECT_EQ(b.width(), b.body_width() + 8);
}

TEST_F(Buttons, StrongCaptionColourByTheme) {
    struct Case {
        const char* theme;
        bool own_fg;
        QString want;
    };
    for (const char* theme : {"night", "light", "sea"}) {
        // The theme must be chosen and palette_init run before the buttons are made and before the
        // colours are read for comparison.
        theme_set_current(theme);
        palette_init();
        Btn plain(&host, "a", {}, true);
        Btn own(&host, "a", {}, true, 9, 0, 28, {}, GOLD);
        Btn fixed(&host, "a", {}, true, 9, 0, 28, {}, {}, 14, "#123456");
        // A strong button without colours of its own follows the theme: SILVER at night, white in
        // the other two. A caption colour passed in wins over that, and a fixed fill goes with
        // SILVER in all three themes.
        const QString strong_fg = QString(theme) == "night" ? SILVER : QString("#ffffff");
        EXPECT_EQ(plain.caption_colour(), strong_fg) << theme;
        EXPECT_EQ(own.caption_colour(), GOLD) << theme;
        EXPECT_EQ(fixed.caption_colour(), SILVER) << theme;
        EXPECT_EQ(fixed.target_fill(), "#123456");
    }
}

TEST_F(Buttons, HoverFadesToTheHoverColour) {
    Btn b(&host, "ok", [] {});
    host.show();
    EXPECT_EQ(b.shown_fill(), BTN);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    EXPECT_NE(b.shown_fill(), T("#343a54")) << "the first step is only part of the way";
    EXPECT_TRUE(wait_until([&] { return b.shown_fill() == T("#343a54"); }, 2000));
    // The pointer is still over the button, so changing its kind has to start a new fade, to the
    // hover colour of strong buttons, without another enter event.
    b.set_strong(true);
    EXPECT_TRUE(wait_until([&] { return b.shown_fill() == BTN_ON_HOVER; }, 2000));
}

TEST_F(Buttons, DestroyedMidAnimationIsQuiet) {
    // Both are on the heap so that they can be deleted while steps are pending. The bar starts at
    // "a" with "b" current, so making it already sets off a slide.
    auto* b = new Btn(&host, "ok", [] {});
    auto* bar = new TabBar(&host, {{"a", "가"}, {"b", "나다라"}}, "b", {}, QString("a"));
    host.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 10));
    // 40 ms outlasts the slide's 30 ms wait, so pick turns the line back after its slide was due
    // to begin.
    spin(40);
    bar->pick("a");
    delete b;
    delete bar;
    spin(200);  // pending fade, ripple and slide steps find nothing to touch
}

class Tabs : public KitTest {
  protected:
    QWidget host;
    TabBar::Items items{{"home", QString::fromUtf8("홈")},
                        {"chat", QString::fromUtf8("채팅")},
                        {"guild", QString::fromUtf8("길드")}};
};

TEST_F(Tabs, LayoutAndUnderline) {
    TabBar bar(&host, items, "chat");
    const QFontMetrics fm(FONT(10));
    // A tab is its caption plus 28 px, and the first starts at 2. With w0 = 40, "chat" would start
    // at 42 and its underline at 50, since the line is inset 8 px on both sides.
    const double w0 = fm.horizontalAdvance(QString::fromUtf8("홈")) + 28;
    EXPECT_EQ(bar.spot("home"), (TabBar::Span{2, w0}));
    EXPECT_EQ(bar.spot("chat").x, 2 + w0);
    EXPECT_EQ(bar.line(), bar.place_of("chat"));
    EXPECT_EQ(bar.place_of("chat"), (TabBar::Span{2 + w0 + 8, bar.spot("chat").width - 16}));
    EXPECT_EQ(bar.height(), 32);
    EXPECT_EQ(bar.width(), bar.total());
    // key_at: from x included to x + width excluded.
    EXPECT_EQ(bar.key_at(2), "home");
    EXPECT_EQ(bar.key_at(2 + w0), "chat");
    EXPECT_EQ(bar.key_at(1.9), std::nullopt);
    // total() counts 2 px after the last tab as well as before the first, so total() - 2 is the
    // first position past "guild".
    EXPECT_EQ(bar.key_at(bar.total() - 2), std::nullopt);
}

TEST_F(Tabs, UnknownKeyHasNoUnderline) {
    // Instant animation makes line() final as soon as pick returns, so it can be compared without
    // waiting.
    set_anim_instant(true);
    TabBar bar(&host, items, "nope");
    EXPECT_EQ(bar.line(), (TabBar::Span{0, 0}));
    bar.pick("home");
    EXPECT_EQ(bar.line(), bar.place_of("home"));
    bar.pick("gone");
    EXPECT_EQ(bar.line(), (TabBar::Span{0, 0})) << "slides down to nothing";
}

TEST_F(Tabs, ClickPicksAndAlwaysCalls) {
    QStringList picked;
    TabBar bar(&host, items, "home", [&](const QString& k) { picked << k; });
    host.show();
    const auto line = bar.line();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(int(bar.spot("home").x + 3), 5));
    EXPECT_EQ(picked, QStringList{"home"});
    EXPECT_EQ(bar.line(), line) << "the current tab keeps its underline";
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(int(bar.spot("guild").x + 3), 30));
    EXPECT_EQ(picked, (QStringList{"home", "guild"}));
    EXPECT_EQ(bar.current(), "guild");
    EXPECT_TRUE(wait_until([&] { return bar.line() == bar.place_of("guild"); }, 2000));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(1, 5));  // outside every tab
    EXPECT_EQ(picked.size(), 2);
    // pick from code never calls back.
    bar.pick("chat");
    EXPECT_EQ(picked.size(), 2);
}

TEST_F(Tabs, BadgeWidensAndShiftsFollowingTabs) {
    set_anim_instant(true);
    TabBar bar(&host, items, "guild");
    const auto chat = bar.spot("chat"), guild = bar.spot("guild");
    const int total = bar.total();
    // A badge adds 16 px to its own tab, and "guild", which comes after it, moves right by the
    // same amount.
    bar.set_badge("chat", 3);
    EXPECT_EQ(bar.spot("chat").width, chat.width + 16);
    EXPECT_EQ(bar.spot("guild").x, guild.x + 16);
    EXPECT_EQ(bar.width(), total + 16);
    EXPECT_EQ(bar.line(), bar.place_of("guild")) << "the underline follows its tab";
    bar.set_badge("chat", 0);
    EXPECT_EQ(bar.width(), total);
    bar.set_text("home", QString::fromUtf8("처음 화면"));
    EXPECT_GT(bar.width(), total);
}

TEST_F(Tabs, StartSlidesToCurrent) {
    QElapsedTimer since;
    // The timer starts before the bar exists, so left_at can only overstate the wait; a slow
    // machine cannot make the 30 ms check fail.
    since.start();
    TabBar bar(&host, items, "guild", {}, QString("home"));
    EXPECT_EQ(bar.line(), bar.place_of("home"));
    // When the line is first seen away from its start, at least the slide's 30 ms have passed.
    qint64 left_at = -1;
    EXPECT_TRUE(wait_until(
        [&] {
            if (left_at < 0 && bar.line() != bar.place_of("home")) left_at = since.elapsed();
            return bar.line() == bar.place_of("guild");
        },
        20000));
    EXPECT_GE(left_at, 30) << "the slide waits 30 ms";
    // An unknown start key falls back to the place of the current tab, unlike an unknown current
    // key, which gives a line of no width.
    TabBar unknown_start(&host, items, "chat", {}, QString("nope"));
    EXPECT_EQ(unknown_start.line(), unknown_start.place_of("chat"));
}

}  // namespace
}  // namespace dorzan
