#pragma once
// Composite glyph records read straight from a TrueType font's 'glyf' table: the parts and their
// offsets in font units, as FreeType's loader gives them without recursing, for a fraction of a
// glyph load.
#include <QByteArray>
#include <array>
#include <cstddef>

namespace dorzan {

// The 'glyf' and 'loca' tables of a single TrueType font in memory (the bytes must outlive it).
// Absent (`ok` false) for a collection, a CFF font, a font with variations (FreeType moves
// composite offsets by their deltas) or tables that do not fit the file: FreeType's loader reads
// those.
struct GlyfTable {
    const unsigned char* glyf = nullptr;
    size_t glyf_n = 0;
    const unsigned char* loca = nullptr;
    size_t loca_n = 0;
    bool long_loca = false;
    bool ok = false;
};
GlyfTable glyf_table(const QByteArray& font, bool variable);

// One part of a composite: as FT_Get_SubGlyph_Info gives it (the raw flags; the two arguments,
// offsets when the flags say so, else point numbers).
struct SubGlyph {
    int index = 0, x = 0, y = 0;
    unsigned flags = 0;
};
// Glyph gi's composite record: the count of parts, 0 when it is not a composite or not a whole
// one, or -1 when it has more parts than `subs` holds.
int composite_of(const GlyfTable& t, unsigned gi, std::array<SubGlyph, 8>& subs);

}  // namespace dorzan
