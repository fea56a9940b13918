/*
 * Drives the close question with real mouse clicks and checks its geometry, its answers and the
 * order of its two callbacks. Each row of the answers table opens a new window whose callbacks
 * append to one list, so that list shows which of them ran and in what order. The window deletes
 * itself once closed, so the tests hold it in a QPointer and let the event loop run until that
 * turns null.
 */
#include "shell/close_ask.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QTest>

#include "support/qt_test_util.h"
#include "ui/btn.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

struct Host : KitHost {
    QWidget root_;
    QWidget* root() override { return &root_; }
};

// Gives the first match among all descendants, or null when no button has that text. The click
// helper needs a non-null result.
Btn* button(QWidget* w, const QString& text) {
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == text) return b;
    return nullptr;
}

void click(Btn* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
}

}  // namespace

TEST(CloseAsk, ShapeAndPlace) {
    palette_init();
    Host host;
    QPointer<CloseAskWindow> w = new CloseAskWindow(&host, {});
    EXPECT_EQ(w->windowTitle(), "도르잔 끄기");
    EXPECT_EQ(w->size(), QSize(440, 330));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    const WorkArea a = work_area(&host.root_);
    // The expected corner is the work area's centre less half of 440 x 330. An area of 0..1920 by
    // 0..1040 gives (740, 355).
    const QPoint centre((a.left + a.right) / 2 - 220, (a.top + a.bottom) / 2 - 165);
    // Polled, as the window system may apply a move some time after it was asked for.
    EXPECT_TRUE(test::wait_until([&] { return w->pos() == centre; }, 2000)) << w->pos().y();
    EXPECT_FALSE(w->remember_box()->isChecked());
    w->close();
}

TEST(CloseAsk, AnswersTable) {
    palette_init();
    struct Case {
        const char* name;
        const char* press;  // a button's text, or "" for the window's own close button
        bool tick;
        QStringList calls;
    };
    const Case cases[] = {
        {"cancel changes nothing", "취소", true, {}},
        {"the title bar's close changes nothing", "", true, {}},
        {"tray without the tick is not kept", "트레이로 숨기기", false, {"go tray"}},
        {"quit without the tick is not kept", "완전히 끄기", false, {"go quit"}},
        {"tray with the tick is kept first", "트레이로 숨기기", true, {"remember tray", "go tray"}},
        {"quit with the tick is kept first", "완전히 끄기", true, {"remember quit", "go quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        QStringList calls;
        bool open_when_acting = false;
        // Declared before it is assigned because the callback captures it by reference and reads
        // it at click time. That shows whether the question was already hidden or gone when the
        // action ran.
        QPointer<CloseAskWindow> w;
        w = new CloseAskWindow(&host, {[&](const QString& word) { calls << "remember " + word; },
                                       [&](const QString& word) {
                                           calls << "go " + word;
                                           open_when_acting = w && w->isVisible();
                                       }});
        w->remember_box()->setChecked(c.tick);
        if (*c.press)
            click(button(w, QString::fromUtf8(c.press)));
        else
            w->close();
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(open_when_acting);
        // Waited for inside the row: the callbacks refer to this row's locals, so the window must
        // not outlive them.
        EXPECT_TRUE(test::wait_until([&] { return w.isNull(); }));
    }
}
