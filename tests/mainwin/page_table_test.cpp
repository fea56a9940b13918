// The entry requests of every page, opened by the user and redrawn from stored state, as each
// feature's page descriptor gives them; and the descriptors against the main window's menus.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include "community/cal_state.h"
#include "community/discord_state.h"
#include "community/member_state.h"
#include "community/msg_state.h"
#include "community/people_state.h"
#include "community/profile_state.h"
#include "fights/fight_state.h"
#include "fights/rank_state.h"
#include "hub/app.h"
#include "market/auc_state.h"
#include "market/horn_state.h"
#include "market/item_state.h"
#include "market/trade_state.h"
#include "shell/main_shell.h"
#include "shell/main_view_menu.h"
#include "shell/page_routing_table.h"
#include "support/qt_test_util.h"

using namespace dorzan;

namespace {

// Builds a whole App but catches its outgoing requests as text in sent, so a test can set the
// stored state, open a page and compare exactly what would go out.
class PageTable : public ::testing::Test {
  protected:
    void SetUp() override { make(); }
    // A new hub: nothing is left from the last case.
    void make() {
        // The old hub is destroyed before the next is built; the assignment below alone would have
        // both alive for a moment.
        app.reset();
        AppOptions o;
        o.autostart = false;
        // QJsonObject keeps its keys sorted, so the expected strings must list them
        // alphabetically: box comes before do, whatever order the sender used.
        o.send_hook = [this](const QJsonObject& r) {
            sent << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
            return true;
        };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
    }
    // A user just signed in: nothing stored yet.
    void fresh() {
        // These values are not page data but the choices that requests are built from: the open
        // box, the month, the boss, the server and so on. They reappear in the expected strings.
        app->me.nick = "LT하늘";
        app->people_state().inbox_box = "out";
        // One person and one room; only the person's nickname belongs in the status request.
        app->msg_state().chats = {{"RT별", {}}, {"#12", {}}};
        app->cal_state().cal_ym = "2026-10";
        app->rank_state().rank_boss = "자쿰";
        app->rank_state().rank_size = 4;
        app->horn_state().horn_srv = "류트";
        app->auc_state().auc_names_ver = "7";
        app->trade_state().trade.kind = "sell";
        app->trade_state().trade.srv = "류트";
        app->member_state().mem_opt = {{"q", ""}, {"srv", ""}, {"sort", "seen"}, {"only", ""}, {"page", 0}};
    }
    // Everything a page can find stored.
    void stored() {
        // Builds on the fresh state, so a stored case differs from it only by the data added here.
        fresh();
        app->profile_state().my_profile = QJsonObject{{"nick", "LT하늘"}};
        app->discord_state().discord = QJsonObject{{"linked", false}};
        // An empty month still counts as stored. The same goes for the empty lists and the empty
        // object below: what counts is that an answer is there, not that it holds anything.
        app->cal_state().cal_data.insert("2026-10", {});
        app->fight_state().fight_day = "2026-10-24";
        app->horn_state().horn_asked.insert("류트");
        app->auc_state().metal_max = {{"1", 1}};
        app->item_state().wish_data = QJsonArray{};
        app->auc_state().auc_names = QJsonArray{};
        // Ten seconds old, recent enough not to be asked for again.
        app->auc_state().auc_names_at = now() - 10;
        app->trade_state().trade.data = QJsonObject{};
    }
    static double now() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }
    // What opening (or redrawing) the page sends.
    QString asked(const QString& key, bool force) {
        // Drops whatever was sent earlier, so the result holds this page's requests alone, joined
        // by a space in the order sent. An empty string means that nothing was asked.
        sent.clear();
        send_page_requests(*app, key, force);
        return sent.join(' ');
    }
    std::unique_ptr<App> app;
    QStringList sent;
};

}  // namespace

