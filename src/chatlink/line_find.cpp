/*
 * Finds text lines of one colour in a float RGB frame and places templates on them. find_lines
 * boxes the lines by pixel distance to the colour, while color_map turns a frame into a 0..1 map
 * of how strongly that colour is present. locate joins the two: it slides the Reader's tag over
 * the map near a box to fix the band's top row and start column. match and match_all search
 * exhaustively through the same two helpers, and nothing is kept between calls. Where SSE2 blocks
 * exist, scalar loops finish the remainder with the same arithmetic, so change both together.
 */
#include "chatlink/line_find.h"

#include <algorithm>
#include <cmath>
#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace dorzan {

namespace {

#ifdef __SSE2__
// Four interleaved RGB pixels split into their channels.
inline void load_rgb4(const float* p, __m128& r, __m128& g, __m128& b) {
    // Twelve floats are read from p, so four whole pixels must remain in the row. In memory order
    // a is r0 g0 b0 r1, m is g1 b1 r2 g2 and c is b2 r3 g3 b3.
    const __m128 a = _mm_loadu_ps(p), m = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    const __m128 t0 = _mm_shuffle_ps(m, c, _MM_SHUFFLE(1, 0, 3, 2));  // r2 g2 b2 r3
    const __m128 t1 = _mm_shuffle_ps(a, m, _MM_SHUFFLE(1, 0, 3, 2));  // b0 r1 g1 b1
    r = _mm_shuffle_ps(a, t0, _MM_SHUFFLE(3, 0, 3, 0));
    g = _mm_shuffle_ps(_mm_shuffle_ps(a, t1, _MM_SHUFFLE(2, 2, 1, 1)),
                       _mm_shuffle_ps(t0, c, _MM_SHUFFLE(2, 2, 1, 1)), _MM_SHUFFLE(2, 0, 2, 0));
    b = _mm_shuffle_ps(t1, _mm_shuffle_ps(t0, c, _MM_SHUFFLE(3, 3, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
}
#endif

}  // namespace

// The q-th percentile, q in 0..100, interpolated linearly between neighbouring order statistics.
// For {1, 2, 4, 8} and q = 50, pos is 1.5, so the result lies halfway between 2 and 4, which is 3.
// The vector is taken by value because the selection reorders it.
double percentile(std::vector<float> v, double q) {
    if (v.empty()) return 0;
    const double pos = q / 100.0 * double(v.size() - 1);
    const size_t lo = size_t(std::floor(pos));
    const size_t hi = std::min(lo + 1, v.size() - 1);
    const double f = pos - double(lo);
    // Only the two order statistics around pos are needed, not a full sort.
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(lo), v.end());
    const float vlo = v[lo];
    // After nth_element nothing behind lo is smaller than v[lo], so the minimum of that tail is
    // the next order statistic.
    const float vhi = hi == lo ? vlo : *std::min_element(v.begin() + std::ptrdiff_t(hi), v.end());
    return double(vlo) + (double(vhi) - double(vlo)) * f;
}

// Marks each row as wanted and leaves the work to the overload below.
cv::Mat color_map(const cv::Mat& frame, const Rgb& rgb) {
    return color_map(frame, rgb, std::vector<char>(frame.rows, 1));
}

// Each pixel's value is its projection on rgb, as a fraction of rgb's own length, times a hue
// weight. With rgb (66, 184, 66), a pixel (33, 92, 33) has the same direction and gives 0.5; a
// grey (100, 100, 100) projects to about 0.74, but its cosine of about 0.88 brings the weight to
// 0. rgb must not be black, because c2 is a divisor.
cv::Mat color_map(const cv::Mat& frame, const Rgb& rgb, const std::vector<char>& rows) {
    CV_Assert(frame.type() == CV_32FC3 && int(rows.size()) == frame.rows);
    cv::Mat out(frame.rows, frame.cols, CV_32F);
    const float cr = float(rgb[0]), cg = float(rgb[1]), cb = float(rgb[2]);
    const float c2 = cr * cr + cg * cg + cb * cb;
    const float cn = std::sqrt(c2);
    const int cols = frame.cols;
    for (int y = 0; y < frame.rows; ++y) {
        const float* p = frame.ptr<float>(y);
        float* o = out.ptr<float>(y);
        if (!rows[size_t(y)]) {
            // Skipped rows are zeroed rather than left out, so the map keeps the frame's size and
            // coordinates; create alone would leave them uninitialised.
            std::fill(o, o + cols, 0.f);
            continue;
        }
        int x = 0;
#ifdef __SSE2__
        // Four pixels at a time with the same single-precision steps as below (IEEE results,
        // so equal bits).
        const __m128 vcr = _mm_set1_ps(cr), vcg = _mm_set1_ps(cg), vcb = _mm_set1_ps(cb);
        const __m128 vc2 = _mm_set1_ps(c2), vcn = _mm_set1_ps(cn), eps = _mm_set1_ps(1e-6f);
        const __m128 c97 = _mm_set1_ps(0.97f), c02 = _mm_set1_ps(0.02f), zero = _mm_setzero_ps(),
                     one = _mm_set1_ps(1.f);
        for (; x + 4 <= cols; x += 4) {
            __m128 r, g, b;
            load_rgb4(p + 3 * x, r, g, b);
            const __m128 dot =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(r, vcr), _mm_mul_ps(g, vcg)), _mm_mul_ps(b, vcb));
            const __m128 n2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r, r), _mm_mul_ps(g, g)), _mm_mul_ps(b, b));
            const __m128 bright = _mm_div_ps(dot, vc2);
            const __m128 cosv = _mm_div_ps(dot, _mm_mul_ps(vcn, _mm_add_ps(_mm_sqrt_ps(n2), eps)));
            // min(hi, max(lo, v)) is std::clamp, signed zeros included.
            const __m128 w = _mm_min_ps(one, _mm_max_ps(zero, _mm_div_ps(_mm_sub_ps(cosv, c97), c02)));
            _mm_storeu_ps(o + x, _mm_min_ps(one, _mm_max_ps(zero, _mm_mul_ps(bright, w))));
        }
