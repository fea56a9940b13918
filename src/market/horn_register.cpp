// Registers the megaphone feed with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"
#include "market/horn_feed.h"
#include "market/horn_page.h"

namespace dorzan {

void register_horn(App& app) {
    app.hooks.reconnect.add(ReconnectStep::horns, [](App& a) {
        a.horn_asked.clear();
        if (a.page == QLatin1String("horn")) ask_horns(a, a.horn_srv);
    });
    app.hooks.switched.add(SwitchStep::horn, [](App& a) { a.horn_srv.clear(); });
    app.hooks.ask_horns.set(ask_horns);
    app.events.on("horn_hist", got_horn_hist);
    app.events.on("horn", got_horn_event);
    app.events.on("horn_more", got_horn_more);
    app.events.on("horn_find", got_horn_found);
    app.events.on("horn_wipe", got_horn_wipe);
    app.pages.build("horn", build_horn, redraw_horn);
}

}  // namespace dorzan
