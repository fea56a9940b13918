#pragma once
// What the hub keeps for the medal functions (medals.h): the crown map and the two picture caches.
#include <QHash>
#include <QJsonObject>
#include <QPixmap>
#include <QString>
#include <cstddef>
#include <optional>

namespace dorzan {

struct RankIconKey {
    int size = 0;
    QString boss;
    int rank = 0;
    int px = 0;
    QString style;
    bool operator==(const RankIconKey&) const = default;
};
size_t qHash(const RankIconKey& k, size_t seed = 0);

struct GlowKey {
    QString text;
    int size = 0;
    bool bold = false;
    QString colour, background;
    bool operator==(const GlowKey&) const = default;
};
size_t qHash(const GlowKey& k, size_t seed = 0);

struct MedalState {
    QJsonObject crowns;  // full nickname -> list of crown records, as in the event `crowns`
    // A remembered failure is kept as nothing, so the drawing is not tried again.
    QHash<RankIconKey, std::optional<QPixmap>> rank_icons;
    QHash<GlowKey, QPixmap> glow_imgs;
};

}  // namespace dorzan
