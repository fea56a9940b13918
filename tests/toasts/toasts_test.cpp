/*
 * Drives a real Toasts stack over a fake platform and a recording host, then reads the results
 * from the toast windows, the host's list and the diagnostic log. A test shows toasts by key and
 * looks at items(), where index 0 is the oldest and the last entry sits lowest on the screen.
 * Labels are looked up by their fixed position, and clicks go straight to the toast window. The
 * window of a removed toast may die through a deferred delete, so flush() comes before a check
 * that it is gone.
 */
#include "ui/toasts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>

#include "platform/fake/fake_platform.h"
#include "support/qt_test_util.h"
#include "toast_host.h"
#include "ui/pill.h"
#include "ui/platform_services.h"

using namespace dorzan;
using dorzan::test::ToastHost;

namespace {

// Member order matters: the stack is declared last, so it is destroyed while the host it was given
// and the fake platform still exist.
class ToastsTest : public ::testing::Test {
  protected:
    // The expected positions follow from this area: a 260x52 toast with a margin of 16 has x =
    // 1920 - 260 - 16 = 1644, and the lowest has y = 1040 - 52 - 16 = 972.
    void SetUp() override { fake->area = WorkArea{0, 0, 1920, 1040}; }
    QStringList keys() const {
        QStringList out;
        for (const auto& it : toasts.items()) out << it.key;
        return out;
    }
    QWidget* win(int i) const { return toasts.items().at(i).win; }
    // Deferred deletes wait for control to return to an event loop, which a straight-running test
    // body does not do, so they are delivered by hand.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    FakePlatformScope fake;
    ToastHost host;
    Toasts toasts{host};
};

// Matches the position within the label's own parent exactly; null when no label stands there.
QLabel* label_at(QWidget* win, QPoint at) {
    for (QLabel* l : win->findChildren<QLabel*>())
        if (l->pos() == at) return l;
    return nullptr;
}

// Sends a press without a release, so the toast has to act on the press alone. The handler has run
// when this returns, and callers can check its effects at once.
void press(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// An unopenable log reads as empty text, so a contains() check fails plainly.
QString diag_text() {
    QFile f(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST_F(ToastsTest, AFourthToastPushesOutTheOldestAndTheNewestSitsLowest) {
    for (const char* k : {"LTa", "LTb", "LTc"}) toasts.show(k, "hi");
    // A QPointer turns null when its widget is destroyed, which a raw pointer could not show.
    QPointer<QWidget> oldest = win(0);
    toasts.show("LTd", "hi");
    EXPECT_EQ(keys(), QStringList({"LTb", "LTc", "LTd"}));
    flush();
    EXPECT_TRUE(oldest.isNull());
    // Each older toast stands 60 px higher: 52 of height and a gap of 8.
    EXPECT_EQ(win(2)->geometry(), QRect(1644, 1040 - 68, 260, 52));
    EXPECT_EQ(win(1)->geometry(), QRect(1644, 1040 - 128, 260, 52));
    EXPECT_EQ(win(0)->geometry(), QRect(1644, 1040 - 188, 260, 52));
    // Parentless, so they show while the main window is hidden in the tray.
    EXPECT_EQ(win(0)->parentWidget(), nullptr);
    EXPECT_FALSE(host.main.isVisible());
    EXPECT_TRUE(win(2)->isVisible());
}

TEST_F(ToastsTest, TheSameKeyReplacesItsToastAndDroppingClosesTheGap) {
    toasts.show("LTa", "one");
    toasts.show("LTb", "two");
    toasts.show("LTa", "three");
    // The replaced toast moves to the newest place instead of keeping its old one.
    EXPECT_EQ(keys(), QStringList({"LTb", "LTa"}));
    EXPECT_EQ(label_at(win(1), {40, 25})->text(), "three");
    toasts.show("#r1", "room", QString::fromUtf8("방"));
    toasts.drop_nick("LTa");
    EXPECT_EQ(keys(), QStringList({"LTb", "#r1"}));
    // With the middle toast gone, the room toast stays lowest and LTb comes down from 1040 - 188
    // to 1040 - 128.
    EXPECT_EQ(win(1)->y(), 1040 - 68);
    EXPECT_EQ(win(0)->y(), 1040 - 128);
    toasts.drop_nick("nobody");
    EXPECT_EQ(keys().size(), 2);
}

TEST_F(ToastsTest, NameAndTextAreCutByCodePoints) {
    const QString emoji = QString::fromUtf8("📅");  // one code point, two UTF-16 units
    const QString ell = QString::fromUtf8("…");
    // A name fits up to 22 code points and a text up to 24; longer ones keep 21 or 23 and end in
    // the ellipsis. The emoji with 21 letters is 22 code points but 23 UTF-16 units, so counting
    // units would wrongly cut it.
    const struct {
        QString title, text, name_shown, text_shown;
    } cases[] = {
        {emoji + QString(21, 'a'), QString(24, 'b'), emoji + QString(21, 'a'), QString(24, 'b')},
        {emoji + QString(22, 'a'), QString(25, 'b'), emoji + QString(20, 'a') + ell, QString(23, 'b') + ell},
        {QString(23, 'a'), emoji + QString(24, 'b'), QString(21, 'a') + ell, emoji + QString(22, 'b') + ell},
    };
    for (const auto& c : cases) {
        // The same key replaces the previous case's toast, so index 0 is the current one in each
        // round.
        toasts.show("k", c.text, c.title);
        EXPECT_EQ(label_at(win(0), {40, 5})->text(), c.name_shown) << c.title.toStdString();
        EXPECT_EQ(label_at(win(0), {40, 25})->text(), c.text_shown) << c.text.toStdString();
    }
}

TEST_F(ToastsTest, WithoutATitleTheNameIsBareWithItsServerTag) {
    toasts.show(QString::fromUtf8("LT하늘"), "hi");
    QLabel* name = label_at(win(0), {40, 5});
    EXPECT_EQ(name->text(), QString::fromUtf8("하늘"));
    const auto pills = win(0)->findChildren<Pill*>();
    ASSERT_EQ(pills.size(), 1);
    EXPECT_EQ(pills[0]->text(), QString::fromUtf8("류트"));
    // The tag follows the measured name, because the label's width depends on the font.
    EXPECT_EQ(pills[0]->pos(), QPoint(40 + name->width() + 4, 7));

    // No known server: no tag. A title: no tag either.
    toasts.show(QString::fromUtf8("ZZ누구"), "hi");
    toasts.show("pf7", "hi", QString::fromUtf8("⚑ 파티 모집이 끝났어요"));
    for (int i : {1, 2}) {
        EXPECT_TRUE(win(i)->findChildren<Pill*>().isEmpty());
        EXPECT_EQ(label_at(win(i), {40, 5}) != nullptr, true);
    }
    EXPECT_EQ(label_at(win(1), {40, 5})->text(), QString::fromUtf8("ZZ누구"));
}

TEST_F(ToastsTest, AClickOpensTheOpenerOrTheMessageWindowAndTheCloseMarkOnlyDrops) {
    QStringList calls;
    toasts.show("LTa", "hi");
    // The lambda refers to a local that the fixture's stack outlives; the click below removes this
    // toast before the local goes.
    toasts.show("pj1", "hi", "joined", [&](const QString& k) { calls << k; });
    press(win(1), {100, 30});
    EXPECT_EQ(calls, QStringList({"pj1"}));
    EXPECT_EQ(keys(), QStringList({"LTa"}));

    press(win(0), {100, 30}, Qt::RightButton);
    EXPECT_TRUE(host.opened.isEmpty());
    press(win(0), {12, 20});  // the badge
    EXPECT_EQ(host.opened, QStringList({"LTa"}));
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_TRUE(diag_text().contains(QString::fromUtf8("알림 눌림 · LTa · ")));

    toasts.show("LTb", "hi");
    // The close mark is reached from the right edge. The host's list must not grow, since dropping
    // is not opening.
    press(win(0), {Toasts::W - 14, 8});
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_EQ(host.opened, QStringList({"LTa"}));
    EXPECT_TRUE(diag_text().contains(QString::fromUtf8("알림 × 눌림 · LTb")));
    flush();
}

TEST_F(ToastsTest, ToastsGoAfterTheirTimeAndAReplacedToastsTimersDoNothing) {
    toasts.time_scale = 0.05;  // 6000 ms become 300 ms
    toasts.show("LTa", "one");
    dorzan::test::spin(150);
    toasts.show("LTa", "two");  // the first toast's end would come at 300 ms
    // Now about 370 ms after the first show: the first timer would have fired at 300, while the
    // second toast is due at about 450.
    dorzan::test::spin(220);
    ASSERT_EQ(keys(), QStringList({"LTa"}));
    EXPECT_EQ(label_at(win(0), {40, 25})->text(), "two");
    EXPECT_TRUE(dorzan::test::wait_until([&] { return keys().isEmpty(); }, 3000));
    EXPECT_TRUE(diag_text().contains(QString::fromUtf8("알림 100ms 뒤 · LTa · 위치=260x52+1644+972")));
}

TEST_F(ToastsTest, EveryToastFlashesTheMainWindow) {
    fake->windows = true;  // flashing reaches the desktop only there
    toasts.show("LTa", "hi");
    toasts.show("LTb", "hi");
    EXPECT_EQ(fake->flashed, QVector<QWidget*>({&host.main, &host.main}));
    EXPECT_EQ(fake->calls.count("no_activate"), 2);
}

TEST_F(ToastsTest, ClosingAllAndTheEndOfTheStackTakeTheWindows) {
    QPointer<QWidget> a, b;
    {
        Toasts own(host);
        own.show("LTa", "hi");
        own.show("LTb", "hi");
        a = own.items().at(0).win;
        own.close_all();
        EXPECT_TRUE(own.items().isEmpty());
        own.show("LTc", "hi");
        b = own.items().at(0).win;
    }
    // Checked before any flush: the destructor must delete its windows at once, whereas
    // close_all() may defer it.
    EXPECT_TRUE(b.isNull());
    flush();
    EXPECT_TRUE(a.isNull());
}
