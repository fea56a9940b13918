#pragma once
// The stand-in auction's catalogue, shared with the demo files that read listings (wish list, item
// names, trade posts).
#include <QJsonArray>

#include "demo.h"

namespace dorzan::peer {

// About 800 listings, made once per run; each has `k`, identical listings share it.
QJsonArray demo_catalogue(const DemoCtx& ctx);

}  // namespace dorzan::peer
