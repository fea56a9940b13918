/*
 * Answers routing questions from the page registry: where a click ends, which menu row is lit and
 * what a page asks for on entry. switch_page settles the key first, marks the rows with it, and
 * sends the requests before it runs the builder.
 */
#include "shell/page_routing_table.h"

#include "hub/app.h"
#include "hub/pages.h"

namespace dorzan {

QString page_after_click(const PageRegistry& pages, const QString& key, const QString& shown, bool force) {
    // Clicking the shown "friends" again goes home unless its descriptor sets repeat; a forced
    // call stays on "friends".
    if (key != shown || force) return key;
    const PageDesc* d = pages.find(key);
    return d && d->repeat ? key : QStringLiteral("home");
}

bool menu_row_lit(const QString& row_key, const QString& page) {
    return row_key == page || (row_key == "auction" && page == "wish");
}

std::vector<QJsonObject> page_requests(App& app, const QString& key, bool force) {
    const PageDesc* d = app.pages.find(key);
    if (!d || !d->ask) return {};
    return d->ask(app, force);
}

void send_page_requests(App& app, const QString& key, bool force) {
    for (const QJsonObject& r : page_requests(app, key, force)) app.send(r);
    const PageDesc* d = app.pages.find(key);
    if (!d) return;
    // A copy: a step may register more. An empty step is skipped.
    const std::vector<PageStep> steps = d->requests;
    for (const PageStep& step : steps)
        if (step) step(app, force);
}

}  // namespace dorzan