TEST_F(PageTable, RequestsByPageForcedAndUnforced) {
    struct Case {
        QString key;
        // False is a page opened by the user, true a redraw from stored state.
        bool force;
        bool store;
        QString want;
    };
    const QString trade =
        R"({"do":"trade_list","kind":"sell","mine":false,"name":"","page":0,"q":"","srv":"류트"})";
    // Opening usually asks for fresh data and a redraw asks for nothing. The exceptions follow
    // what is missing: cal and horn ask only when their month or server is not stored, even on a
    // redraw, and a redrawn trade or home page asks only while its data is absent. Party adds
    // discord_me only when that is not known, and fight sends null when no day is chosen.
    const Case cases[] = {
        {"home", false, true, R"({"do":"profile","nick":"LT하늘"} {"do":"discord_me"})"},
        // The first home page after opening is forced but nothing is stored yet.
        {"home", true, false, R"({"do":"profile","nick":"LT하늘"} {"do":"discord_me"})"},
        {"home", true, true, ""},
        {"friends", false, true, R"({"do":"friends"})"},
        {"friends", true, false, ""},
        {"inbox", false, true, R"({"box":"out","do":"notes"})"},
        {"inbox", true, false, ""},
        {"chats", false, true, R"({"do":"status","nicks":["RT별"]})"},
        {"chats", true, false, ""},
        {"chat", false, false, ""},
        {"gchat", false, false, ""},
        {"guild", false, true, R"({"do":"guild"})"},
        {"guild", true, false, ""},
        {"party", false, false, R"({"do":"discord_me"} {"do":"party"})"},
        {"party", false, true, R"({"do":"party"})"},
        {"party", true, false, ""},
        {"cal", true, false, R"({"do":"cal_month","ym":"2026-10"})"},
        {"cal", false, true, ""},
        {"fight", false, false, R"({"day":null,"do":"fight_mine"})"},
        {"fight", false, true, R"({"day":"2026-10-24","do":"fight_mine"})"},
        {"fight", true, false, ""},
        {"rank", false, true, R"({"boss":"자쿰","do":"rank_list","size":4})"},
        {"rank", true, false, ""},
        {"horn", true, false, R"({"do":"horns","srv":"류트"})"},
        {"horn", false, true, ""},
        {"auction", false, false, R"({"do":"metal"} {"do":"wish_list"} {"do":"auc_names","ver":"7"})"},
        {"auction", true, false, R"({"do":"metal"})"},
        {"auction", false, true, ""},
        {"wish", false, true, R"({"do":"wish_list"})"},
        {"wish", true, false, ""},
        {"trade", false, true, trade},
        {"trade", true, false, trade},
        {"trade", true, true, ""},
        {"reports", false, true, R"({"do":"reports","status":"open"})"},
        {"guild_new", false, true, R"({"do":"guild_news"})"},
        {"guilds_adm", false, true, R"({"do":"adm_guilds"})"},
        {"rank_wait", false, true, R"({"do":"rank_wait"})"},
        {"ask_wait", false, true, R"({"do":"ask_wait"})"},
        {"mods", false, true, R"({"do":"mods"})"},
        {"members", false, true, R"({"do":"members","only":"","page":0,"q":"","sort":"seen","srv":""})"},
        {"members", true, false, ""},
        {"info", false, false, ""},
        {"ask", false, true, R"({"do":"ask_mine"})"},
        {"ask", true, false, ""},
        {"nowhere", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            (c.key + (c.force ? " forced" : " unforced") + (c.store ? " stored" : " fresh")).toStdString());
        // A new hub for each case, or data stored by one would silence the requests expected in
        // the next.
        make();
        c.store ? stored() : fresh();
        EXPECT_EQ(asked(c.key, c.force), c.want);
    }
}

