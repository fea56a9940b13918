#pragma once
// The game's servers, as lists and as the staff pages filter them.
#include <QString>
#include <QStringList>

namespace dorzan {

// The game's four servers, in the order every server list shows them.
inline const QStringList HORN_SERVERS{QStringLiteral("류트"), QStringLiteral("울프"),
                                      QStringLiteral("만돌린"), QStringLiteral("하프")};
// The staff pages' server filter: every server first, then each one.
inline const QStringList SERVER_BUTTONS{QStringLiteral("전체"), QStringLiteral("류트"),
                                        QStringLiteral("울프"), QStringLiteral("만돌린"),
                                        QStringLiteral("하프")};

}  // namespace dorzan
