// The main window's frame driven without the hub.
#include "shell/main_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

#include "fake_host.h"
#include "shell/main_view_widgets.h"
#include "support/qt_test_util.h"
#include "ui/theme.h"

using namespace dorzan;
using dorzan::test::FakeHost;

namespace {

struct MainViewTest : ::testing::Test {
    // Runs once, before the first view is built, because the tests compare colours such as HOV
    // that depend on the theme.
    static void SetUpTestSuite() {
        theme_set_current("night");
        palette_init();
    }
    // Declared before root, so it is destroyed after it: the view holds a reference to this host
    // while root is being taken down.
    FakeHost host;
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    MainView* view = nullptr;
    // Not part of the set-up, because some tests must fill in the host's role, permissions and
    // guild before the view is built.
    void make() { view = new MainView(root.get(), host); }
};

}  // namespace

TEST_F(MainViewTest, StaffGroupFollowsTheAccount) {
    make();
    root->show();
    struct Case {
        QString role;
        QStringList perms;
        QStringList shown;
        int h;
    };
    const Case cases[] = {
        {"admin", {}, {"reports", "guild_new", "guilds_adm", "rank_wait", "ask_wait", "mods", "members"}, 22},
        {"mod", {"report", "ask"}, {"reports", "ask_wait"}, 27},
        {"", {}, {}, 30},
        {"mod", {"owner"}, {"mods", "members"}, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role.toStdString() + " " + c.perms.join(',').toStdString());
        // The same view goes through all the cases, so each call must also hide rows that the
        // previous account had. The admin case comes first and shows all seven.
        view->show_admin(c.role, c.perms);
        QStringList shown;
        for (const auto& k :
             {"reports", "guild_new", "guilds_adm", "rank_wait", "ask_wait", "mods", "members"})
            if (view->menu_row(k)->isVisibleTo(root.get())) shown << k;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(view->menu_row("chat")->height(), c.h);
        EXPECT_EQ(view->menu_row("info")->height(), c.h);
        // Only a lower bound, since the exact minimum depends on the rows shown and on the screen.
        EXPECT_GE(root->minimumHeight(), 520);
        EXPECT_EQ(root->minimumWidth(), 820);
    }
}

TEST_F(MainViewTest, SetMenuFadesOnlyWhenSelectionChanges) {
    make();
    // The row starts unselected, so passing false is no change and starts no fade, though the dot
    // is set.
    view->set_menu("guild", false, true);
    EXPECT_FALSE(view->menu_fading("guild"));
    EXPECT_EQ(view->menu_row("guild")->mark().kind, RowMark::Dot);
    view->set_menu("guild", true);
    EXPECT_TRUE(view->menu_fading("guild"));
    EXPECT_EQ(view->menu_row("guild")->mark().kind, RowMark::None);  // selected: no dot
    // During the fade the background lies between two colours, so HOV can only be compared once it
    // has ended.
    ASSERT_TRUE(test::wait_until([&] { return !view->menu_fading("guild"); }, 1000));
    EXPECT_EQ(view->menu_row("guild")->shown_bg(), HOV);
    // Selecting a selected row again starts no fade, but the new count is still taken; 150 is
    // drawn as 99.
    view->set_menu("guild", true, std::nullopt, 150);
    EXPECT_FALSE(view->menu_fading("guild"));
    EXPECT_EQ(view->menu_row("guild")->mark(), (RowMark{RowMark::Count, 99}));
    view->set_menu("no_such_row", true);  // ignored
}

TEST_F(MainViewTest, NoticeReplacesAndHidesAfterThreeSeconds) {
    make();
    root->show();
    view->notice("첫째");
    view->notice("둘째", false);
    EXPECT_TRUE(view->notice_shown());
    EXPECT_EQ(view->notice_text(), "둘째");
    EXPECT_FALSE(view->notice_ok());
    // The delay is checked by the value it was armed with. The wait below allows far more than
    // three seconds, so a slow machine does not fail the test.
    EXPECT_EQ(view->notice_hide_ms(), 3000);  // the view's own hide, armed for three seconds
    EXPECT_TRUE(test::wait_until([&] { return !view->notice_shown(); }, 20000));
    EXPECT_FALSE(view->notice_hide_ms());
}

