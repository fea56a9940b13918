#pragma once
// The user's guild as the hub keeps it.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace dorzan {

class App;

struct GuildState {
    std::optional<QJsonObject> guild;  // GuildInfo, nothing outside a guild
    QString guild_rank = QStringLiteral("mate");
    QString guild_tab = QStringLiteral("mates");
    QString guild_tab_prev = QStringLiteral("mates");
    bool guild_waiting = false;
    QPointer<QWidget> ginvite_win;
};

}  // namespace dorzan
