#pragma once
// The relay's tables, its two files (settings and the learned glyph bank) and the settings key that
// ties them together. Plain functions, used by the hub and by the reader worker.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

#include "chatlink/reader.h"
#include "chatlink/relay_state.h"

namespace dorzan {

// Chat font choice -> renderer font name; the keys in this order are the tab's font buttons.
inline const std::array<std::pair<QString, QString>, 2> RELAY_FONT_OF = {{
    {QStringLiteral("케르옛체"), QStringLiteral("케르옛체")},
    {QStringLiteral("나눔고딕"), QStringLiteral("나눔고딕 굵게")},
}};
inline const QStringList RELAY_COLORS = {"#ffffff", "#ed1b23", "#f26521", "#f7941c", "#fff200", "#9ce119",
                                         "#1ec636", "#00a633", "#12ecac", "#14cced", "#0e71ec", "#2940f2",
                                         "#9830e5", "#fa6ff7", "#ec008c", "#ff5186"};
inline constexpr std::array<int, 3> RELAY_SCALES = {100, 110, 125};
inline constexpr std::array<int, 8> RELAY_SIZES = {13, 14, 15, 16, 17, 18, 19, 20};
inline constexpr const char* RELAY_BANK = "글자모음.json";

// The renderer font name of a chat font choice; empty for an unknown one.
QString relay_font_of(const QString& choice);

// The settings key of a chat style: "font|scale|size", or empty unless all four are valid.
QString relay_key(const QJsonObject& style);
QString relay_key(const std::optional<QJsonObject>& style);

// The glyph pixel size of a chat size at a UI scale: size × scale / 100, halves to even.
int relay_px(int size, int scale);

// Writes "이어받기.json" whole (exactly the four keys, non-ASCII as is); false when it failed.
bool relay_save(const RelayOptions& opt);

// The learned glyph map of a settings key from "글자모음.json"; empty for another key or any fault.
BankImages relay_bank_load(const QString& key);
// The bank file's stamp when its key is `key`; empty otherwise or on any failure.
QString relay_bank_stamp(const QString& key);
// Writes the bank file whole (non-ASCII escaped); false when it failed.
bool relay_bank_save(const QString& key, const QJsonArray& glyphs, const QString& stamp);

// Glyph images as GlyphPacks (values clipped to 0..1, × 255, truncated), in the map's order.
QJsonArray relay_glyph_pack(const BankImages& glyphs);
// One GlyphPack read back; false when it is malformed (sizes 1..256, one character, h × w bytes).
bool relay_glyph_unpack(const QJsonObject& pack, char32_t* c, cv::Mat* img);

}  // namespace dorzan
