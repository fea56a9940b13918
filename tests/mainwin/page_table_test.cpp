// The entry requests of every page, opened by the user and redrawn from stored state.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "shell/page_routing_table.h"
#include "support/qt_test_util.h"

using namespace dorzan;

namespace {

QString sent(const std::vector<QJsonObject>& reqs) {
    QStringList out;
    for (const auto& r : reqs) out << QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
    return out.join(' ');
}

// A user just signed in: nothing stored yet.
PageFacts fresh() {
    PageFacts f;
    f.nick = "LT하늘";
    f.inbox_box = "out";
    f.conversations = {"RT별", "#12"};
    f.cal_ym = "2026-10";
    f.rank_boss = "자쿰";
    f.rank_size = 4;
    f.horn_srv = "류트";
    f.auc_names_ver = "7";
    f.trade_filter = {{"kind", "sell"}, {"srv", "류트"}, {"q", ""}, {"mine", false}, {"name", ""}};
    f.mem_opt = {{"q", ""}, {"srv", ""}, {"sort", "seen"}, {"only", ""}, {"page", 0}};
    return f;
}

// Everything a page can find stored.
PageFacts stored() {
    PageFacts f = fresh();
    f.has_profile = f.has_discord = true;
    f.cal_data_ym = "2026-10";
    f.fight_day = "2026-10-24";
    f.horn_asked = true;
    f.metal_empty = false;
    f.has_wish = f.has_auc_names = f.has_trade = true;
    f.auc_names_age = 10;
    return f;
}

}  // namespace

TEST(PageTable, RequestsByPageForcedAndUnforced) {
    struct Case {
        QString key;
        bool force;
        bool store;
        QString want;
    };
    const QString trade =
        R"({"do":"trade_list","kind":"sell","mine":false,"name":"","page":0,"q":"","srv":"류트"})";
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
        EXPECT_EQ(sent(page_requests(c.key, c.force, c.store ? stored() : fresh())), c.want);
    }
}

TEST(PageTable, StaleNamesAndOtherMonthAskAgain) {
    PageFacts f = stored();
    f.auc_names_age = 601;
    EXPECT_EQ(sent(page_requests("auction", false, f)), R"({"do":"auc_names","ver":"7"})");
    EXPECT_EQ(sent(page_requests("auction", true, f)), "");
    f.cal_data_ym = "2026-09";
    EXPECT_EQ(sent(page_requests("cal", true, f)), R"({"do":"cal_month","ym":"2026-10"})");
    f.conversations = {"#3"};  // rooms only: still asked, with no nicknames
    EXPECT_EQ(sent(page_requests("chats", false, f)), R"({"do":"status","nicks":[]})");
    f.conversations = {};
    EXPECT_EQ(sent(page_requests("chats", false, f)), "");
}

TEST(PageTable, RepeatedClickGoesHomeOnlyFromTopBarPages) {
    for (const auto& key : PAGE_KEYS()) {
        SCOPED_TRACE(key.toStdString());
        const bool top = is_top_bar_page(key);
        EXPECT_EQ(page_after_click(key, key, false), top ? "home" : key);
        EXPECT_EQ(page_after_click(key, key, true), key);
        EXPECT_EQ(page_after_click(key, "home", false), key);
    }
    EXPECT_TRUE(menu_row_lit("auction", "wish"));
    EXPECT_FALSE(menu_row_lit("wish", "auction"));
}
