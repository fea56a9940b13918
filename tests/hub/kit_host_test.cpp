// The hub as the widget kit's host, through the client's real shell: windows get the root as
// their parent and owner, the cascade counts the hub's open windows, toasts wear the emblem.
#include "ui/kit_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "community/msg_state.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "market/item_state.h"
#include "shell/emblem.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/child_window.h"
#include "ui/dialogs.h"
#include "ui/floating.h"
#include "ui/glow.h"
#include "ui/medal_state.h"
#include "ui/medals.h"
#include "ui/platform_services.h"
#include "ui/theme.h"
#include "ui/toasts.h"

using namespace dorzan;

namespace {

// Builds a hub that never goes online: no start-up check runs, and each request is taken by the
// hook, which reports success. What is left is the root, the kit and the client's own shell,
// enough to open real windows.
class KitHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This switch is global and is turned back only after the hub has gone, so windows closed
        // during its destruction do not start an animation either.
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.send_hook = [](const QJsonObject&) { return true; };
        app = std::make_unique<App>(o);  // the client's own shell
    }
    void TearDown() override {
        app.reset();
        set_anim_instant(false);
    }
    std::unique_ptr<App> app;
};

}  // namespace

TEST_F(KitHostTest, KitWindowsHangOnTheRootAndGoWithTheHub) {
    // kit_host() is how a window without a parent finds its hub. It points at the living hub's kit
    // and becomes null when that hub ends, as the last check shows.
    ASSERT_EQ(kit_host(), &app->kit());
    EXPECT_EQ(app->kit().root(), app->root.data());
    EXPECT_EQ(app->kit().toasts(), &app->toasts());
    EXPECT_EQ(app->kit().main_window(), nullptr);  // the splash phase

    // Created with a null parent and held by QPointer: the kit must supply the root as parent, and
    // the pointers turn null once the root takes its children with it.
    QPointer<ChildWindow> child = new ChildWindow(nullptr, "창", 400, 300);
    QPointer<Floating> panel = new Floating(nullptr, 100, 80, 10, 10);
    EXPECT_EQ(child->app(), &app->kit());
    EXPECT_EQ(child->parentWidget(), app->root.data());
    EXPECT_EQ(panel->parentWidget(), app->root.data());
    app->toasts().show("LT하늘", "안녕");
    QPointer<QWidget> toast = app->toasts().items().at(0).win;

    // Nothing is deleted by hand. The hub's end alone must take the child window, the panel and
    // the toast along.
    app.reset();
    EXPECT_FALSE(child);
    EXPECT_FALSE(panel);
    EXPECT_FALSE(toast);
    EXPECT_EQ(kit_host(), nullptr);
}

TEST_F(KitHostTest, CascadeCountsOpenMessageNoteAndItemWindows) {
    const WorkArea a = work_area(app->root);
    // Computed anew at each call, so it follows the counts as windows are added. With none open
    // the place is 40 in from the right edge for a width of 400, and 80 down.
    auto at = [&] { return ChildWindow::cascade(&app->kit(), 400, app->root); };
    EXPECT_EQ(at(), QPoint(a.right - 440, a.top + 80));

    // Plain widgets are enough, since the cascade counts the entries of the maps and does not look
    // at what the windows show.
    QWidget w1, w2, w3, w4;
    app->msg_state().msg_windows["LTa"] = &w1;
    app->msg_state().msg_windows["LTb"] = &w2;
    app->people_state().note_windows["LTc"] = &w3;
    app->item_state().pins["12"] = &w4;  // two steps per item window
    {
        QWidget gone;
        app->msg_state().msg_windows["LTd"] = &gone;
    }  // a closed window left in the map does not count
    EXPECT_EQ(app->kit().msg_window_count(), 2);
    // Two message windows, one note window and two steps for the item window make five steps of
    // 24, or 120. The window therefore starts at right - 560 and top + 200.
    EXPECT_EQ(at(), QPoint(a.right - 440 - 24 * 5, a.top + 80 + 24 * 5));
    QPointer<ChildWindow> child = new ChildWindow(nullptr, "창", 400, 300);
    // Asked after the window exists and still the same, so a plain child window does not move the
    // cascade on by itself.
    EXPECT_EQ(child->pos(), at());
    delete child.data();
    // The maps point at widgets on this function's stack, while the hub lives on until TearDown.
    app->msg_state().msg_windows.clear();
    app->people_state().note_windows.clear();
    app->item_state().pins.clear();
}

