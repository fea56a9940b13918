#pragma once
// The demo guild's Discord block, kept by the Discord demo and read into the guild record.
#include <QJsonObject>

#include "demo.h"

namespace dorzan::peer {

// As it now stands: at first a channel on the service's server with two voice rooms.
QJsonObject demo_guild_discord(const DemoCtx& ctx);

}  // namespace dorzan::peer
