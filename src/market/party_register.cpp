// Registers the party finder and party windows with the hub: router branches, steps, pages and slots.
#include "community/discord.h"
#include "hub/app.h"
#include "hub/features.h"
#include "market/party.h"
#include "market/party_page.h"
#include "market/party_state.h"
#include "market/party_windows.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"

namespace dorzan {

// Runs once per App to wire the party feature: events pushed by the service each get a handler,
// while results of requests whose name begins with "party" share party_done. The page id must be
// the same string in add, ask, side, leave and build, since it ties those registrations together.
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
    app.results.on_prefix("party", party_done);
    app.pages.add(QStringLiteral("party"), QStringLiteral("파티모집"), PageMenu::menu);
    // An unforced ask fetches the party list, preceded by discord_me while no Discord record is
    // held. With force set the list stays empty, so no request is returned.
    app.pages.ask(QStringLiteral("party"), [](App& a, bool force) {
        std::vector<QJsonObject> out;
        if (!force && !discord_record(a)) out.push_back({{"do", "discord_me"}});
        if (!force) out.push_back({{"do", "party"}});
        return out;
    });
    app.pages.side(QStringLiteral("party"), [](App& a, bool) {
        if (MainView* mv = main_view(a)) mv->set_menu(QStringLiteral("party"), std::nullopt, false, 0);
    });
    // The banner of a closed party goes with the page.
    app.pages.leave(QStringLiteral("party"), [](App& a, bool shown) {
        // The banner survives when the page was not on show, and also when the party page is still
        // the one shown.
        if (shown && shown_page(a) != QLatin1String("party")) a.party_state().party_gone.reset();
    });
    app.pages.build("party", build_party, redraw_party);
}

PartyState& App::party_state() {
    return party_state_.get();
}

const PartyState& App::party_state() const {
    return party_state_.get();
}

}  // namespace dorzan
