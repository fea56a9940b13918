#pragma once
// Repainting of guild-tab lines (drawn in the name colour) into the guild colour.
#include <opencv2/core.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "chatlink/line_find.h"
#include "chatlink/reader.h"

namespace dorzan {

inline constexpr double TINT_GAP = 40, TINT_SAME = 60, TINT_RAD = 60, TINT_TAG = 0.65, TINT_MARGIN = 0.05,
                        TINT_DARK = 45, TINT_LINE = 10;

using RowSpan = std::pair<int, int>;  // (first row, end row), end excluded

struct Tinted {
    cv::Mat frame;  // the input itself when nothing was repainted
    std::vector<RowSpan> spans;
};

// Runs of 6 to 45 rows in ascending row numbers; a step over 2 ends a run. Runs are (first, last).
std::vector<std::pair<int, int>> tint_segs(const std::vector<int>& rows);

// Whether a bright-row span's core (ca + 2, cb - 3) overlaps one of the outline cores by more
// than half its own length.
bool core_taken(RowSpan span, const std::vector<RowSpan>& cores);

Tinted tint(const cv::Mat& frame, const Reader* r, std::optional<int> chat_x, const Rgb& rgb);
Tinted tint_old(const cv::Mat& frame, const Reader* r, std::optional<int> chat_x, const Rgb& rgb);

}  // namespace dorzan
