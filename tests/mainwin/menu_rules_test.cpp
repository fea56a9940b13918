// The menu column's rules: staff rows by role, row heights, the mark a row draws, minimum height.
#include <gtest/gtest.h>

#include "shell/main_view_menu.h"
#include "support/qt_test_util.h"

using namespace dorzan;

TEST(MenuRules, StaffRowsAndRowHeightsByRole) {
    struct Case {
        const char* name;
        QString role;
        QStringList perms;
        QStringList keys;
        int height;
    };
    const QStringList all = {"reports",  "guild_new", "guilds_adm", "rank_wait",
                             "ask_wait", "mods",      "members"};
    // Rows come out in menu order whatever the order of the permissions: ask and report give
    // reports first. One word can open two rows, as owner does. Fewer pixels go to each row as the
    // staff group grows: 30 with none, 27 with two, 25 with five, 23 with six and 22 with seven.
    // An unknown role gets nothing, even with a permission.
    const Case cases[] = {
        {"admin sees all seven, perms ignored", "admin", {}, all, 22},
        {"moderator with report and ask", "mod", {"ask", "report"}, {"reports", "ask_wait"}, 27},
        {"no role, perms ignored", "", {"report", "guild"}, {}, 30},
        {"moderator with owner gets both owner rows", "mod", {"owner"}, {"mods", "members"}, 27},
        {"moderator with five words",
         "mod",
         {"report", "guild", "gset", "rank", "ask"},
         {"reports", "guild_new", "guilds_adm", "rank_wait", "ask_wait"},
         25},
        {"moderator with six",
         "mod",
         {"report", "guild", "gset", "owner", "ask"},
         {"reports", "guild_new", "guilds_adm", "ask_wait", "mods", "members"},
         23},
        {"unknown role", "owner", {"owner"}, {}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList kept = staff_keys_for(c.role, c.perms);
        EXPECT_EQ(kept, c.keys);
        EXPECT_EQ(menu_row_height(int(kept.size())), c.height);
    }
}

TEST(MenuRules, CountWinsOverDotAndSelectedRowHidesDot) {
    // Arguments are selected, dot and count. A count above 99 is held at 99, and selection hides
    // only the dot, never a count.
    EXPECT_EQ(row_mark(false, false, 150), (RowMark{RowMark::Count, 99}));
    EXPECT_EQ(row_mark(false, true, 3), (RowMark{RowMark::Count, 3}));
    EXPECT_EQ(row_mark(true, true, 3), (RowMark{RowMark::Count, 3}));
    EXPECT_EQ(row_mark(false, true, 0), (RowMark{RowMark::Dot, 0}));
    EXPECT_EQ(row_mark(true, true, 0), RowMark{});
    EXPECT_EQ(row_mark(false, false, 0), RowMark{});
}

TEST(MenuRules, SetMenuFadesOnlyOnAChangeOfSelection) {
    MenuRowState r;
    // A new state is unselected, so setting false is no change.
    EXPECT_EQ(r.set(false, std::nullopt, std::nullopt), MenuRowState::Fade::None);
    EXPECT_EQ(r.set(true, std::nullopt, std::nullopt), MenuRowState::Fade::ToSelected);
    // Already selected, so there is no fade, yet the dot and count are stored.
    EXPECT_EQ(r.set(true, true, 4), MenuRowState::Fade::None);
    EXPECT_TRUE(r.dot);
    EXPECT_EQ(r.count, 4);
    // Parts left out keep their value.
    EXPECT_EQ(r.set(std::nullopt, std::nullopt, 0), MenuRowState::Fade::None);
    EXPECT_TRUE(r.on);
    EXPECT_TRUE(r.dot);
    EXPECT_EQ(r.set(false, std::nullopt, std::nullopt), MenuRowState::Fade::ToPlain);
}

TEST(MenuRules, MinimumHeightIsCappedByTheScreenAndNeverBelow520) {
    // The wanted height is limited to the screen height less 80, then raised to at least 520. Here
    // 700 - 80 = 620 wins over 700; below, 600 fits as it is. On a screen of 500 the limit would
    // be 420, so 520 applies.
    EXPECT_EQ(fit_min_height(700, 700), 620);
    EXPECT_EQ(fit_min_height(600, 700), 600);
    EXPECT_EQ(fit_min_height(300, 1080), 520);
    EXPECT_EQ(fit_min_height(900, 500), 520);
}
