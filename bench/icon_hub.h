#pragma once
// A main hub whose item pictures come from a loopback stand-in of the service's picture routes.
#include "bench_hub.h"
#include "demo_icons.h"
#include "peer.h"
#include "ui/scroller.h"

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
    ~IconHub() { app.reset(); }
};

// Wheel notches over a list, turning back every twenty, one a timed round.
inline void wheel_back_and_forth(benchmark::State& s, Scroller* area) {
    qint64 ms = 0;
    int dir = -120, n = 0;
    for (auto _ : s) {
        if (++n % 20 == 0) dir = -dir;
        area->wheel(dir, ms += 1000);
        QCoreApplication::processEvents();
    }
}

}  // namespace dorzan::bench
