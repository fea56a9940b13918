// Registers awards and the representative medal with the hub: router branches, steps, pages and slots.
#include "community/awards.h"
#include "hub/app.h"
#include "hub/features.h"
#include "ui/medal_state.h"
#include "ui/medals.h"

namespace dorzan {

void register_awards(App& app) {
    app.hooks.greet.add(GreetStep::crowns, [](App& a) { a.send({{"do", "crowns"}}); });
    app.results.on(QStringLiteral("medal_pick"), medal_pick_done);
    // The season medals everyone wears: replaced whole. The rankings feature adds the redraw after it.
    app.events.on(QStringLiteral("crowns"), [](App& a, const QJsonObject& ev) {
        a.medal_state().crowns = ev.value(QLatin1String("map")).toObject();
    });
}

MedalState& App::medal_state() {
    return medal_state_.get();
}

const MedalState& App::medal_state() const {
    return medal_state_.get();
}

}  // namespace dorzan
