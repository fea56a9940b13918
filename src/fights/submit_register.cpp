// Registers clear submission with the hub: the records page's "순위 등록", the decision's event and
// the result row it shares with the staff's decisions.
#include "fights/submit.h"
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_submit(App& app) {
    app.hooks.rank_submit_open.set(rank_submit_open);
    app.events.on(QStringLiteral("rank_result"), got_rank_result);
    app.results.on({"rank_submit", "rank_decide"}, rank_submit_result);
}

}  // namespace dorzan
