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
PageDesc blank(const QString& key) {
    PageDesc d;
    d.key = key;
    return d;
}

}  // namespace

PageRegistry::PageRegistry() {
    for (const char* k : KEYS) {
        const QString key = QString::fromLatin1(k);
        pages_.insert(key, blank(key));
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
    pages_.insert(key, blank(key));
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
    PageDesc& d = at(key);
    if (step) d.side.push_back(std::move(step));
}

void PageRegistry::requests(const QString& key, PageStep step) {
    PageDesc& d = at(key);
    if (step) d.requests.push_back(std::move(step));
}

void PageRegistry::add(const QString& key, const QString& title, PageMenu menu, bool repeat) {
    PageDesc* d = find(key);
    if (d && !d->title.isEmpty()) return registration_clash(QStringLiteral("page ") + key);
    if (!d) {
        pages_.insert(key, blank(key));
        order_ << key;
        d = find(key);
    }
    d->title = title;
    d->menu = menu;
    d->repeat = repeat;
}

void PageRegistry::ask(const QString& key, PageAsk ask) {
    PageDesc& d = at(key);
    if (d.ask) return registration_clash(QStringLiteral("page requests ") + key);
    d.ask = std::move(ask);
}

void PageRegistry::leave(const QString& key, PageStep step) {
    if (step) at(key).leave.push_back(std::move(step));
}

}  // namespace dorzan
