// Registers megaphone keyword alerts and hidden senders with the hub: router branches, steps, pages and
// slots.
#include "hub/app.h"
#include "hub/features.h"
#include "market/horn_alert.h"
#include "market/horn_state.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_horn_alert(App& app) {
    app.hooks.loads.add(LoadStep::horn_alert, [](App& a) { a.horn_state().horn_alert = horn_alert_load(); });
    app.hooks.greet.add(GreetStep::horn_hides, [](App& a) { a.send({{"do", "horn_hides"}}); });
    app.hooks.greet.add(GreetStep::horn_words, [](App& a) { a.send({{"do", "horn_words"}}); });
    app.hooks.greet.add(GreetStep::horn_alerts, horn_alert_start);
    app.events.on("horn_words", got_horn_words);
    app.events.on("horn_hides", got_horn_hides);
    app.results.on({"horn_hide", "horn_unhide"}, horn_hide_done);
    // The megaphone page's small popup closes at every switch or redraw.
    app.pages.leave(QStringLiteral("horn"), [](App& a, bool) { kw_pop_close(a); });
    app.hooks.kw_pop_click_away.set(kw_pop_click_away);
}

}  // namespace dorzan