TEST_F(PageTable, StaleNamesAndOtherMonthAskAgain) {
    stored();
    // Names 601 seconds old are too old, where ten seconds were fine. The metal and wish data are
    // still stored, so only the names are asked for, and a redraw does not ask even for those.
    app->auc_state().auc_names_at = now() - 601;
    EXPECT_EQ(asked("auction", false), R"({"do":"auc_names","ver":"7"})");
    EXPECT_EQ(asked("auction", true), "");
    // Replaces the whole map, so data exists but not for the month being shown, and that must not
    // pass for stored.
    app->cal_state().cal_data = {{"2026-09", {}}};
    EXPECT_EQ(asked("cal", true), R"({"do":"cal_month","ym":"2026-10"})");
    app->msg_state().chats = {{"#3", {}}};  // rooms only: still asked, with no nicknames
    EXPECT_EQ(asked("chats", false), R"({"do":"status","nicks":[]})");
    // With no chats at all there is no request, unlike the list of rooms just before.
    app->msg_state().chats.clear();
    EXPECT_EQ(asked("chats", false), "");
}

TEST_F(PageTable, EveryPageIsRegisteredAndARepeatedClickGoesHomeOnlyFromTopBarPages) {
    const QStringList keys = {"home",      "friends",  "inbox", "chats",   "chat",      "gchat",
                              "guild",     "party",    "cal",   "fight",   "rank",      "horn",
                              "auction",   "wish",     "trade", "reports", "guild_new", "guilds_adm",
                              "rank_wait", "ask_wait", "mods",  "members", "info",      "ask"};
    QStringList registered = app->pages.keys();
    // Both lists are sorted, so the test fixes which pages exist and not the order in which they
    // were registered. A page added to the program must be added to keys too.
    registered.sort();
    QStringList want = keys;
    want.sort();
    EXPECT_EQ(registered, want);
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        const bool top = key == "friends" || key == "inbox" || key == "chats";
        EXPECT_EQ(app->pages.find(key)->menu == PageMenu::top_bar, top);
        // The second argument is the page clicked and the third the one shown. Clicking the shown
        // page again leaves the top-bar pages for home and stays on the others; with the last
        // argument true it stays on all of them.
        EXPECT_EQ(page_after_click(app->pages, key, key, false), top ? "home" : key);
        EXPECT_EQ(page_after_click(app->pages, key, key, true), key);
        EXPECT_EQ(page_after_click(app->pages, key, "home", false), key);
    }
    // A page that is not registered leads home.
    EXPECT_EQ(page_after_click(app->pages, "nowhere", "nowhere", false), "home");
    // The auction row stays lit while the wish page is shown, but not the other way round.
    EXPECT_TRUE(menu_row_lit("auction", "wish"));
    EXPECT_FALSE(menu_row_lit("wish", "auction"));
}

TEST_F(PageTable, EveryMenuRowHasItsDescriptorAndEveryDescriptorWithARowIsInItsMenu) {
    std::vector<MenuRowDef> groups;
    // Flattens the groups into one list, since the test cares which menu a row is in and not which
    // group.
    for (const MenuGroupDef& g : menu_groups()) groups.insert(groups.end(), g.rows.begin(), g.rows.end());
    const std::pair<PageMenu, std::vector<MenuRowDef>> menus[] = {
        {PageMenu::menu, groups}, {PageMenu::staff, staff_rows()}, {PageMenu::bottom, bottom_rows()}};
    for (const auto& [menu, rows] : menus)
        for (const MenuRowDef& r : rows) {
            SCOPED_TRACE(r.key.toStdString());
            const PageDesc* d = app->pages.find(r.key);
            // Stops before the pointer is used if a menu row names a page without a descriptor.
            ASSERT_TRUE(d);
            EXPECT_EQ(d->menu, menu);
            EXPECT_EQ(d->title, r.label);
        }
    // The other direction: a descriptor that claims a place in a menu must have a row there. Pages
    // of the top bar and those with no menu are passed over, as they have no row to look for.
    for (const QString& key : app->pages.keys()) {
        SCOPED_TRACE(key.toStdString());
        const PageDesc* d = app->pages.find(key);
        if (d->menu == PageMenu::none || d->menu == PageMenu::top_bar) continue;
        bool found = false;
        for (const auto& [menu, rows] : menus)
            for (const MenuRowDef& r : rows)
                if (r.key == key) found = menu == d->menu && r.label == d->title;
        EXPECT_TRUE(found);
    }
}
