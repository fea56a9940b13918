/*
 * Finds chat lines whose leading tag is drawn in another colour and redraws them in rgb on black,
 * from the tag column to the right edge. tint starts from runs of rows with dark pixels, adds
 * bright runs that touch none of them, then lets old_paint work on that result for runs still
 * uncovered; tint_old uses the bright method alone. Either way a run passes the same steps: a band
 * of rows around it, an estimate of its text colour, an alpha per pixel, a tag test on the left
 * part, then the write. The input's pixels are shared until the first write clones them.
 */
#include "chatlink/tint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>
#include <tuple>

namespace dorzan {

namespace {

struct Column {
    int x0 = 0, x1 = 0;  // prefix column, x1 excluded
};

// Rounds down on the negative side too, where plain division rounds toward zero: -3 gives -((1 +
// 3) / 2) = -2, not -1. core_taken gets there when a span has fewer than five rows, so that its
// core ends before it starts.
int floor_half(int v) {
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

inline float light(const float* p) {
    return (p[0] + p[1] + p[2]) / 3.f;
}

// Sorts v only partly and in place, so its order is lost. For an even count nth_element yields the
// upper middle value, and the lower one is the largest of the front half: 4, 1, 3, 2 gives (2 + 3)
// / 2 = 2.5.
double median(std::vector<float>& v) {
    if (v.empty()) return 0;
    const size_t n = v.size();
    const auto mid = v.begin() + std::ptrdiff_t(n / 2);
    std::nth_element(v.begin(), mid, v.end());
    return n % 2 ? *mid : (double(*std::max_element(v.begin(), mid)) + *mid) / 2.0;
}

// A row needs three prefix pixels under the fixed limit TINT_DARK, so one or two stray dark pixels
// do not make it count.
std::vector<int> dark_rows(const cv::Mat& f, Column c) {
    std::vector<int> rows;
    for (int y = 0; y < f.rows; ++y) {
        const float* p = f.ptr<float>(y);
        int n = 0;
        for (int x = c.x0; x < c.x1; ++x) n += light(p + 3 * x) < float(TINT_DARK);
        if (n >= 3) rows.push_back(y);
    }
    return rows;
}

// Measures each pixel against the median of its own row, so the limit moves with the background:
// at a median of 90 a pixel must be above 130.
std::vector<int> bright_rows(const cv::Mat& f, Column c) {
    std::vector<int> rows;
    std::vector<float> l;
    for (int y = 0; y < f.rows; ++y) {
        const float* p = f.ptr<float>(y);
        l.clear();
        for (int x = c.x0; x < c.x1; ++x) l.push_back(light(p + 3 * x));
        const double med = median(l);  // reorders l; the count below does not mind
        int n = 0;
        for (float v : l) n += v - med > TINT_GAP;
        if (n >= 3) rows.push_back(y);
    }
    return rows;
}

struct RowBand {
    int ya = 0, yb = 0;
};

// Widens a run to at least H + 6 rows, roughly centred on it. Run 100 to 109 with H = 14: h = 10,
// extra = 8, ya = 95, end 115. The end is counted from the clamped ya, so a run at the top edge
// keeps its full height, while the bottom edge cuts it short.
RowBand row_band(int s0, int s1, int H, int rows) {
    const int h = s1 - s0 + 1;
    const int extra = std::max(0, H + 4 - h);
    const int ya = std::max(0, s0 - extra / 2 - 1);
    return {ya, std::min(rows, ya + h + extra + 2)};
}

bool prefix_ok(const cv::Mat& painted, Column c, const Reader& r, const Rgb& rgb) {
    // Both callers pass exactly this width, the prefix plus up to 40 columns, because the rest of
    // their alpha is not filled in yet.
    const int w = std::min(painted.cols, c.x1 - c.x0 + 40);
    const cv::Mat tm = color_map(painted.colRange(0, w), rgb);
    const auto g = match(tm, r.tag, true);
    if (!g || g->score < TINT_TAG) return false;
    std::vector<const cv::Mat*> others;
    for (const auto& o : r.others) others.push_back(&o);
    double rival = 0;
    for (const auto& m : match_all(tm, others, true))
        if (m) rival = std::max(rival, m->score);
    // The own tag must also beat the best of the other tags: 0.70 against 0.66 is refused although
    // 0.70 passes TINT_TAG. With no other tag found the rival stays 0.
    return g->score - rival >= TINT_MARGIN;
}

double dist(const float* a, const Rgb& b) {
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// Pixels are rgb scaled by alpha on black; nothing of the old background is mixed back in.
cv::Mat paint(const cv::Mat& alpha, const Rgb& rgb) {
    cv::Mat out(alpha.rows, alpha.cols, CV_32FC3);
    for (int y = 0; y < alpha.rows; ++y) {
        const float* a = alpha.ptr<float>(y);
        float* o = out.ptr<float>(y);
        for (int x = 0; x < alpha.cols; ++x) {
            o[3 * x] = float(rgb[0]) * a[x];
            o[3 * x + 1] = float(rgb[1]) * a[x];
            o[3 * x + 2] = float(rgb[2]) * a[x];
        }
    }
    return out;
}

// Writes rows [ca, cb) of a repainted band (whose first row is frame row ya) from column x0 on,
// copying the frame at the first write.
void write_rows(Tinted& res, const cv::Mat& frame, bool& copied, const cv::Mat& painted, int ya, int ca,
                int cb, int x0) {
    // Until this clone res.frame is a second header on the caller's pixels, and writing through it
    // would change the input.
    if (!copied) {
        res.frame = frame.clone();
        copied = true;
    }
    painted.rowRange(ca - ya, cb - ya).copyTo(res.frame(cv::Range(ca, cb), cv::Range(x0, frame.cols)));
    res.spans.emplace_back(ca, cb);
}

// Clamping to the frame can leave x1 at or below x0, for instance when chat_x lies beyond the
// right edge, so callers check for that before using the column.
std::optional<Column> column_of(const cv::Mat& f, const Reader* r, std::optional<int> chat_x) {
    if (!r || !chat_x) return std::nullopt;
    return Column{std::max(0, *chat_x - 4), std::min(f.cols, *chat_x + r->tag.cols + 2)};
}

}  // namespace

std::vector<std::pair<int, int>> tint_segs(const std::vector<int>& rows) {
    std::vector<std::pair<int, int>> out;
    if (rows.empty()) return out;
    int s = rows[0], prev = rows[0];
    auto close = [&] {
        // Height is measured from first to last row, bridged gaps included: rows 10, 12, 14, 16
        // count as 7 and pass with only four rows present.
        const int h = prev - s + 1;
        if (h >= 6 && h <= 45) out.emplace_back(s, prev);
    };
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i] - prev > 2) {
            close();
            s = rows[i];
        }
        prev = rows[i];
    }
    // The last run has no later row to end it.
    close();
    return out;
}

