// Registers the fight records page with the hub: its builder, its events and its result row (the
// page's entry request and its cleared live line come with the page table).
#include "fights/fight_state.h"
#include "fights/records.h"
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_records(App& app) {
    app.hooks.greet.add(GreetStep::fight_records, fight_ask);
    app.pages.add(QStringLiteral("fight"), QStringLiteral("전투기록"), PageMenu::menu);
    app.pages.requests(QStringLiteral("fight"), [](App& a, bool force) {
        if (!force) fight_ask(a);
    });
    app.pages.side(QStringLiteral("fight"), [](App& a, bool) { a.fight_state().fight_now_lbl.clear(); });
    app.pages.build(QStringLiteral("fight"), build_fight);
    app.events.on(QStringLiteral("fight_mine"), got_fight_mine);
    app.events.on(QStringLiteral("fight_logged"), got_fight_logged);
    app.results.on(QStringLiteral("fight_size"), fight_size_result);
}

}  // namespace dorzan
