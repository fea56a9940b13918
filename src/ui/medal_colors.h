#pragma once
// Colour tables of the season medals. Header-only and free of Qt, so that the flag-picture
// generator (tools/gen_flags.cpp) draws from the same numbers as the client.
#include <array>
#include <cstring>

namespace dorzan {

struct MedalRgb {
    int r, g, b;
};

struct MedalMetal {
    MedalRgb fill, edge, highlight;
};

// The four tracked bosses in their fixed order; a boss's place here is its digit in medal keys.
inline constexpr std::array<const char*, 4> FIGHT_BOSSES = {"브리 레흐 3관", "브리 레흐 4관", "탈라 가흐",
                                                            "크롬 바스 심연"};

struct MedalGem {
    const char* boss;
    MedalRgb rgb;
};

inline constexpr std::array<MedalGem, 4> RANK_GEM = {{
    {"브리 레흐 3관", {63, 214, 190}},
    {"브리 레흐 4관", {235, 64, 80}},
    {"탈라 가흐", {255, 168, 28}},
    {"크롬 바스 심연", {168, 92, 240}},
}};

// Old-style medals draw an unknown boss in this grey.
inline constexpr MedalRgb MEDAL_UNKNOWN_GEM = {200, 200, 200};

// Index 0 is rank 1 (gold), 1 silver, 2 bronze.
inline constexpr std::array<MedalMetal, 3> RANK_METAL = {{
    {{245, 207, 85}, {148, 108, 16}, {255, 244, 192}},
    {{228, 233, 241}, {122, 132, 151}, {255, 255, 255}},
    {{227, 154, 94}, {122, 66, 30}, {255, 214, 180}},
}};

// Any rank other than 1 or 2 takes bronze.
constexpr const MedalMetal& rank_metal(int rank) {
    return (rank == 1 || rank == 2) ? RANK_METAL[rank - 1] : RANK_METAL[2];
}

// The gem of a boss given as UTF-8, nullptr for a boss not in the table.
inline const MedalRgb* rank_gem(const char* boss_utf8) {
    for (const MedalGem& g : RANK_GEM)
        if (std::strcmp(g.boss, boss_utf8) == 0) return &g.rgb;
    return nullptr;
}

}  // namespace dorzan
