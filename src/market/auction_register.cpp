// Registers the auction search page with the hub: its page descriptor (built anew on entry, redrawn
// in place around the name box), the branches `auction`, `metal` and `auc_names`, and the
// suggestion list's closing slots.
#include <QDateTime>

#include "hub/app.h"
#include "hub/features.h"
#include "market/auc_state.h"
#include "market/auc_windows.h"
#include "market/auction_page.h"
#include "market/suggest_box.h"
#include "market/wish_page.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_auction(App& app) {
    app.hooks.loads.add(LoadStep::favors, [](App& a) { a.auc_state().favors = favor_load(); });
    app.pages.add(QStringLiteral("auction"), QStringLiteral("경매장"), PageMenu::menu);
    app.pages.ask(QStringLiteral("auction"), [](App& a, bool force) {
        std::vector<QJsonObject> out;
        // Asked even when forced, until an answer has filled the maxima.
        if (a.auc_state().metal_max.isEmpty()) out.push_back({{"do", "metal"}});
        if (!force && !wish_loaded(a)) out.push_back({{"do", "wish_list"}});
        // The age is in seconds. Names stamped at 1000 are kept at 1500 and asked for again from
        // just past 1600, with the held version sent along.
        const double age = QDateTime::currentMSecsSinceEpoch() / 1000.0 - a.auc_state().auc_names_at;
        if (!force && (!a.auc_state().auc_names || age > 600))
            out.push_back({{"do", "auc_names"}, {"ver", a.auc_state().auc_names_ver}});
        return out;
    });
    app.pages.leave(QStringLiteral("auction"), [](App& a, bool) {
        a.auc_state().auc_view.clear();
        // If the auction page is still the one shown, it is only being replaced, so the
        // suggestions and the focus flag survive and build_auction can restore the focus.
        if (shown_page(a) == QLatin1String("auction")) return;
        suggest_close(a);
        a.auc_state().auc_focus = false;
    });
    // The first function builds the page and the second redraws it in place, falling back to a
    // build when no page root is found. The redraw sets auc_view again because leaving cleared it,
    // and auc_redraw needs it.
    app.pages.build(
        "auction", [](App& a, QWidget* page) { build_auction(a, page); },
        [](App& a, QWidget* page) {
            QWidget* root = page ? page->findChild<QWidget*>("auction_page") : nullptr;
            if (!root) return build_auction(a, page);
            a.auc_state().auc_view = root;
            auc_redraw(a);
        });
    app.events.on("auction", [](App& a, const QJsonObject& ev) { got_auction(a, ev); });
    app.events.on("metal", [](App& a, const QJsonObject& ev) { got_metal(a, ev); });
    app.events.on("auc_names", [](App& a, const QJsonObject& ev) { got_auc_names(a, ev); });
    Hooks& h = app.hooks;
    h.suggest_click_away.set([](App& a, QWidget* w) { suggest_click_away(a, w); });
}

AucState& App::auc_state() {
    return auc_state_.get();
}

const AucState& App::auc_state() const {
    return auc_state_.get();
}

}  // namespace dorzan