#endif
        for (; x < cols; ++x) {
            const float* q = p + 3 * x;
            const float dot = q[0] * cr + q[1] * cg + q[2] * cb;
            const float b = dot / c2;
            const float pn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            // The small term keeps a black pixel from dividing 0 by 0; its cosine becomes 0 and so
            // does its weight.
            const float cosv = dot / (cn * (pn + 1e-6f));
            // The weight rises from 0 at a cosine of 0.97 to 1 at 0.99, so slight hue shifts at
            // glyph edges fade out instead of being cut off.
            const float w = std::clamp((cosv - 0.97f) / 0.02f, 0.f, 1.f);
            o[x] = std::clamp(b * w, 0.f, 1.f);
        }
    }
    return out;
}

// Works in three stages: rows with enough close pixels, runs of such rows, then column stretches
// inside each run. Boxes come out from top to bottom, and from left to right within a run; boxes
// cut from one run share its y0 and y1.
std::vector<LineBox> find_lines(const cv::Mat& frame, const Rgb& rgb, double rad, int min_h, int max_h) {
    CV_Assert(frame.type() == CV_32FC3);
    const int rows = frame.rows, cols = frame.cols;
    const float cr = float(rgb[0]), cg = float(rgb[1]), cb = float(rgb[2]);
    const float frad = float(rad);
    // close(y, x): the closeness to the guild colour is above one half. The square root is
    // taken only for distances near rad / 2; the rest are decided by the squared distance alone.
    const float half2 = 0.25f * frad * frad, sure_in = 0.999f * half2, sure_out = 1.001f * half2;
    cv::Mat close(rows, cols, CV_8U);
    std::vector<float> d2(static_cast<size_t>(cols));
    std::vector<int> cand;
    for (int y = 0; y < rows; ++y) {
        const float* p = frame.ptr<float>(y);
        unsigned char* m = close.ptr<unsigned char>(y);
        int x = 0, unsure = 0;
#ifdef __SSE2__
        const __m128 vcr = _mm_set1_ps(cr), vcg = _mm_set1_ps(cg), vcb = _mm_set1_ps(cb);
        const __m128 vin = _mm_set1_ps(sure_in), vout = _mm_set1_ps(sure_out);
        for (; x + 4 <= cols; x += 4) {
            __m128 r, g, b;
            load_rgb4(p + 3 * x, r, g, b);
            const __m128 dr = _mm_sub_ps(r, vcr), dg = _mm_sub_ps(g, vcg), db = _mm_sub_ps(b, vcb);
            const __m128 v =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
            _mm_storeu_ps(&d2[size_t(x)], v);
            const int in = _mm_movemask_ps(_mm_cmplt_ps(v, vin));
            unsure |= _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(v, vin), _mm_cmple_ps(v, vout)));
            for (int k = 0; k < 4; ++k) m[x + k] = (in >> k) & 1;
        }