namespace {

// The bright-row method's repaints, each as its span and the rows it writes from the prefix
// column's left edge on, in order; the frame itself is not copied.
struct OldPaint {
    std::vector<RowSpan> spans;
    std::vector<cv::Mat> blocks;
};

// Estimates text and background colours from the band itself, so it needs no dark outline. Each
// block is computed from frame as given, never from an earlier repaint in the same call.
OldPaint old_paint(const cv::Mat& frame, const Reader* r, Column c, const Rgb& rgb,
                   const std::vector<int>& bright) {
    OldPaint res;
    const Column* col = &c;
    for (auto [s0, s1] : tint_segs(bright)) {
        const RowBand rb = row_band(s0, s1, r->H, frame.rows);
        const cv::Mat band = frame(cv::Range(rb.ya, rb.yb), cv::Range(col->x0, frame.cols));
        const int pw = col->x1 - col->x0;
        std::vector<float> l;
        for (int y = 0; y < band.rows; ++y)
            for (int x = 0; x < pw; ++x) l.push_back(light(band.ptr<float>(y) + 3 * x));
        // The text colour is the mean of the prefix pixels at or above this cut.
        const double cut = percentile(l, 92);
        double c[3] = {0, 0, 0};
        int n = 0;
        for (int y = 0; y < band.rows; ++y)
            for (int x = 0; x < pw; ++x) {
                const float* p = band.ptr<float>(y) + 3 * x;
                if (light(p) >= cut) {
                    for (int k = 0; k < 3; ++k) c[k] += p[k];
                    ++n;
                }
            }
        if (!n) continue;
        const float cf[3] = {float(c[0] / n), float(c[1] / n), float(c[2] / n)};
        // A line already close to the target colour is left alone.
        if (dist(cf, rgb) <= TINT_SAME) continue;
        // Background of each column: the mean of its darker pixels, skipping the darkest tenth.
        const int h = band.rows;
        // With h = 20 the ranks 2 to 7 of the sorted column are averaged. The max keeps at least
        // one rank for very low bands.
        const int lo = h / 10, hi = std::max(lo + 1, (4 * h) / 10);
        cv::Mat alpha(band.rows, band.cols, CV_32F);
        std::vector<int> order(h);
        auto fill = [&](int xa, int xb) {
            for (int x = xa; x < xb; ++x) {
                for (int y = 0; y < h; ++y) order[y] = y;
                // A stable sort keeps equally light pixels in row order, so ties always pick the
                // same pixels.
                std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                    return light(band.ptr<float>(a) + 3 * x) < light(band.ptr<float>(b) + 3 * x);
                });
                double b[3] = {0, 0, 0};
                int m = 0;
                for (int k = lo; k < hi && k < h; ++k) {
                    const float* p = band.ptr<float>(order[k]) + 3 * x;
                    for (int q = 0; q < 3; ++q) b[q] += p[q];
                    ++m;
                }
                for (double& v : b) v /= std::max(m, 1);
                const double v0 = cf[0] - b[0], v1 = cf[1] - b[1], v2 = cf[2] - b[2];
                const double vv = v0 * v0 + v1 * v1 + v2 * v2;
                for (int y = 0; y < h; ++y) {
                    const float* p = band.ptr<float>(y) + 3 * x;
                    const double q0 = p[0] - b[0], q1 = p[1] - b[1], q2 = p[2] - b[2];
                    // Alpha is how far the pixel lies on the way from background to text colour:
                    // background 40, text 240 and pixel 140 in all channels give 0.5. The small
                    // term avoids dividing by zero where both colours are equal.
                    double a = std::clamp((q0 * v0 + q1 * v1 + q2 * v2) / (vv + 1e-6), 0.0, 1.0);
                    const double o0 = q0 - a * v0, o1 = q1 - a * v1, o2 = q2 - a * v2;
                    const double off = std::sqrt(o0 * o0 + o1 * o1 + o2 * o2);
                    // Pixels off that line lose alpha linearly: 15 away keeps three quarters,
                    // TINT_RAD or more keeps nothing.
                    a *= std::clamp(1.0 - off / TINT_RAD, 0.0, 1.0);
                    alpha.at<float>(y, x) = float(a);
                }
            }
        };
        // The prefix area decides; the rest of the band is worked out only for a confirmed run.
        const int head = std::min(band.cols, pw + 40);
        fill(0, head);
        if (!prefix_ok(paint(alpha.colRange(0, head), rgb), *col, *r, rgb)) continue;
        fill(head, band.cols);
        const cv::Mat painted = paint(alpha, rgb);
        // Only the run and two rows on each side are kept; the wider band served the estimates.
        const int ca = std::max(rb.ya, s0 - 2), cb = std::min(rb.yb, s1 + 3);
        if (cb <= ca) continue;
        res.spans.emplace_back(ca, cb);
        // The block shares painted's buffer, which its reference count keeps alive after this loop
        // pass.
        res.blocks.push_back(painted.rowRange(ca - rb.ya, cb - rb.ya));
    }
    return res;
}

}  // namespace

