// Registers rankings and the podium with the hub: router branches, the page and its result row.
#include "fights/rank_state.h"
#include "fights/rankings.h"
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_rankings(App& app) {
    app.events.on(QStringLiteral("rank_list"), got_rank_list);
    app.events.on(QStringLiteral("crowns"), rank_crowns);
    app.events.on(QStringLiteral("season_notice"), got_season_notice);
    app.results.on(QStringLiteral("rank_word"), rank_word_result);
    app.pages.add(QStringLiteral("rank"), QStringLiteral("전투순위"), PageMenu::menu);
    // The callback returns the requests to send for the page. With force set the list stays empty,
    // so no rank_list request comes from here; otherwise one request carries the boss and size
    // held in the rank state at that moment.
    app.pages.ask(QStringLiteral("rank"), [](App& a, bool force) {
        std::vector<QJsonObject> out;
        if (!force)
            out.push_back({{"do", "rank_list"},
                           {"boss", a.rank_state().rank_boss},
                           {"size", a.rank_state().rank_size}});
        return out;
    });
    app.pages.build(QStringLiteral("rank"), build_rank);
}

// Both accessors return the one stored object by reference, so a change made through this one
// shows up in later reads.
RankState& App::rank_state() {
    return rank_state_.get();
}

const RankState& App::rank_state() const {
    return rank_state_.get();
}

}  // namespace dorzan
