#include "hub/pages.h"

#include "hub/routers.h"

namespace dorzan {

namespace {
// Every page of the main window; "friends", "inbox" and "chats" are the top-bar pages.
const char* const KEYS[] = {
    "home",      "friends",    "inbox",     "chats",    "chat",    "gchat",   "guild", "party",
    "cal",       "fight",      "rank",      "horn",     "auction", "wish",    "trade", "reports",
    "guild_new", "guilds_adm", "rank_wait", "ask_wait", "mods",    "members", "info",  "ask",
};
}  // namespace

PageRegistry::PageRegistry() {
    for (const char* k : KEYS) {
        const QString key = QString::fromLatin1(k);
        pages_.insert(key, PageDesc{key, {}, {}, {}, {}});
        order_ << key;
    }
}

PageDesc* PageRegistry::find(const QString& key) {
    auto it = pages_.find(key);
    return it == pages_.end() ? nullptr : &*it;
}

const PageDesc* PageRegistry::find(const QString& key) const {
    auto it = pages_.constFind(key);
    return it == pages_.constEnd() ? nullptr : &*it;
}

PageDesc& PageRegistry::at(const QString& key) {
    if (PageDesc* d = find(key)) return *d;
    registration_clash(QStringLiteral("unknown page ") + key);
    pages_.insert(key, PageDesc{key, {}, {}, {}, {}});
    order_ << key;
    return *find(key);
}

void PageRegistry::build(const QString& key, PageBuilder builder, PageBuilder redraw) {
    PageDesc& d = at(key);
    if (d.build) return registration_clash(QStringLiteral("page ") + key);
    d.build = std::move(builder);
    d.redraw = std::move(redraw);
}

void PageRegistry::side(const QString& key, PageStep step) {
    at(key).side.push_back(std::move(step));
}

void PageRegistry::requests(const QString& key, PageStep step) {
    at(key).requests.push_back(std::move(step));
}

}  // namespace dorzan
