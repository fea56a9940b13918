// Registers the party finder and party windows with the hub: router branches, steps, pages and slots.
#include "hub/app.h"
#include "hub/features.h"
#include "market/party.h"
#include "market/party_page.h"
#include "market/party_windows.h"

namespace dorzan {

void register_party(App& app) {
    app.events.on("party", got_party);
    app.events.on("party_one", got_party_one);
    app.events.on("party_auto", hp_open);
    app.events.on("party_auto_set", got_party_auto_set);
    app.events.on("party_join", got_party_join);
    app.events.on("party_full", got_party_full);
    app.events.on("party_ask_new", got_party_ask_new);
    app.events.on("party_in", got_party_in);
    app.events.on("party_no", got_party_no);
    app.events.on("party_gone_mine", got_party_gone_mine);
    app.events.on("party_voice", got_party_voice);
    app.results.set(DoneRow::party, party_done);
    app.pages.build("party", build_party, redraw_party);
}

}  // namespace dorzan
