#pragma once
// Nickname parts the hub needs (server code in front of the character name).
#include <QString>

namespace dorzan::hub_nick {

inline QString world_of(const QString& nick) {
    const QString code = nick.left(2).toUpper();
    if (code == "LT") return QStringLiteral("류트");
    if (code == "WF") return QStringLiteral("울프");
    if (code == "MD") return QStringLiteral("만돌린");
    if (code == "HP") return QStringLiteral("하프");
    if (code == "TW") return QStringLiteral("해외");
    return {};
}

inline QString bare(const QString& nick) {
    return nick.size() > 2 && !world_of(nick).isEmpty() ? nick.mid(2) : nick;
}

}  // namespace dorzan::hub_nick
