#pragma once
// Calls between the market's own features (the hub's slots are for calls across subsystems).
// An empty slot does nothing.
#include <functional>

namespace dorzan {

class App;

struct MarketHooks {
    // Every open item detail window refills its body (after icons were drawn); errors are ignored.
    std::function<void(App&)> pins_refill;
};
MarketHooks& market_hooks();

}  // namespace dorzan
