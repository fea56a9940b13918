// The nickname menu takes the focus and closes once the focus goes to another window (a real
// window system: focus does not move between offscreen windows).
#include <QApplication>

#include "community/name_menu.h"
#include "people_fixture.h"

using namespace dorzan;
using namespace dorzan::test;

TEST_F(PeopleFixture, MenuClosesWhenTheFocusLeaves) {
    set_anim_instant(false);
    app->root->activateWindow();
    QPointer<NameMenu> menu = new NameMenu(*app, "LT바람", 200, 200);
    ASSERT_TRUE(wait_until([&] { return menu && menu->isActiveWindow(); }, 10000));
    // A click inside keeps it: the focus stays within.
    menu->close_if_away();
    EXPECT_TRUE(menu);
    QWidget other;
    other.setGeometry(600, 200, 200, 100);
    other.show();
    other.activateWindow();
    other.setFocus();
    ASSERT_TRUE(wait_until([&] { return !menu; }, 10000));
    EXPECT_FALSE(app->menu);
}
