/*
 * Finds the glyph data and offset tables inside a font's bytes and decodes composite records from
 * them, using FreeType only for its flag constants. glyf_table runs first and keeps just the
 * tables that lie inside the file; composite_of then checks its own reads against the lengths
 * found there. Numbers in the font are big-endian, so both go through the byte readers below.
 */
#include "chatlink/glyf_records.h"

#include <ft2build.h>

#include <cstdint>
#include FT_FREETYPE_H

namespace dorzan {

namespace {

uint32_t be16(const unsigned char* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const unsigned char* p) {
    return be16(p) << 16 | be16(p + 2);
}

}  // namespace

GlyfTable glyf_table(const QByteArray& font, bool variable) {
    GlyfTable t;
    const auto* p = reinterpret_cast<const unsigned char*>(font.constData());
    const size_t n = size_t(font.size());
    if (variable || n < 12) return t;
    const uint32_t version = be32(p);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */) return t;
    const size_t tables = be16(p + 4);
    if (12 + 16 * tables > n) return t;
    const unsigned char* head = nullptr;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* r = p + 12 + 16 * i;
        // Testing off against n first keeps n - off from wrapping, and the sum off + len is never
        // formed.
        const size_t off = be32(r + 8), len = be32(r + 12);
        if (off > n || len > n - off) continue;
        switch (be32(r)) {
            case 0x676c7966:  // 'glyf'
                t.glyf = p + off;
                t.glyf_n = len;
                break;
            case 0x6c6f6361:  // 'loca'
                t.loca = p + off;
                t.loca_n = len;
                break;
            case 0x68656164:  // 'head'
                // The format field read below sits at bytes 50 and 51, so a shorter table cannot
                // be used.
                if (len >= 54) head = p + off;
                break;
            default:
                break;
        }
    }
    if (!t.glyf || !t.loca || !head) return t;
    t.long_loca = be16(head + 50) == 1;
    t.ok = true;
    return t;
}

int composite_of(const GlyfTable& t, unsigned gi, std::array<SubGlyph, 8>& subs) {
    size_t start = 0, end = 0;
    if (t.long_loca) {
        // The end offset is entry gi + 1, so gi + 2 entries must exist: glyph 3 reads bytes 12 to
        // 19 and needs 20.
        if (4 * (size_t(gi) + 2) > t.loca_n) return 0;
        start = be32(t.loca + 4 * size_t(gi));
        end = be32(t.loca + 4 * size_t(gi) + 4);
    } else {
        if (2 * (size_t(gi) + 2) > t.loca_n) return 0;
        // The short format stores half of each offset.
        start = 2 * size_t(be16(t.loca + 2 * size_t(gi)));
        end = 2 * size_t(be16(t.loca + 2 * size_t(gi) + 2));
    }
    // An empty glyph has start equal to end and stops here too, having no ten-byte header.
    if (end > t.glyf_n || start + 10 > end) return 0;
    const unsigned char* p = t.glyf + start;
    const unsigned char* const stop = t.glyf + end;
    if (int16_t(be16(p)) >= 0) return 0;  // a simple glyph
    p += 10;
    int n = 0;
    for (bool more = true; more;) {
        if (stop - p < 4) return 0;
        const unsigned fl = be16(p);
        const int index = int(be16(p + 2));
        p += 4;
        int a = 0, b = 0;
        const bool words = fl & FT_SUBGLYPH_FLAG_ARGS_ARE_WORDS,
                   xy = fl & FT_SUBGLYPH_FLAG_ARGS_ARE_XY_VALUES;
        if (stop - p < (words ? 4 : 2)) return 0;
        if (words) {
            // Offsets are signed, point numbers are not.
            a = xy ? int(int16_t(be16(p))) : int(be16(p));
            b = xy ? int(int16_t(be16(p + 2))) : int(be16(p + 2));
            p += 4;
        } else {
            a = xy ? int(int8_t(p[0])) : int(p[0]);
            b = xy ? int(int8_t(p[1])) : int(p[1]);
            p += 2;
        }
        // Only the size of the transform matters: it is stepped over to reach the next part.
        const ptrdiff_t transform = fl & FT_SUBGLYPH_FLAG_SCALE      ? 2
                                    : fl & FT_SUBGLYPH_FLAG_XY_SCALE ? 4
                                    : fl & FT_SUBGLYPH_FLAG_2X2      ? 8
                                                                     : 0;
        if (stop - p < transform) return 0;
        p += transform;
        if (n == int(subs.size())) return -1;
        subs[size_t(n++)] = {index, a, b, fl};
        more = fl & 0x20;  // more components
    }
    return n;
}

}  // namespace dorzan