#endif
        for (; x < cols; ++x) {
            const float dr = p[3 * x] - cr, dg = p[3 * x + 1] - cg, db = p[3 * x + 2] - cb;
            const float v = dr * dr + dg * dg + db * db;
            d2[size_t(x)] = v;
            m[x] = v < sure_in;
            unsure |= v >= sure_in && v <= sure_out;
        }
        int n = 0;
        // The second pass runs only for rows that had a borderline pixel, and uses the distances
        // kept in d2.
        if (unsure)
            for (int x = 0; x < cols; ++x) {
                const float v = d2[size_t(x)];
                if (v >= sure_in && v <= sure_out)
                    m[x] = std::clamp(1.f - std::sqrt(v) / frad, 0.f, 1.f) > 0.5f;
            }
        for (int x = 0; x < cols; ++x) n += m[x];
        // Fewer than four close pixels count as noise, and the row is treated as empty.
        if (n >= 4) cand.push_back(y);
    }
    std::vector<LineBox> out;
    if (cand.empty()) return out;
    std::vector<std::pair<int, int>> runs;
    int s = cand[0], prev = cand[0];
    // One step past the end closes the last run. A single missing row is bridged: rows 10, 11, 13
    // make one run, while 10, 11, 14 split because 14 - 11 is over 2.
    for (size_t i = 1; i <= cand.size(); ++i) {
        if (i == cand.size() || cand[i] - prev > 2) {
            runs.emplace_back(s, prev);
            if (i < cand.size()) s = cand[i];
        }
        if (i < cand.size()) prev = cand[i];
    }
    const float c2 = cr * cr + cg * cg + cb * cb;
    for (auto [y0, y1] : runs) {
        const int h = y1 - y0 + 1;
        if (h < min_h || h > max_h) continue;
        // The columns used by at least one row of the run. A candidate row has at least four close
        // pixels, so xs below cannot be empty.
        std::vector<unsigned char> any(static_cast<size_t>(cols), 0);
        for (int y = y0; y <= y1; ++y) {
            const unsigned char* m = close.ptr<unsigned char>(y);
            for (int x = 0; x < cols; ++x) any[size_t(x)] |= m[x];
        }
        std::vector<int> xs;
        for (int x = 0; x < cols; ++x)
            if (any[size_t(x)]) xs.push_back(x);
        size_t a = 0;
        for (size_t i = 1; i <= xs.size(); ++i) {
            // Neighbouring used columns up to 25 apart stay in one stretch, which bridges word
            // spaces; a wider gap starts another box.
            if (i < xs.size() && xs[i] - xs[i - 1] <= 25) continue;
            const int x0 = xs[a], x1 = xs[i - 1];
            a = i;
            // A stretch must span at least 32 columns to be kept.
            if (x1 - x0 <= 30) continue;
            std::vector<float> chroma;
            chroma.reserve(size_t(h) * (x1 - x0 + 1));
            for (int y = y0; y <= y1; ++y) {
                const float* p = frame.ptr<float>(y) + 3 * x0;
                // The line's level is measured by projection alone, without the hue weight of
                // color_map. Taking the 99.5th percentile instead of the maximum keeps a few stray
                // bright pixels from setting it.
                for (int x = x0; x <= x1; ++x, p += 3)
                    chroma.push_back(std::clamp((p[0] * cr + p[1] * cg + p[2] * cb) / c2, 0.f, 1.f));
            }
            out.push_back({y0, y1, x0, x1, percentile(std::move(chroma), 99.5)});
        }
    }
    return out;
}

