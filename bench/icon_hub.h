#pragma once
// A main hub whose item pictures come from a loopback stand-in of the service's picture routes.
#include "bench_hub.h"
#include "demo_icons.h"
#include "peer.h"

namespace dorzan::bench {

struct IconHub {
    peer::Peer web;
    std::unique_ptr<App> app;
    explicit IconHub(HubSetup s = {}) {
        peer::demo_icon_routes(web);
        web.listen();
        s.url = web.url();
        app = main_hub(s);
    }
    ~IconHub() {
        app.reset();
        main_hooks() = MainHooks{};
    }
};

}  // namespace dorzan::bench
