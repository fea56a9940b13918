#pragma once
// The party finder's destinations: four groups of (destination, most players), the same pairs in
// one list, the maximum by name, and old names mapped to the present ones. Plain constants only.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace dorzan {

using PartyPlace = QPair<QString, int>;

inline const QList<QList<PartyPlace>> PLACE_GROUPS{
    {{QStringLiteral("브리 레흐"), 8},
     {QStringLiteral("탈라 가흐"), 4},
     {QStringLiteral("글렌 베르나"), 8},
     {QStringLiteral("크롬 바스 심연"), 4},
     {QStringLiteral("크롬 바스"), 4}},
    {{QStringLiteral("마그 멜"), 8},
     {QStringLiteral("시드 피나하"), 8},
     {QStringLiteral("테흐 두인"), 4},
     {QStringLiteral("아발론 정화"), 8},
     {QStringLiteral("알반 기사단"), 8},
     {QStringLiteral("몽환의 라비"), 8}},
    {{QStringLiteral("탈틴 그림자"), 8}, {QStringLiteral("타라 그림자"), 8}},
    {{QStringLiteral("하드모드 알비 상급"), 8},
     {QStringLiteral("하드모드 룬다 상급"), 8},
     {QStringLiteral("심연의 페카 상급"), 8}},
};

inline const QList<PartyPlace> PARTY_PLACES = [] {
    QList<PartyPlace> all;
    for (const auto& g : PLACE_GROUPS) all += g;
    return all;
}();

inline const QHash<QString, int> PARTY_MAX_OF = [] {
    QHash<QString, int> m;
    for (const auto& [name, top] : PARTY_PLACES) m.insert(name, top);
    return m;
}();

inline const QHash<QString, QString> PLACE_RENAMED{
    {QStringLiteral("하드모드 콘다 상급"), QStringLiteral("하드모드 룬다 상급")}};

// A destination outside the table (free text) takes at most this many.
inline constexpr int PARTY_FREE_MAX = 8;

}  // namespace dorzan