TEST_F(MainViewTest, TopBarTexts) {
    host.role_ = "mod";
    host.perms_ = {"report"};
    host.guild_ = "달빛";
    make();
    view->show_me("LT하늘", "류트");
    EXPECT_FALSE(host.calls.contains("home_forced"));  // no page drawn yet
    // The same show_me call gives a different result after clear(): only now does it ask the host
    // to force the home page.
    view->clear();
    view->show_me("LT하늘", "류트");
    // The two-letter prefix is dropped for display, here and in the greeting.
    EXPECT_EQ(view->nick_text(), "하늘");
    EXPECT_EQ(view->world_text(), "류트 · 달빛 · 운영자");
    EXPECT_EQ(view->me_text(), "하늘님 · 류트");
    EXPECT_TRUE(host.calls.contains("home_forced"));
    view->show_me("LT하늘", "");
    // Without a world the separator goes too, so no dangling dot is left behind the name.
    EXPECT_EQ(view->me_text(), "하늘님");
    for (auto [kind, word] : {std::pair{"retry", "다시 붙는 중"}, {"off", "끊김"}, {"on", "접속됨"}}) {
        view->show_state(kind);
        EXPECT_EQ(view->state_word(), word);
    }
    view->show_update("1.7.0");
    auto* first = view->upd_btn();
    view->show_update("1.8.0");
    // A second update notice must reuse the button; the same pointer shows that none was added
    // beside it.
    EXPECT_EQ(view->upd_btn(), first);
}

TEST_F(MainViewTest, SelectionMarkerPlacesThenSlidesAndHidesOffTheMenu) {
    make();
    root->show();
    // Changes page the way the marker needs it: first every row gets its selection, then
    // menu_slide moves the marker to the row that is now lit.
    auto select = [&](const QString& page) {
        for (const auto& k : {"chat", "guild", "cal", "info"}) view->set_menu(k, page == k);
        view->menu_slide();
    };
    select("chat");
    ASSERT_TRUE(view->slider_y());
    const int chat_y = *view->slider_y();
    select("cal");
    // The marker's y is relative to the side column, so the row's corner is mapped there before
    // comparing.
    const int cal_y = view->menu_row("cal")->mapTo(view->side(), QPoint(0, 0)).y();
    EXPECT_NE(*view->slider_y(), cal_y);  // sliding, not jumped
    EXPECT_TRUE(test::wait_until([&] { return view->slider_y() == cal_y; }, 1000));
    EXPECT_GT(cal_y, chat_y);
    // None of the four rows is selected for home, so the marker hides and forgets its place. That
    // is why the next selection puts it straight on its row instead of sliding from the old one.
    select("home");
    EXPECT_FALSE(view->slider_shown());
    EXPECT_FALSE(view->slider_y());
    select("guild");
    EXPECT_EQ(view->slider_y(), view->menu_row("guild")->mapTo(view->side(), QPoint(0, 0)).y());
}

TEST_F(MainViewTest, LogoGoesHomeOnlyOnAReleaseInsideIt) {
    make();
    root->show();
    auto* logo = view->side()->findChild<MainLogo*>("logo");
    ASSERT_TRUE(logo);
    // Sends press and release separately, because the release must be able to land elsewhere than
    // the press, which is always at (30, 30). The logo must drop its pressed look wherever the
    // release falls.
    auto release_at = [&](QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), logo->mapToGlobal(QPointF(30, 30)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(logo, &press);
        EXPECT_TRUE(logo->down());
        QMouseEvent rel(QEvent::MouseButtonRelease, at, logo->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
        QApplication::sendEvent(logo, &rel);
        EXPECT_FALSE(logo->down());
    };
    // An x of 80 is outside the logo and (72, 72) still inside. This case has to come first, since
    // calls is not cleared in between.
    release_at(QPointF(80, 30));
    EXPECT_FALSE(host.calls.contains("page:home"));
    release_at(QPointF(72, 72));
    EXPECT_TRUE(host.calls.contains("page:home"));
}

TEST_F(MainViewTest, SlideInEndsAtThePageAreasPlace) {
    make();
    root->show();
    view->slide_in();
    // The page area starts 16 px to the right of its resting place at 151 and slides left.
    EXPECT_EQ(view->page_x(), 151 + 16);
    EXPECT_TRUE(test::wait_until([&] { return view->page_x() == 151; }, 1000));
}

// Pictures for looking at the frame: DORZAN_SHOT_DIR=/tmp/x ./test_main_view --gtest_filter=*Shot*
TEST_F(MainViewTest, Shot) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    // Ordinary runs skip this and write no picture.
    if (dir.isEmpty()) GTEST_SKIP();
    host.role_ = "admin";
    host.guild_ = "달빛";
    make();
    view->show_me("LT하늘", "류트");
    root->show();
    view->set_menu("guild", true);
    // nullopt leaves a part as it is, so this sets only the dot and the next line only the count.
    view->set_menu("chat", std::nullopt, true);
    view->set_menu("reports", std::nullopt, std::nullopt, 150);
    view->menu_slide();
    view->show_online(123);
    view->show_update("1.7.0");
    view->notice("저장했습니다.");
    // Gives the fade and other movements time to run before the picture is taken.
    test::spin(400);
    root->grab().save(dir + "/main_view.png");
}
