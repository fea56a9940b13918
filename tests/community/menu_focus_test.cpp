// The nickname menu takes the focus and closes once the focus goes to another window (a real
// window system: focus does not move between offscreen windows).
#include <QApplication>
#include <QTest>

#include "community/name_menu.h"
#include "community/online_list.h"
#include "people_fixture.h"
#include "shell/floating_menus.h"
#include "shell/shell_state.h"

using namespace dorzan;
using namespace dorzan::test;

TEST_F(PeopleFixture, MenuClosesWhenTheFocusLeaves) {
    set_anim_instant(false);
    app->root->activateWindow();
    QPointer<NameMenu> menu = new NameMenu(*app, "LT바람", 200, 200);
    ASSERT_TRUE(wait_until([&] { return menu && menu->isActiveWindow(); }, 10000));
    // A click inside keeps it: the focus stays within.
    menu->close_if_away();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(menu);
    EXPECT_EQ(app->shell_state().menu, menu.data());
    QWidget other;
    other.setGeometry(600, 200, 200, 100);
    other.show();
    other.activateWindow();
    other.setFocus();
    ASSERT_TRUE(wait_until([&] { return !menu; }, 10000));
    EXPECT_FALSE(app->shell_state().menu);
}

// A freshly opened online list takes the focus, so Escape closes it without a click first.
TEST_F(PeopleFixture, OnlineListTakesTheFocusAndEscapeCloses) {
    set_anim_instant(false);
    app->root->activateWindow();
    toggle_online(*app);
    QPointer<OnlinePopup> list = qobject_cast<OnlinePopup*>(app->shell_state().popup.data());
    ASSERT_TRUE(list);
    ASSERT_TRUE(
        wait_until([&] { return list && list->isActiveWindow() && QApplication::focusWidget(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(app->shell_state().popup);
    EXPECT_TRUE(diag_text().contains("목록 창 닫음 · 부른 곳 : keyPressEvent"));
}
