#pragma once
// Test scenes of the boss bar, drawn by the test's own painter: a bar centred in a game-like frame
// at a known health, with a boss name laid in from a template's picture.
#include <opencv2/core.hpp>
#include <vector>

#include "fights/bar_reader.h"

namespace fightkit {

inline const cv::Vec3b BG{100, 110, 90};
inline const cv::Vec3b LAYER[6] = {{150, 58, 212}, {40, 90, 220}, {30, 200, 40},
                                   {230, 200, 40}, {200, 5, 5},   {90, 90, 90}};

// Fills a rectangle with one colour.
inline void fill(cv::Mat& f, int x, int y, int w, int h, cv::Vec3b c) {
    for (int yy = std::max(0, y); yy < std::min(f.rows, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(f.cols, x + w); ++xx) f.at<cv::Vec3b>(yy, xx) = c;
}

// The bar's rows at `hp`: the front band from the left, the next layer (or grey) behind it, and the
// frame's purple cap at the right end.
inline void paint_bar(cv::Mat& f, int x, int y, int w, int h, double hp) {
    const int cap = w / 100 + 3;
    if (hp <= 0) {
        fill(f, x, y, w, h, LAYER[5]);
        fill(f, x + w - cap, y, cap, h, LAYER[0]);
        return;
    }
    const int band = hp > 80 ? 0 : hp > 60 ? 1 : hp > 40 ? 2 : hp > 20 ? 3 : 4;
    const double base = dorzan::FIGHT_BANDS[band].base;
    const int front = static_cast<int>(std::lround((hp - base) / 20.0 * w));
    fill(f, x, y, w, h, band == 4 ? LAYER[5] : LAYER[band + 1]);
    fill(f, x, y, front, h, LAYER[band]);
    fill(f, x + w - cap, y, cap, h, LAYER[0]);
}

// The template's picture laid in white at its ratio of the bar's width, centred in the bar's rows.
inline void paint_name(cv::Mat& f, int x, int y, int w, int h, const dorzan::NameTemplate& t) {
    const int nw = static_cast<int>(std::lround(t.ratio * w));
    const int nh = std::max(3, h / 2);
    const int x0 = x + h / 2 + 3, y0 = y + (h - nh) / 2;
    cv::Mat grey(dorzan::FIGHT_TPL_H, dorzan::FIGHT_TPL_W, CV_64F);
    grey = t.img + 0.0;
    double lo = 0, hi = 0;
    cv::minMaxLoc(grey, &lo, &hi);
    (void)hi;
    for (int yy = 0; yy < nh; ++yy)
        for (int xx = 0; xx < nw; ++xx) {
            const int sy = yy * dorzan::FIGHT_TPL_H / nh, sx = xx * dorzan::FIGHT_TPL_W / nw;
            if (grey.at<double>(sy, sx) > lo + 1e-9) f.at<cv::Vec3b>(y0 + yy, x0 + xx) = {250, 250, 250};
        }
}

struct Scene {
    int width = 1280, height = 720;
    int bar_w = 600, bar_h = 40;
    int bar_top = 560;
    const dorzan::NameTemplate* name = nullptr;  // none: a bar without a name
    double hp = 100.0;
    bool dark = false;
    bool no_bar = false;
};

inline cv::Mat draw(const Scene& s) {
    cv::Mat f(s.height, s.width, CV_8UC3, s.dark ? cv::Scalar(5, 5, 5) : cv::Scalar(BG[0], BG[1], BG[2]));
    if (s.dark || s.no_bar) return f;
    const int x = (s.width - s.bar_w) / 2;
    paint_bar(f, x, s.bar_top, s.bar_w, s.bar_h, s.hp);
    if (s.name) paint_name(f, x, s.bar_top, s.bar_w, s.bar_h, *s.name);
    return f;
}

}  // namespace fightkit
