#pragma once
// Calls between the market's own features (the hub's slots are for calls across subsystems).
// An empty slot does nothing.
#include <QJsonObject>
#include <QString>
#include <functional>

namespace dorzan {

class App;

struct MarketHooks {
    // Every open item detail window refills its body (after icons were drawn); errors are ignored.
    std::function<void(App&)> pins_refill;
    // The trade post form with the item of a listing, and the board filtered to one item name.
    std::function<void(App&, const QJsonObject& listing)> trade_write;
    std::function<void(App&, const QString& name)> trade_show_name;
};
MarketHooks& market_hooks();

}  // namespace dorzan
