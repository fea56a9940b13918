#pragma once
// The user's guild as the hub keeps it.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct GuildState {
    std::optional<QJsonObject> guild;  // GuildInfo, nothing outside a guild
    QString guild_rank = QStringLiteral("mate");
    QString guild_tab = QStringLiteral("mates");
    QString guild_tab_prev = QStringLiteral("mates");
    bool guild_waiting = false;
    QPointer<QWidget> ginvite_win;
};

}  // namespace dorzan