namespace {

// Also turns away an empty template, so the searches below have at least one placement and one
// pixel to sum.
bool fits(const cv::Mat& region, const cv::Mat& tmpl) {
    return region.rows >= tmpl.rows && region.cols >= tmpl.cols && tmpl.rows > 0 && tmpl.cols > 0;
}

// Σ w² over the template's width for every row and placement: rs(y, ox) for widths tws[k] into
// out[k]. Each sum runs over x in order as a plain loop would, so a narrower width's sums are
// the wider one's partial sums; the placements go side by side so the loop vectorises.
void row_energies(const cv::Mat& region, const std::vector<int>& tws, std::vector<cv::Mat>& out) {
    const int cols = region.cols;
    const int wmax = *std::max_element(tws.begin(), tws.end()),
              wmin = *std::min_element(tws.begin(), tws.end());
    // The narrowest width has the most placements, so its count sizes the running sums. tws must
    // not be empty, and no width may exceed the region's.
    const int n = cols - wmin + 1;
    out.assign(tws.size(), cv::Mat());
    for (size_t k = 0; k < tws.size(); ++k) out[k].create(region.rows, cols - tws[k] + 1, CV_64F);
    std::vector<double> o(static_cast<size_t>(n));
    for (int y = 0; y < region.rows; ++y) {
        const float* w = region.ptr<float>(y);
        std::fill(o.begin(), o.end(), 0.0);
        for (int x = 0; x < wmax; ++x) {
            const float* wx = w + x;
            // Placements that would read past the row's end drop out as x grows. With 10 columns
            // and widths 3 and 5, eight sums are copied after x = 2 and six after x = 4, just what
            // each width needs.
            const int m = std::min(n, cols - x);
            for (int ox = 0; ox < m; ++ox) o[size_t(ox)] += double(wx[ox]) * wx[ox];
            for (size_t k = 0; k < tws.size(); ++k)
                if (tws[k] == x + 1) std::copy(o.begin(), o.begin() + out[k].cols, out[k].ptr<double>(y));
        }
    }
}

// The best placement of a fitting template, given its row energies.
MatchAt best_placement(const cv::Mat& region, const cv::Mat& tmpl, const cv::Mat& rs, bool normed) {
    // Tries each offset (ox, oy) and builds its score from three sums: ww, the window's energy,
    // tt, the template's, and d, their product. The template must fit the region, and rs must hold
    // the energies for exactly its width.
    const int th = tmpl.rows, tw = tmpl.cols;
    const int oh = region.rows - th + 1, ow = region.cols - tw + 1;
    double tt = 0;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) tt += double(tmpl.at<float>(y, x)) * tmpl.at<float>(y, x);
    // Σ w·t for every placement, in float, each sum over the template's pixels in row order
    // (zero pixels skipped). Neighbouring placements are summed side by side in registers.
    std::vector<double> wt(size_t(oh) * ow, 0.0);
    for (int oy = 0; oy < oh; ++oy) {
        double* out = &wt[size_t(oy) * ow];
        int ox0 = 0;
#ifdef __SSE2__
        // Sums are gathered in float and widened to double only when stored, as in the scalar
        // tail, so the block a placement falls in does not change its score.
        auto put = [](double* o, __m128 a) {
            _mm_storeu_pd(o, _mm_cvtps_pd(a));
            _mm_storeu_pd(o + 2, _mm_cvtps_pd(_mm_movehl_ps(a, a)));
        };
        for (; ox0 + 16 <= ow; ox0 += 16) {
            __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
            for (int y = 0; y < th; ++y) {
                const float* w = region.ptr<float>(oy + y) + ox0;
                const float* t = tmpl.ptr<float>(y);
                for (int x = 0; x < tw; ++x) {
                    if (t[x] == 0.f) continue;
                    const __m128 tv = _mm_set1_ps(t[x]);
                    const float* wx = w + x;
                    a0 = _mm_add_ps(a0, _mm_mul_ps(tv, _mm_loadu_ps(wx)));
                    a1 = _mm_add_ps(a1, _mm_mul_ps(tv, _mm_loadu_ps(wx + 4)));
                    a2 = _mm_add_ps(a2, _mm_mul_ps(tv, _mm_loadu_ps(wx + 8)));
                    a3 = _mm_add_ps(a3, _mm_mul_ps(tv, _mm_loadu_ps(wx + 12)));
                }
            }
            put(out + ox0, a0);
            put(out + ox0 + 4, a1);
            put(out + ox0 + 8, a2);
            put(out + ox0 + 12, a3);
        }
        for (; ox0 + 4 <= ow; ox0 += 4) {
            __m128 a = _mm_setzero_ps();
            for (int y = 0; y < th; ++y) {
                const float* w = region.ptr<float>(oy + y) + ox0;
                const float* t = tmpl.ptr<float>(y);
                for (int x = 0; x < tw; ++x)
                    if (t[x] != 0.f) a = _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(t[x]), _mm_loadu_ps(w + x)));
            }
            put(out + ox0, a);
        }
