// Registers the megaphone feed with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"
#include "hub/servers.h"
#include "market/horn_feed.h"
#include "market/horn_page.h"
#include "market/horn_state.h"
#include "shell/page_routing.h"
#include "ui/texts.h"

namespace dorzan {

namespace {

void horn_srv_default(App& a) {
    if (!a.horn_state().horn_srv.isEmpty()) return;
    const QString w = world_of(a.me.nick);
    a.horn_state().horn_srv = HORN_SERVERS.contains(w) ? w : HORN_SERVERS.first();
}

}  // namespace

void register_horn(App& app) {
    app.hooks.reconnect.add(ReconnectStep::horns, [](App& a) { a.horn_state().horn_asked.clear(); });
    // After a switch's resets: a switch leaves the page, so the old character's server is not
    // asked again.
    app.hooks.reconnected.add(ReconnectedStep::horns, [](App& a) {
        if (shown_page(a) == QLatin1String("horn")) ask_horns(a, a.horn_state().horn_srv);
    });
    app.hooks.switched.add(SwitchStep::horn, [](App& a) { a.horn_state().horn_srv.clear(); });
    app.events.on("horn_hist", got_horn_hist);
    app.events.on("horn", got_horn_event);
    app.events.on("horn_more", got_horn_more);
    app.events.on("horn_find", got_horn_found);
    app.events.on("horn_wipe", got_horn_wipe);
    app.pages.add(QStringLiteral("horn"), QStringLiteral("거뿔 확인"), PageMenu::menu);
    // No server chosen yet: the user's world when it is one of the servers, else the first.
    app.pages.side(QStringLiteral("horn"), [](App& a, bool) { horn_srv_default(a); });
    // Sent once per connection and server, forced or not.
    app.pages.requests(QStringLiteral("horn"), [](App& a, bool) {
        horn_srv_default(a);
        ask_horns(a, a.horn_state().horn_srv);
    });
    app.pages.leave(QStringLiteral("horn"), [](App& a, bool) { a.horn_state().horn_view.clear(); });
    app.pages.build("horn", build_horn, redraw_horn);
}

HornState& App::horn_state() {
    return horn_state_.get();
}

const HornState& App::horn_state() const {
    return horn_state_.get();
}

}  // namespace dorzan
