// Registers item records, price texts and the hover card with the hub: the card's hiding on page
// switches and window moves.
#include "hub/app.h"
#include "hub/features.h"
#include "market/item_card.h"
#include "market/item_state.h"
#include "shell/page_routing.h"
#include "ui/live_count.h"

namespace dorzan {

void register_items(App& app) {
    app.hooks.item_away.set([](App& a, bool keep) { item_away(a, keep); });
    app.hooks.item_window_count.set([](const App& a) { return live_count(a.item_state().pins); });
}

ItemState& App::item_state() {
    return item_state_.get();
}

const ItemState& App::item_state() const {
    return item_state_.get();
}

}  // namespace dorzan
