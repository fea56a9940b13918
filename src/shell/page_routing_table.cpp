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

using Out = std::vector<QJsonObject>;
// The entry requests of one page: user is true when the user opened it, false on a forced redraw.
using EntryAsk = void (*)(Out& out, bool user, const PageFacts& f);

struct EntryRow {
    const char* key;
    EntryAsk ask;
};

const EntryRow ENTRY_ROWS[] = {
    {"home",
     [](Out& out, bool user, const PageFacts& f) {
         if (user || !f.has_profile) out.push_back(req("profile", {{"nick", f.nick}}));
         if (user || !f.has_discord) out.push_back(req("discord_me"));
     }},
    {"party",
     [](Out& out, bool user, const PageFacts& f) {
         if (user && !f.has_discord) out.push_back(req("discord_me"));
         if (user) out.push_back(req("party"));
     }},
    {"friends",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("friends"));
     }},
    {"inbox",
     [](Out& out, bool user, const PageFacts& f) {
         if (user) out.push_back(req("notes", {{"box", f.inbox_box}}));
     }},
    {"chats",
     [](Out& out, bool user, const PageFacts& f) {
         if (!user || f.conversations.isEmpty()) return;
         QJsonArray nicks;
         for (const auto& k : f.conversations)
             if (!k.startsWith('#')) nicks.append(k);
         out.push_back(req("status", {{"nicks", nicks}}));
     }},
    {"guild",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("guild"));
     }},
    {"cal",
     [](Out& out, bool, const PageFacts& f) {
         if (f.cal_data_ym != f.cal_ym) out.push_back(req("cal_month", {{"ym", f.cal_ym}}));
     }},
    {"fight",
     [](Out& out, bool user, const PageFacts& f) {
         if (user)
             out.push_back(
                 req("fight_mine", {{"day", f.fight_day ? QJsonValue(*f.fight_day) : QJsonValue()}}));
     }},
    {"rank",
     [](Out& out, bool user, const PageFacts& f) {
         if (user) out.push_back(req("rank_list", {{"boss", f.rank_boss}, {"size", f.rank_size}}));
     }},
    {"horn",
     [](Out& out, bool, const PageFacts& f) {
         if (!f.horn_asked) out.push_back(req("horns", {{"srv", f.horn_srv}}));
     }},
    {"auction",
     [](Out& out, bool user, const PageFacts& f) {
         if (f.metal_empty) out.push_back(req("metal"));
         if (user && !f.has_wish) out.push_back(req("wish_list"));
         if (user && (!f.has_auc_names || f.auc_names_age > 600))
             out.push_back(req("auc_names", {{"ver", f.auc_names_ver}}));
     }},
    {"wish",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("wish_list"));
     }},
    {"trade",
     [](Out& out, bool user, const PageFacts& f) {
         if (!user && f.has_trade) return;
         QJsonObject o = f.trade_filter;
         o.insert("page", 0);
         out.push_back(req("trade_list", o));
     }},
    {"reports",
     [](Out& out, bool user, const PageFacts& f) {
         if (user) out.push_back(req("reports", {{"status", f.report_tab}}));
     }},
    {"guild_new",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("guild_news"));
     }},
    {"guilds_adm",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("adm_guilds"));
     }},
    {"rank_wait",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("rank_wait"));
     }},
    {"ask_wait",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("ask_wait"));
     }},
    {"mods",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("mods"));
     }},
    {"members",
     [](Out& out, bool user, const PageFacts& f) {
         if (user) out.push_back(req("members", f.mem_opt));
     }},
    {"ask",
     [](Out& out, bool user, const PageFacts&) {
         if (user) out.push_back(req("ask_mine"));
     }},
};

}  // namespace

QStringList entry_request_keys() {
    QStringList keys;
    for (const EntryRow& row : ENTRY_ROWS) keys << QString::fromLatin1(row.key);
    return keys;
}

std::vector<QJsonObject> page_requests(const QString& key, bool force, const PageFacts& f) {
    std::vector<QJsonObject> out;
    for (const EntryRow& row : ENTRY_ROWS)
        if (key == QLatin1String(row.key)) {
            row.ask(out, !force, f);
            break;
        }
    return out;
}

}  // namespace dorzan
