// Registers awards and the representative medal with the hub: router branches, steps, pages and slots.
#include "community/awards.h"
#include "hub/app.h"
#include "hub/features.h"
#include "ui/medals.h"

namespace dorzan {

void register_awards(App& app) {
    app.hooks.greet.add(GreetStep::crowns, [](App& a) { a.send({{"do", "crowns"}}); });
    app.results.on(QStringLiteral("medal_pick"), medal_pick_done);
}

MedalState& App::medal_state() {
    return medal_state_.get();
}

const MedalState& App::medal_state() const {
    return medal_state_.get();
}

}  // namespace dorzan
