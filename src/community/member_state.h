#pragma once
// The staff pages of members and moderators: state held by the hub.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

struct MemberState {
    std::optional<QJsonObject> members;  // the last page of members
    std::optional<QJsonArray> mods;      // the moderators
    QJsonObject mem_opt{{QStringLiteral("q"), QString()},
                        {QStringLiteral("srv"), QString()},
                        {QStringLiteral("sort"), QStringLiteral("seen")},
                        {QStringLiteral("only"), QString()},
                        {QStringLiteral("page"), 0}};
    QString mod_pick_nick;  // what the appoint form starts with
    QStringList mod_pick_perms;
};

}  // namespace dorzan
