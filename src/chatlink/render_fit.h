#pragma once
// Fitting the templates' look to the game's screen: the coverage curve by least squares, and the
// hinting, pen phase and blur that make a known text's glyphs look most like the band under them.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "chatlink/guild_chat_eye.h"

namespace dorzan {

struct FitChoice {
    QString hint;
    RenderFit fit;
    double err = 0;      // squared error of the glyphs with the fit
    double neutral = 0;  // the same with the first hint's plain rendering
    CurveSums sums;      // the chosen fit's sums, for later refinement
};

// The text laid along the band from column x with g's templates, each glyph at the best of
// x - 1, x, x + 1 by its squared error; the offsets accumulate, so a drift is followed.
Aligned align_glyphs(G& g, const cv::Mat& band, int x, const std::u32string& text);

// Lays text along the band from column x and tries each display scale, hinting mode, pen phase and
// blur with its fitted curve; the first hint unscaled with no phase and no blur comes first and wins
// ties.
FitChoice fit_rendering(const QString& path, int size, double sy, const QStringList& hints,
                        const cv::Mat& band, int x, const std::u32string& text);

// A glyph cut from the screen keeps the anti-aliased edge of its template: where the template is
// faint (under half coverage) and the cut fainter still, the template's value stands. The colour
// map drops faint pixels wherever the backdrop under them tilts their colour, so a bare cut would
// hold one backdrop's edge and miss the edge of every other.
void keep_edge(cv::Mat& cut, const cv::Mat& tmpl);

QJsonObject fit_to_json(const RenderFit& fit);
// Nothing when the value is not a fit this program writes.
std::optional<RenderFit> fit_from_json(const QJsonValue& v);

}  // namespace dorzan
