#pragma once
// The boss health bar on a game frame: colour codes, bar finding, the boss name by templates, the
// health from one row, and the darkness of the window's middle. Frames are 8-bit RGB cv::Mat.
#include <QString>
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "ui/platform_services.h"

namespace dorzan {

struct FightBand {
    const char* name;
    double base;
};
// Indexed by colour code − 1.
inline constexpr std::array<FightBand, 5> FIGHT_BANDS = {
    {{"보라", 80.0}, {"파랑", 60.0}, {"초록", 40.0}, {"노랑", 20.0}, {"빨강", 0.0}}};
inline constexpr const char* FIGHT_EMPTY_BAND = "빈칸";
inline constexpr double FIGHT_RATIO_TOL = 0.06;
inline constexpr double FIGHT_NAME_SIM = 0.38;
// The likeness a name cut to a template's width out of longer letters must reach.
inline constexpr double FIGHT_CUT_SIM = 0.6;
inline constexpr double FIGHT_FILL_SHARE = 0.6;
inline constexpr int FIGHT_TPL_W = 120, FIGHT_TPL_H = 14;

// One bar in a frame: inclusive pixel positions; w is the trimmed width, h the rows.
struct BarBox {
    int left = 0, right = 0, top = 0, bottom = 0, w = 0, h = 0;
    bool operator==(const BarBox&) const = default;
};

struct NameTemplate {
    QString boss, font;
    double ratio = 0;
    cv::Mat img;  // 14 × 120 CV_64F, grey / 255 minus its own mean
    double norm = 0;
    cv::Mat soft;  // img blurred by a stroke's width, for the second look at a name
    double soft_norm = 0;
};

struct NameRead {
    std::optional<QString> boss, font;
    double score = 0;
    bool text = false;  // the box holds letters, read or not
};

struct HpRead {
    std::optional<double> hp;
    std::optional<QString> band;  // with `covered`: the front colour that shows
    bool covered = false;         // a bar, but where its front ends is hidden: no reading
    // With `covered`: the least health the bar shows, the front running at least that far.
    std::optional<double> least;
};

struct Masks {
    cv::Mat purple;  // CV_8U, 1 where the code is 1
    cv::Mat codes;   // CV_8U, 0..6
};

// The colour code of one pixel (exact integer tests).
int colour_code(int r, int g, int b);
Masks masks(const cv::Mat& rgb);
cv::Mat purple_mask(const cv::Mat& rgb);
std::vector<BarBox> find_bars(const cv::Mat& rgb, double fill = FIGHT_FILL_SHARE);
// The bar's whole drawn width about a found box: a box found from a purple run mirrored about the
// middle stops where the purple does, while the layers behind it reach as far on both sides.
BarBox bar_extent(const cv::Mat& rgb, const BarBox& box);
// The merging step of find_bars: tops within 3 px are one bar, the first kept unless a later is wider.
std::vector<BarBox> merge_bars(const std::vector<BarBox>& bars);

// Steps 1–7 of the name reading: the name picture scaled to 14 × 120 bytes (0..255, before the
// mean is taken off) and its width ratio; nothing when the box holds no text. The template maker
// uses this too.
struct NamePicture {
    cv::Mat grey;  // CV_8U 14 × 120 (rounded area means)
    cv::Mat real;  // CV_64F 14 × 120, the unrounded means / 255
    double ratio = 0;
    int width = 0, height = 0;  // of the cut name, in pixels
};
// With `drop_covers`, letters drawn over the bar's name are left out first: white shapes set in a
// dark outline (the pointer, damage numbers, a tooltip's text), where the name's letters have a
// bar colour above and left of them and their shadow below and right.
std::optional<NamePicture> name_picture(const cv::Mat& rgb, const BarBox& box, bool drop_covers = false);
NameRead name_of(const cv::Mat& rgb, const BarBox& box, const std::vector<NameTemplate>& names);
HpRead hp_of(const cv::Mat& bar, int w);
// Two decimals, halves to even on the double, as printf's %.2f gives them.
double round2(double v);

// A true area mean both ways (each target pixel the area-weighted mean of what it covers).
cv::Mat box_resize(const cv::Mat& src, int width, int height);

// Base64 of zlib of JSON; throws std::runtime_error when it cannot be read.
std::vector<NameTemplate> load_names(const QByteArray& blob);
std::vector<NameTemplate> load_names();
NameTemplate make_template(const QString& boss, const QString& font, double ratio, const cv::Mat& grey);

// A screen rectangle as RGB; nothing when the grab failed.
std::optional<cv::Mat> grab_rgb(int left, int top, int width, int height);
cv::Mat bgra_to_rgb(const Capture& c);
// The darkness box of a game window; 255.0 when its grab fails.
GameRect dark_box(const GameRect& g);
double mean_brightness(const cv::Mat& rgb);

// zlib, called directly; empty on failure.
QByteArray zlib_inflate(const QByteArray& z);
QByteArray zlib_deflate(const QByteArray& raw);

}  // namespace dorzan