#endif
        for (int ox = ox0; ox < ow; ++ox) {
            float acc = 0.f;
            for (int y = 0; y < th; ++y) {
                const float* w = region.ptr<float>(oy + y) + ox;
                const float* t = tmpl.ptr<float>(y);
                for (int x = 0; x < tw; ++x)
                    if (t[x] != 0.f) acc += t[x] * w[x];
            }
            out[ox] = acc;
        }
    }
    std::optional<MatchAt> best;
    for (int oy = 0; oy < oh; ++oy) {
        for (int ox = 0; ox < ow; ++ox) {
            double ww = 0;
            // Adding the precomputed row sums costs th additions per placement instead of th * tw
            // products.
            for (int y = 0; y < th; ++y) ww += rs.at<double>(oy + y, ox);
            const double d = wt[size_t(oy) * ow + ox];
            if (normed) {
                // A cosine-like score where higher is better; a common brightness factor nearly
                // cancels out. The small term avoids a division by zero over an empty window.
                const double score = d / (std::sqrt(ww * tt) + 1e-6);
                if (!best || score > best->score) best = MatchAt{ox, oy, score};
            } else {
                // The squared difference expanded, where lower is better: template {1, 1} on
                // window {1, 0} gives 1 - 2 + 2 = 1. Since d is rounded in float, a perfect match
                // could fall just below zero, hence the floor. Strict comparisons keep the first
                // of equal placements, topmost and then leftmost.
                const double score = std::max(0.0, ww - 2 * d + tt);
                if (!best || score < best->score) best = MatchAt{ox, oy, score};
            }
        }
    }
    return *best;
}

}  // namespace

// Returns nothing if the template is empty or larger than the region. The meaning of the score
// depends on normed: the largest wins when it is set, the smallest otherwise.
std::optional<MatchAt> match(const cv::Mat& region, const cv::Mat& tmpl, bool normed) {
    CV_Assert(region.type() == CV_32F && tmpl.type() == CV_32F);
    if (!fits(region, tmpl)) return std::nullopt;
    std::vector<cv::Mat> rs;
    row_energies(region, {tmpl.cols}, rs);
    return best_placement(region, tmpl, rs[0], normed);
}

// Gives the same results as calling match for each template, but walks the region's energies once
// for all widths. Results keep the order of tmpls, with an empty entry where a template does not
// fit.
std::vector<std::optional<MatchAt>> match_all(const cv::Mat& region, const std::vector<const cv::Mat*>& tmpls,
                                              bool normed) {
    CV_Assert(region.type() == CV_32F);
    std::vector<std::optional<MatchAt>> out(tmpls.size());
    std::vector<int> tws;
    std::vector<size_t> which;
    for (size_t i = 0; i < tmpls.size(); ++i) {
        CV_Assert(tmpls[i]->type() == CV_32F);
        if (!fits(region, *tmpls[i])) continue;
        tws.push_back(tmpls[i]->cols);
        which.push_back(i);
    }
    // row_energies takes the extremes of tws and cannot work on an empty list.
    if (tws.empty()) return out;
    std::vector<cv::Mat> rs;
    row_energies(region, tws, rs);
    for (size_t k = 0; k < which.size(); ++k)
        out[which[k]] = best_placement(region, *tmpls[which[k]], rs[k], normed);
    return out;
}

// Tries the tag with its left edge from l.x0 + dx0 to l.x0 + dx1 inclusive, cut at the map's
// borders. The match score is not passed on, so a result tells where the tag fits best, not that
// it is really there.
std::optional<Located> locate(const Reader& r, const cv::Mat& cmap, const LineBox& l, int dx0, int dx1) {
    const int H = r.H;
    const int ya = std::max(0, l.y1 + 1 - H - 3);
    // The window allows three rows of slack around the box: with H = 18 and a line on rows
    // 100..113, it starts at 93 and ends before 121. The inner max matters for tall boxes: for
    // rows 100..130 it starts at 110, and 121 alone would leave too few rows for an 18-row tag.
    const int yb = std::min(cmap.rows, std::max(l.y0 + 3 + H, ya + r.tag.rows));
    const int xa = std::max(0, l.x0 + dx0);
    const int xb = std::min(cmap.cols, l.x0 + dx1 + r.tag.cols);
    if (yb <= ya || xb <= xa) return std::nullopt;
    // Plain squared difference is used here, so brightness counts as well as shape.
    auto m = match(cmap(cv::Range(ya, yb), cv::Range(xa, xb)), r.tag, false);
    if (!m) return std::nullopt;
    const int top = ya + m->y;
    // The clone gives the band its own pixels, independent of cmap. It keeps the map's full width,
    // so the returned column is valid in both.
    return Located{cmap.rowRange(top, top + H).clone(), xa + m->x};
}

}  // namespace dorzan
