#include "shell/page_routing_table.h"

#include <QJsonArray>

#include "hub/pages.h"

namespace dorzan {

const QStringList& PAGE_KEYS() {
    static const QStringList keys = PageRegistry().keys();
    return keys;
}

bool is_top_bar_page(const QString& key) {
    return key == "friends" || key == "inbox" || key == "chats";
}

bool page_rebuilds_on_repeat(const QString& key) {
    static const QStringList keep = {
        "home",       "chat", "gchat",     "guild", "guild_new", "party", "reports",
        "fight",      "rank", "rank_wait", "ask",   "ask_wait",  "mods",  "members",
        "guilds_adm", "horn", "auction",   "wish",  "info",      "cal",   "trade",
    };
    return keep.contains(key);
}

QString page_after_click(const QString& key, const QString& shown, bool force) {
    if (key == shown && !force && !page_rebuilds_on_repeat(key)) return "home";
    return key;
}

bool menu_row_lit(const QString& row_key, const QString& page) {
    return row_key == page || (row_key == "auction" && page == "wish");
}

namespace {

QJsonObject req(const char* kind, QJsonObject fields = {}) {
    fields.insert("do", QString::fromLatin1(kind));
    return fields;
}

}  // namespace

std::vector<QJsonObject> page_requests(const QString& key, bool force, const PageFacts& f) {
    std::vector<QJsonObject> out;
    const bool user = !force;
    if (key == "home") {
        if (user || !f.has_profile) out.push_back(req("profile", {{"nick", f.nick}}));
        if (user || !f.has_discord) out.push_back(req("discord_me"));
    } else if (key == "party") {
        if (user && !f.has_discord) out.push_back(req("discord_me"));
        if (user) out.push_back(req("party"));
    } else if (key == "friends") {
        if (user) out.push_back(req("friends"));
    } else if (key == "inbox") {
        if (user) out.push_back(req("notes", {{"box", f.inbox_box}}));
    } else if (key == "chats") {
        if (user && !f.conversations.isEmpty()) {
            QJsonArray nicks;
            for (const auto& k : f.conversations)
                if (!k.startsWith('#')) nicks.append(k);
            out.push_back(req("status", {{"nicks", nicks}}));
        }
    } else if (key == "guild") {
        if (user) out.push_back(req("guild"));
    } else if (key == "cal") {
        if (f.cal_data_ym != f.cal_ym) out.push_back(req("cal_month", {{"ym", f.cal_ym}}));
    } else if (key == "fight") {
        if (user)
            out.push_back(
                req("fight_mine", {{"day", f.fight_day ? QJsonValue(*f.fight_day) : QJsonValue()}}));
    } else if (key == "rank") {
        if (user) out.push_back(req("rank_list", {{"boss", f.rank_boss}, {"size", f.rank_size}}));
    } else if (key == "horn") {
        if (!f.horn_asked) out.push_back(req("horns", {{"srv", f.horn_srv}}));
    } else if (key == "auction") {
        if (f.metal_empty) out.push_back(req("metal"));
        if (user && !f.has_wish) out.push_back(req("wish_list"));
        if (user && (!f.has_auc_names || f.auc_names_age > 600))
            out.push_back(req("auc_names", {{"ver", f.auc_names_ver}}));
    } else if (key == "wish") {
        if (user) out.push_back(req("wish_list"));
    } else if (key == "trade") {
        if (user || !f.has_trade) {
            QJsonObject o = f.trade_filter;
            o.insert("page", 0);
            out.push_back(req("trade_list", o));
        }
    } else if (key == "reports") {
        if (user) out.push_back(req("reports", {{"status", f.report_tab}}));
    } else if (key == "guild_new") {
        if (user) out.push_back(req("guild_news"));
    } else if (key == "guilds_adm") {
        if (user) out.push_back(req("adm_guilds"));
    } else if (key == "rank_wait") {
        if (user) out.push_back(req("rank_wait"));
    } else if (key == "ask_wait") {
        if (user) out.push_back(req("ask_wait"));
    } else if (key == "mods") {
        if (user) out.push_back(req("mods"));
    } else if (key == "members") {
        if (user) out.push_back(req("members", f.mem_opt));
    } else if (key == "ask") {
        if (user) out.push_back(req("ask_mine"));
    }
    return out;
}

}  // namespace dorzan
