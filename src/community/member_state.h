#pragma once
// The staff pages of members and moderators: state held by the hub.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace dorzan {

struct MemberState {
    std::optional<QJsonObject> members, mods;
    QJsonObject mem_opt{{QStringLiteral("q"), QString()},
                        {QStringLiteral("srv"), QString()},
                        {QStringLiteral("sort"), QStringLiteral("seen")},
                        {QStringLiteral("only"), QString()},
                        {QStringLiteral("page"), 0}};
};

}  // namespace dorzan
