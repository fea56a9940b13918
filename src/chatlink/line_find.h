#pragma once
// Colour map, line finding, template matching and prefix location of the chat reader.
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "chatlink/reader.h"

namespace dorzan {

using Rgb = std::array<int, 3>;

// A found text line; all bounds inclusive.
struct LineBox {
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
    double level = 0;
};

struct MatchAt {
    int x = 0, y = 0;
    double score = 0;
};

// Linear interpolation between order statistics, q in 0..100.
double percentile(std::vector<float> v, double q);

// frame: rows × cols, CV_32FC3 RGB 0..255 → CV_32F 0..1.
cv::Mat color_map(const cv::Mat& frame, const Rgb& rgb);
// The same values on the rows where rows[y] is set; the other rows stay 0.
cv::Mat color_map(const cv::Mat& frame, const Rgb& rgb, const std::vector<char>& rows);
std::vector<LineBox> find_lines(const cv::Mat& frame, const Rgb& rgb, double rad, int min_h = 5,
                                int max_h = 45);
std::optional<MatchAt> match(const cv::Mat& region, const cv::Mat& tmpl, bool normed = false);
// match() of each template in one region (none for those that do not fit), sharing the work
// that depends on the region alone.
std::vector<std::optional<MatchAt>> match_all(const cv::Mat& region, const std::vector<const cv::Mat*>& tmpls,
                                              bool normed = false);

struct Located {
    cv::Mat band;  // H rows of the colour map, full width
    int xs = 0;
};
std::optional<Located> locate(const Reader& r, const cv::Mat& cmap, const LineBox& l, int dx0 = -8,
                              int dx1 = 60);

}  // namespace dorzan
