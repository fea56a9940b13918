#pragma once
// Dynamic-programming reading of one chat line out of its band of colour-map rows.
#include <array>
#include <limits>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "chatlink/reader.h"

namespace dorzan {

// GLYPH_PEN is the default of a fit's pen, which prices each glyph of a reading.
inline constexpr double GLYPH_PEN = 2.0, SPACE_PEN = 0.5, JAMO_PEN = 3.0;
static_assert(RenderFit{}.pen == GLYPH_PEN);
inline constexpr int TOPK = 6;
inline constexpr double FULL_WIN = 0.7, FULL_CHECK = 0.12;
inline constexpr double NO_INK_SCORE = 1e9;

// One read glyph: character and band columns [x0, x1).
struct GlyphSpan {
    char32_t ch = 0;
    int x0 = 0, x1 = 0;
    bool operator==(const GlyphSpan&) const = default;
};

struct DpResult {
    std::u32string text;
    double score = NO_INK_SCORE;
    std::vector<GlyphSpan> segs;  // full readings of a non-empty stretch only
    bool has_segs = false;
};

// The TOPK lowest costs of a row and their places, the earlier place first among equal costs.
struct CostTop {
    std::array<float, TOPK> c{};
    std::array<int, TOPK> i{};
    int n = 0;
    void add(float v, int idx);
};
// The TOPK lowest of n costs, as adding each in order gives.
CostTop lowest_costs(const float* row, int n);

// Gain-clamped squared error of every patch (row) against every template (row).
cv::Mat cost(const cv::Mat& patches, const cv::Mat& templates, const std::vector<float>& energies);

// The first half of a reading: every group's costs, the best cut and its score. Refinement needs
// only the cut, so of several readings of one line only the one kept has to be finished.
struct DpCut {
    struct Cut {
        int p, q;
        char32_t label;
    };
    double score = NO_INK_SCORE;
    bool ink = false;       // false: the stretch is empty
    bool gave_up = false;   // stopped once it could no longer score at or below the bound (score ∞)
    int x = 0;              // band column of the text's start
    cv::Mat ext;            // the zero-extended band
    std::vector<Cut> cuts;  // left to right (full readings)
    // Full readings, per group: the lowest costs at start offsets -1..N+1, for the candidate sets
    // of the cut's glyphs (dp_finish).
    std::vector<std::vector<CostTop>> tops;
};
// With give_up_above finite, the cut stops as soon as its score is sure to exceed it. With
// price_gaps, a glyph step also pays for the ink of its columns that the glyph's patch leaves out.
DpCut dp_cut(Reader& r, const cv::Mat& band, int xs, double level, bool full_read = true,
             double give_up_above = std::numeric_limits<double>::infinity(), bool price_gaps = true);
DpResult dp_finish(Reader& r, const DpCut& cut);

DpResult dp_read(Reader& r, const cv::Mat& band, int xs, double level, bool full_read = true,
                 bool price_gaps = true);
// ext: the band with one zero column on the left and zeros on the right; s_ext in its columns.
char32_t refine(Reader& r, const cv::Mat& ext, int s_ext, const std::u32string& cands);
std::u32string fix_context(const std::u32string& text);

}  // namespace dorzan
