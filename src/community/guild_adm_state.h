#pragma once
// New-guild approval and guild administration state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace dorzan {

struct GuildAdmState {
    std::optional<QJsonArray> adm_guilds;
    QJsonObject adm_guild_opt{{QStringLiteral("q"), QString()}, {QStringLiteral("srv"), QString()}};
    QPointer<QWidget> gset_win;
    QPointer<QWidget> guild_win;
    QString guild_new_name;
    std::optional<QJsonArray> guild_news;
};

}  // namespace dorzan
