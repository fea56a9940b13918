// Registers the trade board with the hub: its page (redrawn in place around the query box), the
// branches `trade`, `trade_changed` and `item_names`, and the results of its requests.
#include "hub/app.h"
#include "hub/features.h"
#include "market/trade_page.h"
#include "market/trade_state.h"
#include "market/trade_window.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_trade(App& app) {
    app.pages.add(QStringLiteral("trade"), QStringLiteral("거래 글"), PageMenu::menu);
    // Page 0 when the user opens the board or no list is stored; a redraw keeps "더 보기"'s pages.
    app.pages.requests(QStringLiteral("trade"), [](App& a, bool force) {
        if (!force || !a.trade_state().trade.data) trade_ask(a, 0);
    });
    app.pages.build(
        "trade", [](App& a, QWidget* page) { build_trade(a, page); },
        [](App& a, QWidget* page) { trade_redraw(a, page); });
    app.events.on("trade", [](App& a, const QJsonObject& ev) { got_trade(a, ev); });
    app.events.on("trade_changed", [](App& a, const QJsonObject& ev) { got_trade_changed(a, ev); });
    app.events.on("item_names", [](App& a, const QJsonObject& ev) { got_item_names(a, ev); });
    app.results.on({"trade_save", "trade_done", "trade_del"},
                   [](App& a, const QJsonObject& r) { trade_result(a, r); });
    app.hooks.trade_write.set([](App& a, const QJsonObject& it) { trade_write(a, trade_pick_of(it)); });
    app.hooks.trade_show_name.set([](App& a, const QString& name) { trade_show_name(a, name); });
}

TradeBoardState& App::trade_state() {
    return trade_state_.get();
}

const TradeBoardState& App::trade_state() const {
    return trade_state_.get();
}

}  // namespace dorzan
