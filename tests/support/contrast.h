#pragma once
// Reading a picture for contrast: how far the strongest mark in an area stands out from a fill.
#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>

#include "fights/rankings.h"

namespace dorzan::test {

// The highest contrast ratio of a pixel in `area` against `fill`: a text or a tick drawn whole on
// that fill reaches its own colour's ratio somewhere.
inline double best_contrast(const QImage& img, const QRect& area, const QColor& fill) {
    double best = 0;
    const QRect in = area & img.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            best = std::max(best, contrast_ratio(img.pixelColor(x, y), fill));
    return best;
}

}  // namespace dorzan::test
