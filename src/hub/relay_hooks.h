#pragma once
// The guild pages' calls into the guild-chat relay, filled by the relay's registration: after a
// guild record was stored, the relay tab's body, and the correction action of a chat row read from
// the game. Each does nothing while empty. The calls take the hub, so one set serves every hub.
#include <QJsonObject>
#include <functional>

class QWidget;

namespace dorzan {

class App;

struct RelayHooks {
    std::function<void(App&)> sync;
    std::function<void(App&, QWidget* body)> tab;
    std::function<void(App&, const QJsonObject& line)> fix;
};

RelayHooks& relay_hooks();

}  // namespace dorzan