Tinted tint_old(const cv::Mat& frame, const Reader* r, std::optional<int> chat_x, const Rgb& rgb) {
    Tinted res{frame, {}};
    const auto col = column_of(frame, r, chat_x);
    if (!col || col->x1 <= col->x0) return res;
    const OldPaint op = old_paint(frame, r, *col, rgb, bright_rows(frame, *col));
    bool copied = false;
    for (size_t i = 0; i < op.spans.size(); ++i) {
        // Blocks begin at their own row ca, so ca is also passed as the band's first row.
        const auto [ca, cb] = op.spans[i];
        write_rows(res, frame, copied, op.blocks[i], ca, ca, cb, col->x0);
    }
    return res;
}

// Undoes the two-row margin of a span: 98 to 112 gives the core 100 to 109. Half its length is
// floor_half(9) = 4, so a core 104 to 115 takes it (109 - 104 = 5), and one starting at 105 does
// not.
bool core_taken(RowSpan span, const std::vector<RowSpan>& cores) {
    const int cs = span.first + 2, ce = span.second - 3;
    for (auto [d0, d1] : cores)
        if (std::min(ce, d1) - std::max(cs, d0) > floor_half(ce - cs)) return true;
    return false;
}

Tinted tint(const cv::Mat& frame, const Reader* r, std::optional<int> chat_x, const Rgb& rgb) {
    Tinted res{frame, {}};
    const auto col = column_of(frame, r, chat_x);
    if (!col || col->x1 <= col->x0) return res;
    auto runs = tint_segs(dark_rows(frame, *col));
    const std::vector<int> bright = bright_rows(frame, *col);
    // A bright run touching a dark run is dropped, even where it reaches further; old_paint may
    // still pick it up below.
    for (auto b : tint_segs(bright)) {
        bool overlaps = false;
        for (auto a : runs) overlaps |= b.first <= a.second && a.first <= b.second;
        if (!overlaps) runs.push_back(b);
    }
    // The row limits further down look at the neighbours i - 1 and i + 1, which only works in row
    // order.
    std::sort(runs.begin(), runs.end());
    bool copied = false;
    const int pw = col->x1 - col->x0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto [s0, s1] = runs[i];
        const RowBand rb = row_band(s0, s1, r->H, frame.rows);
        const cv::Mat band = frame(cv::Range(rb.ya, rb.yb), cv::Range(col->x0, frame.cols));
        // Counts colours cut to whole numbers. The most frequent one is taken as the text colour,
        // since a mean would be pulled by blended edge pixels. It needs 20 bright pixels and 12 of
        // one colour; on a tie the smallest colour tuple wins.
        std::map<std::tuple<int, int, int>, int> freq;
        int bright = 0;
        for (int y = 0; y < band.rows; ++y)
            for (int x = 0; x < pw; ++x) {
                const float* p = band.ptr<float>(y) + 3 * x;
                if (light(p) > 60.f) {
                    ++bright;
                    ++freq[{int(p[0]), int(p[1]), int(p[2])}];
                }
            }
        if (bright < 20) continue;
        auto top = freq.begin();
        for (auto it = freq.begin(); it != freq.end(); ++it)
            if (it->second > top->second) top = it;
        if (top->second < 12) continue;
        // Plain copies: the lambdas below capture them, which clang 14 refuses for structured bindings.
        const auto cr = std::get<0>(top->first), cg = std::get<1>(top->first), cbl = std::get<2>(top->first);
        const float cf[3] = {float(cr), float(cg), float(cbl)};
        if (dist(cf, rgb) <= TINT_SAME) continue;
        const double c2 = double(cr) * cr + double(cg) * cg + double(cbl) * cbl;
        cv::Mat alpha(band.rows, band.cols, CV_32F);
        // The near-dark mask of the band's first w columns. Grown twice by a cross, its columns
        // below w - 2 equal those of the whole band's mask.
        cv::Mat dark;
        auto dark_mask = [&](int w) {
            dark.create(band.rows, w, CV_8U);
            for (int y = 0; y < band.rows; ++y) {
                const float* p = band.ptr<float>(y);
                unsigned char* dk = dark.ptr<unsigned char>(y);
                for (int x = 0; x < w; ++x, p += 3) dk[x] = light(p) < float(TINT_DARK) ? 255 : 0;
            }
            const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
            cv::dilate(dark, dark, cross, {-1, -1}, 2);
        };
        auto fill = [&](int xa, int xb) {
            for (int y = 0; y < band.rows; ++y) {
                const float* p = band.ptr<float>(y) + 3 * xa;
                float* a = alpha.ptr<float>(y);
                const unsigned char* dk = dark.ptr<unsigned char>(y);
                for (int x = xa; x < xb; ++x, p += 3) {
                    // Text counts only within two steps of a dark pixel; bright scenery without an
                    // outline becomes black.
                    if (!dk[x]) {
                        a[x] = 0.f;
                        continue;
                    }
                    // Here the background is taken as black, so alpha is the projection on the
                    // text colour alone: text (200, 100, 0) and pixel (100, 50, 0) give 25000 /
                    // 50000 = 0.5.
                    const double proj = (p[0] * cr + p[1] * cg + p[2] * cbl) / (c2 + 1e-6);
                    const double o0 = p[0] - proj * cr, o1 = p[1] - proj * cg, o2 = p[2] - proj * cbl;
                    const double off = std::sqrt(o0 * o0 + o1 * o1 + o2 * o2);
                    // Two factors lower it further: distance from the colour line, down to 0 at
                    // TINT_LINE, and brightness beyond the text colour, which fades from 1.03 to
                    // nothing at 1.08.
                    a[x] = float(std::clamp(proj, 0.0, 1.0) * std::clamp(1.0 - off / TINT_LINE, 0.0, 1.0) *
                                 std::clamp(1.0 - (proj - 1.03) / 0.05, 0.0, 1.0));
                }
            }
        };
        // The prefix area decides; the rest of the band is worked out only for a confirmed run.
        const int head = std::min(band.cols, pw + 40);
        // The two extra columns feed the growth from the right, so the first head columns already
        // have their final mask.
        dark_mask(std::min(band.cols, head + 2));
        fill(0, head);
        if (!prefix_ok(paint(alpha.colRange(0, head), rgb), *col, *r, rgb)) continue;
        // The mask must be rebuilt at full width first, as fill would otherwise read past the end
        // of its rows.
        dark_mask(band.cols);
        fill(head, band.cols);
        const cv::Mat painted = paint(alpha, rgb);
        int ca = std::max(rb.ya, s0 - 2), cb = std::min(rb.yb, s1 + 3);
        // Margins may not run into a neighbouring run, repainted or not: with runs 100 to 109 and
        // 111 to 120 the first write stops after row 110 instead of 111.
        if (i + 1 < runs.size()) cb = std::min(cb, runs[i + 1].first);
        if (i > 0) ca = std::max(ca, runs[i - 1].second + 1);
        if (cb <= ca) continue;
        write_rows(res, frame, copied, painted, rb.ya, ca, cb, col->x0);
    }
    std::vector<RowSpan> cores;
    for (auto [ca, cb] : res.spans) cores.emplace_back(ca + 2, cb - 3);
    // The bright-row method on the frame as repainted so far (its bright rows are the ones above
    // while nothing was repainted). Its repaints are written straight into the output: each kept
    // span gets the rows as that method's own frame would hold them, where the last repaint over
    // a row wins; left of x0 those rows are unchanged.
    const OldPaint old = old_paint(res.frame, r, *col, rgb, copied ? bright_rows(res.frame, *col) : bright);
    // Spans are compared with the first pass only, and kept ones are appended, so res.spans need
    // not be in row order.
    for (auto [ca, cb] : old.spans) {
        if (core_taken({ca, cb}, cores)) continue;
        if (!copied) {
            res.frame = frame.clone();
            copied = true;
        }
        for (int y = ca; y < cb; ++y)
            for (size_t j = old.spans.size(); j-- > 0;)
                if (old.spans[j].first <= y && y < old.spans[j].second) {
                    old.blocks[j]
                        .row(y - old.spans[j].first)
                        .copyTo(res.frame.row(y).colRange(col->x0, frame.cols));
                    break;
                }
        res.spans.emplace_back(ca, cb);
    }
    return res;
}

}  // namespace dorzan
