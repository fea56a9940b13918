#pragma once
// The user's Discord link as the hub keeps it.
#include <QJsonObject>
#include <optional>

namespace dorzan {

struct DiscordState {
    std::optional<QJsonObject> discord;
};

}  // namespace dorzan
