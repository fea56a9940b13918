// Registers the item detail window, price history and the wish list with the hub: the slot
// `item_open`, the branches `social`, `social_fail`, `auc_hist`, `wish` and `wish_list`, the wish
// page, the refill after icon draws and the fresh price-history asks after each greeting.
#include "hub/app.h"
#include "hub/features.h"
#include "market/detail_window.h"
#include "market/price_windows.h"
#include "market/wish_page.h"

namespace dorzan {

void register_item_detail(App& app) {
    app.hooks.item_open.set([](App& a, const QJsonObject& it, const QJsonValue& i) { item_pin(a, it, i); });
    app.events.on("social", [](App& a, const QJsonObject& ev) { got_social(a, ev); });
    app.events.on("social_fail", [](App& a, const QJsonObject& ev) { got_social_fail(a, ev); });
    app.events.on("auc_hist", [](App& a, const QJsonObject& ev) { got_hist(a, ev); });
    app.events.on("wish", [](App& a, const QJsonObject& ev) { got_wish(a, ev); });
    app.events.on("wish_list", [](App& a, const QJsonObject& ev) { got_wish_list(a, ev); });
    app.pages.add(QStringLiteral("wish"), QStringLiteral("장바구니"), PageMenu::none);
    app.pages.ask(QStringLiteral("wish"), ask_on_open({{"do", "wish_list"}}));
    app.pages.build("wish", [](App& a, QWidget* page) { build_wish(a, page); });
    app.hooks.greeted.add(GreetedStep::price_history, [](App& a) { hist_after_greet(a); });
    app.hooks.pins_refill.set([](App& a, const QSet<QString>& files) { pins_refill(a, files); });
}

}  // namespace dorzan
