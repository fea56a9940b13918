// Registers record verification and fixes with the hub: the staff page, its events, the fix
// window's result row and the rankings page's "고치기".
#include "fights/claims.h"
#include "fights/rank_fix.h"
#include "fights/rank_state.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_rank_claims(App& app) {
    app.events.on(QStringLiteral("rank_wait"), got_rank_wait);
    app.events.on(QStringLiteral("rank_wait_count"), got_rank_wait_count);
    app.results.on({"rank_fix", "rank_undo"}, rank_fix_result);
    app.pages.add(QStringLiteral("rank_wait"), QStringLiteral("기록 검증"), PageMenu::staff);
    app.pages.ask(QStringLiteral("rank_wait"), ask_on_open({{"do", "rank_wait"}}));
    app.pages.build(QStringLiteral("rank_wait"), build_rank_wait);
    app.hooks.rank_fix_open.set(rank_fix_open);
    // A count that came before the main window shows once the window's first page is up.
    app.pages.side(QStringLiteral("home"), [](App& a, bool) {
        if (!a.rank_state().rank_wait_n) return;
        if (MainView* mv = main_view(a)) {
            mv->set_menu(QStringLiteral("rank_wait"), std::nullopt, std::nullopt,
                         *a.rank_state().rank_wait_n);
            a.rank_state().rank_wait_n.reset();
        }
    });
}

}  // namespace dorzan