TEST_F(KitHostTest, ToastsWearTheEmblemBadge) {
    // Both pictures are brought to one format first, so the comparison is about pixels and not
    // about how each is stored.
    const QImage want = the_emblem().badge(20).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(app->toasts().badge().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), want);
}

TEST_F(KitHostTest, MainWindowQuestionsAreTheKitsYesOrNo) {
    ASSERT_TRUE(app->hooks.ask);
    for (const bool yes : {true, false}) {
        // ask() returns only when the box has been answered, so the answer has to be queued
        // beforehand. The timer fires inside the box's own event loop, where the box is already
        // among the top-level windows.
        QTimer::singleShot(0, [yes] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<AskBox*>(w)) {
                    if (yes)
                        box->yes();
                    else
                        box->no();
                    // Answering closes the box, so the search ends here and does not go on through
                    // the list.
                    return;
                }
        });
        EXPECT_EQ(app->hooks.ask(*app, "전체 삭제", "받은 쪽지를 모두 지울까요?", {}), yes);
    }
}

TEST_F(KitHostTest, MedalsReadTheHubsCrownMapWhichTheEventReplacesWhole) {
    // The month is taken at run time, so the crown belongs to the current month whenever the test
    // runs.
    const QJsonObject crown{
        {"rank", 1}, {"size", 1}, {"boss", FIGHT_BOSSES[0]}, {"month", kst_month_now()}, {"style", "flag"}};
    // The event goes straight into the hub, as if the link had delivered it. The medal functions
    // then read the map from `medal_state` on each call, so what they return changes with the next
    // event.
    app->on_event({{"ev", "crowns"}, {"map", QJsonObject{{"LT하늘", QJsonArray{crown}}}}});
    QWidget row;
    EXPECT_TRUE(crown_label(app->medal_state(), &row, "LT하늘", "#12151f"));
    EXPECT_FALSE(crown_label(app->medal_state(), &row, "LT바다", "#12151f"));
    EXPECT_TRUE(rank_icon(app->medal_state(), 1, FIGHT_BOSSES[0], 1, 16));
    EXPECT_TRUE(name_label(app->medal_state(), &row, "LT하늘", "하늘"));
    // An event without a map clears the old one rather than leaving it in place, so a crown that
    // was taken away disappears.
    app->on_event({{"ev", "crowns"}});  // no map: nobody wears one
    EXPECT_TRUE(app->medal_state().crowns.isEmpty());
    EXPECT_FALSE(crown_label(app->medal_state(), &row, "LT하늘", "#12151f"));
}

// The hub's toast in both themes: it exists, wears the theme's background and the emblem's badge.
// DORZAN_SHOT_DIR=/tmp/x ./kit_host_test --gtest_filter=*Shots* also saves the pictures.
TEST_F(KitHostTest, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    for (const QString theme : {"night", "light"}) {
        SCOPED_TRACE(theme.toStdString());
        theme_set_current(theme);
        palette_init();
        // SetUp has already built a hub with the earlier palette. It is destroyed first and a new
        // one is built, so the toast is made entirely in the theme set above.
        app.reset();
        SetUp();
        app->toasts().show("LT하늘", "오늘 보스 같이 가실래요?");
        ASSERT_EQ(app->toasts().items().size(), 1);
        QWidget* toast = app->toasts().items().at(0).win;
        ASSERT_TRUE(toast && toast->isVisible());
        const QImage shot = toast->grab().toImage();
        // A point near the lower right corner, clear of the badge and the text, where only the
        // background shows.
        EXPECT_EQ(QColor(shot.pixel(Toasts::W - 30, Toasts::H - 4)).name(), QColor(POP).name());
        // The badge at its place, as the emblem's picture looks over the toast's background.
        QImage want(20, 20, QImage::Format_ARGB32);
        // The badge is painted over the toast's background colour because its transparent parts
        // let that colour through in the real toast.
        want.fill(QColor(POP));
        {
            QPainter p(&want);
            p.drawPixmap(0, 0, app->toasts().badge());
        }
        const QImage got = shot.copy(10, 15, 20, 20).convertToFormat(QImage::Format_ARGB32);
        int off = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const QColor a(got.pixel(x, y)), b(want.pixel(x, y));
                // Counts the pixels whose three channel differences add up to more than 6.
                // Differences of 2, 2 and 2 pass as rounding; 3, 2 and 2 do not.
                off += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                           std::abs(a.blue() - b.blue()) >
                       6;
            }
        EXPECT_EQ(off, 0);
        if (!dir.isEmpty()) shot.save(dir + "/toast_" + theme + ".png");
    }
    // The theme is global too, so it is set back for whichever test runs next.
    theme_set_current("night");
    palette_init();
}
