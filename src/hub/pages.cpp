/*
 * Keeps page descriptors in a hash by key, with a separate list for registration order, since the
 * hash has none. add() must come first for a key; the other registrations look the page up through
 * at() and fill in its slots. Builders and entry requests are single slots that clash when already
 * filled, while steps pile up in the order given.
 */
#include "hub/pages.h"

#include "hub/routers.h"

namespace dorzan {

namespace {

PageDesc blank(const QString& key) {
    PageDesc d;
    d.key = key;
    return d;
}

}  // namespace

PageAsk ask_on_open(QJsonObject request) {
    return [request](App&, bool force) {
        std::vector<QJsonObject> out;
        if (!force) out.push_back(request);
        return out;
    };
}

PageRegistry::PageRegistry() = default;

// The pointer leads into the hash, so a later insert may invalidate it.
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
    // When the clash only logs, a blank page is made so that the caller's builder or step is kept;
    // a later add() of that key then clashes and its title is dropped.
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
    if (find(key)) return registration_clash(QStringLiteral("page ") + key);
    PageDesc d = blank(key);
    d.title = title;
    d.menu = menu;
    d.repeat = repeat;
    pages_.insert(key, d);
    order_ << key;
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
