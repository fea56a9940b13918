#include "chatlink/dp_read.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "chatlink/group_product.h"

namespace dorzan {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

double sum_sq(const cv::Mat& m) {
    double s = 0;
    for (int y = 0; y < m.rows; ++y) {
        const float* p = m.ptr<float>(y);
        for (int x = 0; x < m.cols; ++x) s += double(p[x]) * p[x];
    }
    return s;
}

// Energy of band columns [c0, c1), columns outside the band adding nothing.
double col_energy(const cv::Mat& band, int c0, int c1) {
    c0 = std::max(c0, 0);
    c1 = std::min(c1, band.cols);
    if (c1 <= c0) return 0;
    return sum_sq(band.colRange(c0, c1));
}

// Columns [c0, c0 + w) of m, zero outside.
cv::Mat cols_zero(const cv::Mat& m, int c0, int w) {
    cv::Mat out = cv::Mat::zeros(m.rows, w, CV_32F);
    const int a = std::max(c0, 0), b = std::min(c0 + w, m.cols);
    if (b > a) m.colRange(a, b).copyTo(out.colRange(a - c0, b - c0));
    return out;
}

// A patch matrix for a width group: one row per start column, each the H × w block flattened row
// by row, of the group's inked pixels only; the energies are of the whole blocks.
cv::Mat patches_of(const cv::Mat& ext, int first_col, int count, const WidthGroup& grp,
                   std::vector<float>& energy) {
    const int H = ext.rows, w = grp.w;
    const bool all = grp.ink.empty();
    const int D = all ? H * w : int(grp.ink.size());
    cv::Mat P(count, D, CV_32F);
    energy.assign(count, 0.f);
    if (count <= 0) return P;
    const size_t step = ext.step1();
    const float* at = ext.ptr<float>(0) + first_col;
    // Each patch's energy is its own sum in row order, in double; patches side by side in the
    // lanes do each sum's own steps.
    int i = 0;
#ifdef __SSE2__
    for (; i + 8 <= count; i += 8) {
        __m128d e[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
        for (int y = 0; y < H; ++y) {
            const float* src = at + size_t(y) * step + i;
            for (int x = 0; x < w; ++x) {
                const __m128 v = _mm_loadu_ps(src + x), u = _mm_loadu_ps(src + x + 4);
                const __m128d a = _mm_cvtps_pd(v), b = _mm_cvtps_pd(_mm_movehl_ps(v, v));
                const __m128d c = _mm_cvtps_pd(u), d = _mm_cvtps_pd(_mm_movehl_ps(u, u));
                e[0] = _mm_add_pd(e[0], _mm_mul_pd(a, a));
                e[1] = _mm_add_pd(e[1], _mm_mul_pd(b, b));
                e[2] = _mm_add_pd(e[2], _mm_mul_pd(c, c));
                e[3] = _mm_add_pd(e[3], _mm_mul_pd(d, d));
            }
        }
        double out[8];
        for (int k = 0; k < 4; ++k) _mm_storeu_pd(out + 2 * k, e[k]);
        for (int k = 0; k < 8; ++k) energy[size_t(i + k)] = float(out[k]);
    }
    for (; i + 4 <= count; i += 4) {
        __m128d e01 = _mm_setzero_pd(), e23 = _mm_setzero_pd();
        for (int y = 0; y < H; ++y) {
            const float* src = at + size_t(y) * step + i;
            for (int x = 0; x < w; ++x) {
                const __m128 v = _mm_loadu_ps(src + x);
                const __m128d a = _mm_cvtps_pd(v), b = _mm_cvtps_pd(_mm_movehl_ps(v, v));
                e01 = _mm_add_pd(e01, _mm_mul_pd(a, a));
                e23 = _mm_add_pd(e23, _mm_mul_pd(b, b));
            }
        }
        double e[4];
        _mm_storeu_pd(e, e01);
        _mm_storeu_pd(e + 2, e23);
        for (int k = 0; k < 4; ++k) energy[size_t(i + k)] = float(e[k]);
    }
#endif
    for (; i < count; ++i) {
        double e = 0;
        for (int y = 0; y < H; ++y) {
            const float* src = at + size_t(y) * step + i;
            for (int x = 0; x < w; ++x) e += double(src[x]) * src[x];
        }
        energy[size_t(i)] = float(e);
    }
    // The kept pixels of a block as runs along its rows, each copied from the band in one go.
    struct Run {
        size_t src;
        int dst, len;
    };
    static thread_local std::vector<Run> runs;
    runs.clear();
    for (int j = 0; j < D;) {
        const int k = all ? j : grp.ink[size_t(j)];
        int len = 1;
        while (j + len < D && (k + len) % w != 0 && (all ? j + len : grp.ink[size_t(j + len)]) == k + len)
            ++len;
        runs.push_back({size_t(k / w) * step + size_t(k % w), j, len});
        j += len;
    }
    for (i = 0; i < count; ++i) {
        const float* src = at + i;
        float* o = P.ptr<float>(i);
        for (const Run& r : runs)
            for (int t = 0; t < r.len; ++t) o[r.dst + t] = src[r.src + size_t(t)];
    }
    return P;
}

// Every cost added in order, but a cost can enter only below the sixth lowest so far, and that
// bound only falls: the scan jumps from one cost below it to the next.
void top_of(const float* row, int n, CostTop& tp) {
    int t = 0;
    for (; t < n && tp.n < TOPK; ++t) tp.add(row[t], t);
    while ((t = first_below(row, t, n, tp.c[TOPK - 1])) < n) {
        tp.add(row[t], t);
        ++t;
    }
}

// Rows of patches priced in one product: the product's buffer stays small and is kept per thread,
// so a line's products neither page-fault fresh memory nor hold it.
constexpr int PRODUCT_ROWS = 128;

// A scaled line: the game's pens fall on quarter pixels of the screen, and each glyph steps by
// its stretched advance exactly, its window the columns from its pen's to the next pen's.
// The last inked column of the text from column x, counted from x, or -1: the text ends after
// more than three spaces without ink.
int last_ink(const cv::Mat& band, int H, int x, int spw) {
    int last = -1, blank = 0;
    for (int c = std::max(x, 0); c < band.cols; ++c) {
        float mx = 0;
        for (int y = 0; y < H; ++y) mx = std::max(mx, band.at<float>(y, c));
        if (mx > 0.5f) {
            last = c - x;
            blank = 0;
        } else if (++blank > 3 * spw) {
            break;
        }
    }
    return last;
}

DpCut cut_quarters(Reader& r, const cv::Mat& band, int xs, bool full_read) {
    DpCut res;
    G& g = *r.g;
    const int H = r.H, width = band.cols;
    const int B = QUARTER_BIAS;
    const int u_text = 4 * xs + r.skip4;
    // One pixel of slack before the prefix's end: the prefix is matched to whole columns.
    const int x = (u_text >> 2) - 1;
    const int spw = g.adv(U' '), sp4 = g.step4(U' ');
    const double glyph_pen = g.fit.pen;
    if (x < 0 || sp4 <= 0) return res;

    const int last = last_ink(band, H, x, spw);
    if (last < 0) return res;
    const int N = last + 2, U = 4 * N;
    res.ink = true;
    res.x = x;

    const int widest = r.widest();
    cv::Mat ext = cv::Mat::zeros(H, width + 1 + widest + 4 + 4, CV_32F);
    band.copyTo(ext.colRange(1, width + 1));

    const int o_first = full_read ? -1 : 0;
    const int o_count = full_read ? N + 3 : N + 1;
    const size_t ng = r.GC.size();
    std::vector<std::vector<float>> rmin(ng);
    std::vector<std::vector<int>> rarg(ng);
    if (full_read) res.tops.resize(ng);
    std::array<std::vector<size_t>, 4> at_phase;
    std::vector<float> pe, row, pen;
    static thread_local std::vector<float> dbuf;
    for (size_t gi = 0; gi < ng; ++gi) {
        const WidthGroup& grp = r.GC[gi];
        const int n = int(grp.chars.size());
        if (!n || grp.step <= 0) continue;
        at_phase[size_t(grp.phase & 3)].push_back(gi);
        rmin[gi].assign(size_t(o_count), std::numeric_limits<float>::infinity());
        rarg[gi].assign(size_t(o_count), 0);
        if (full_read) res.tops[gi].assign(size_t(o_count), CostTop{});
        pen.assign(size_t(n), 0.f);
        bool any = false;
        for (int t = 0; t < n; ++t)
            if (is_jamo(grp.chars[size_t(t)])) {
                pen[size_t(t)] = float(JAMO_PEN);
                any = true;
            }
        row.resize(size_t(n));
        for (int b0 = 0; b0 < o_count; b0 += PRODUCT_ROWS) {
            const int m = std::min(PRODUCT_ROWS, o_count - b0);
            const cv::Mat P = patches_of(ext, x + o_first + 1 + b0, m, grp, pe);
            if (dbuf.size() < size_t(m) * n) dbuf.resize(size_t(m) * n);
            cv::Mat d(m, n, CV_32F, dbuf.data());
            group_product(P, grp.prod_mat(), d);
            for (int k = 0; k < m; ++k) {
                const int i = b0 + k;
                rmin[gi][size_t(i)] =
                    group_row_min(pe[size_t(k)], d.ptr<float>(k), grp.energy.data(),
                                  any ? pen.data() : nullptr, n, row.data(), rarg[gi][size_t(i)]);
                if (full_read) top_of(row.data(), n, res.tops[gi][size_t(i)]);
            }
        }
    }

    struct Back {
        int p = -1;
        char32_t label = 0;
    };
    std::vector<double> total(size_t(U) + 1, INF);
    std::vector<Back> back(size_t(U) + 1);
    const int u0 = u_text - 4 * x;
    for (int u = std::max(0, u0 - 4); u <= std::min(U, u0 + 4); ++u) total[size_t(u)] = 0;
    for (int u = 0; u < U; ++u) {
        if (!std::isfinite(total[size_t(u)])) continue;
        const int col = (u + B) >> 2;
        for (size_t gi : at_phase[size_t((u + B) & 3)]) {
            const WidthGroup& grp = r.GC[gi];
            const size_t i = size_t(col - o_first);
            const int q = std::min(u + grp.step, U);
            const double v = total[size_t(u)] + rmin[gi][i] + glyph_pen;
            if (v < total[size_t(q)]) {
                total[size_t(q)] = v;
                back[size_t(q)] = {u, grp.chars[size_t(rarg[gi][i])]};
            }
        }
        const int q = std::min(u + sp4, U);
        const double v = total[size_t(u)] + col_energy(band, x + col, x + ((q + B) >> 2)) + SPACE_PEN;
        if (v < total[size_t(q)]) {
            total[size_t(q)] = v;
            back[size_t(q)] = {u, U' '};
        }
    }
    const double norm = std::max(1.0, col_energy(band, x, x + N));
    res.score = total[size_t(U)] / norm;
    if (!full_read) return res;
    for (int q = U; q > 0 && back[size_t(q)].p >= 0; q = back[size_t(q)].p) {
        const int p = back[size_t(q)].p;
        res.cuts.push_back({(p + B) >> 2, std::min(N, (q + B) >> 2), back[size_t(q)].label});
    }
    std::reverse(res.cuts.begin(), res.cuts.end());
    res.ext = std::move(ext);
    return res;
}

}  // namespace

void CostTop::add(float v, int idx) {
    if (n == TOPK && !(v < c[TOPK - 1])) return;
    int at = std::min(n, TOPK - 1);
    if (n < TOPK) ++n;
    while (at > 0 && v < c[at - 1]) {
        c[at] = c[at - 1];
        i[at] = i[at - 1];
        --at;
    }
    c[at] = v;
    i[at] = idx;
}

CostTop lowest_costs(const float* row, int n) {
    CostTop tp;
    top_of(row, n, tp);
    return tp;
}

cv::Mat cost(const cv::Mat& patches, const cv::Mat& templates, const std::vector<float>& energies) {
    cv::Mat d;
    group_product(patches, templates, d);
    cv::Mat out(d.rows, d.cols, CV_32F);
    for (int i = 0; i < d.rows; ++i) {
        const cv::Mat row = patches.row(i);
        const float xx = float(sum_sq(row));
        const float* dp = d.ptr<float>(i);
        float* o = out.ptr<float>(i);
        for (int t = 0; t < d.cols; ++t) o[t] = gain_cost(xx, dp[t], energies[t]);
    }
    return out;
}

std::u32string fix_context(const std::u32string& in) {
    auto latin = [](char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char32_t c) { return c >= '0' && c <= '9'; };
    std::u32string s = in;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != 0x3163) continue;
        if ((i > 0 && latin(in[i - 1])) || (i + 1 < in.size() && latin(in[i + 1]))) s[i] = 'l';
    }
    size_t i = 0;
    while (i < s.size()) {
        if (!latin(s[i]) && !digit(s[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && (latin(s[j]) || digit(s[j]))) ++j;
        const int n = int(j - i);
        char32_t* w = s.data() + i;
        for (int k = 0; k < n; ++k) {
            if (w[k] == 'I' || w[k] == 'l') {
                bool any = false, all_upper = true;
                for (int d : {-2, -1, 1, 2}) {
                    const int q = k + d;
                    if (q < 0 || q >= n) continue;
                    const char32_t c = w[q];
                    if (!latin(c) || c == 'I' || c == 'l') continue;
                    any = true;
                    if (!(c >= 'A' && c <= 'Z')) all_upper = false;
                }
                w[k] = (!any || all_upper) ? U'I' : U'l';
            } else if (w[k] == 'D' || w[k] == 'O') {
                bool any = false, all_digit = true;
                for (int d : {-1, 1}) {
                    const int q = k + d;
                    if (q < 0 || q >= n) continue;
                    any = true;
                    if (!digit(w[q])) all_digit = false;
                }
                if (any && all_digit) w[k] = '0';
            }
        }
        if (n > 0 && w[0] == 'l') {
            std::u32string t(w, n);
            t[0] = 'I';
            static const std::u32string words[] = {U"Id", U"If",  U"Im",  U"In", U"Is",
                                                   U"It", U"Ill", U"Its", U"Ive"};
            if (std::find(std::begin(words), std::end(words), t) != std::end(words)) w[0] = 'I';
        }
        i = j;
    }
    return s;
}

char32_t refine(Reader& r, const cv::Mat& ext, int s_ext, const std::u32string& cands) {
    static const double SUBS_X[] = {0, 0.25, 0.5, 0.75};
    static const double SUBS_Y[] = {-0.25, 0, 0.25, 0.5};
    G& g = *r.g;
    const int H = r.H;
    struct Entry {
        char32_t ch;
        std::vector<const cv::Mat*> tm;
        double extra = 0;
    };
    static const std::vector<std::pair<double, double>> subs = [] {
        std::vector<std::pair<double, double>> v;
        for (double sx : SUBS_X)
            for (double sy : SUBS_Y) v.emplace_back(sx, sy);
        return v;
    }();
    std::vector<std::pair<double, double>> shifts = subs;
    for (auto& s : shifts) s.second += g.sy;
    std::vector<Entry> entries;
    for (char32_t c : cands) entries.push_back({c, g.imgs(c, shifts), 0});
    std::deque<cv::Mat> moved;  // the learned images' row-moved versions
    for (char32_t c : cands) {
        auto it = r.bank.find(c);
        if (it == r.bank.end()) continue;
        const cv::Mat& im = it->second;
        Entry e{c, {}, BANK_PEN * sum_sq(im)};
        for (int shift : {-1, 0, 1}) {
            cv::Mat& m = moved.emplace_back(im.rows, im.cols, CV_32F);
            for (int y = 0; y < im.rows; ++y)
                im.row(((y - shift) % im.rows + im.rows) % im.rows).copyTo(m.row(y));
            e.tm.push_back(&m);
        }
        entries.push_back(std::move(e));
    }
    int maxw = 0;
    for (const auto& e : entries)
        for (const cv::Mat* t : e.tm) maxw = std::max(maxw, t->cols);
    const int Wn = maxw + 4;
    // The window starts two columns left of the glyph, so its left edge can be tried at s - 1, s, s + 1.
    const cv::Mat win = cols_zero(ext, s_ext - 2, Wn);
    const double WE = sum_sq(win);

    char32_t winner = 0;
    double v = INF;
    std::vector<std::array<double, 4>> sums;
    for (const auto& e : entries) {
        double best = INF;
        sums.resize(e.tm.size());
        window_sums(win, e.tm.data(), e.tm.size(), H, sums.data());
        for (size_t i = 0; i < e.tm.size(); ++i) {
            const cv::Mat& t = *e.tm[i];
            const double te = t.rows != H ? sum_sq(t) : sums[i][0];
            for (int j = 1; j <= 3; ++j) {
                const double d = sums[i][size_t(j)];
                double k = 0;
                if (te >= 1e-6) k = std::clamp(d / std::max(te, 1e-6), 0.6, 1.6);
                best = std::min(best, WE - 2 * k * d + k * k * te);
            }
        }
        best += e.extra;
        if (best < v) {
            v = best;
            winner = e.ch;
        }
    }
    if (!entries.empty() && is_syllable(winner) && v > FULL_CHECK * (WE + 1)) {
        const int fw = g.adv(winner);
        // A rare syllable's price at a part is at least the window's energy outside the part (its
        // gain-clamped error inside is never below 0). A width whose every part leaves 0.7 × v or
        // more outside cannot win, and v only falls from one width to the next; the margin covers
        // the single-precision rounding of the prices.
        auto hopeless = [&](int w2) {
            const int parts = std::min(3, Wn - w2);
            if (w2 <= 0 || parts < 1) return true;
            double inside = 0;
            for (int j = 1; j <= parts; ++j) inside = std::max(inside, sum_sq(win.colRange(j, j + w2)));
            return WE - inside - 1e-3 * (WE + 1) >= FULL_WIN * v;
        };
        bool any = false;
        for (int w2 : {fw - 1, fw, fw + 1}) any |= !hopeless(w2);
        const std::vector<WidthGroup> none;
        const auto& full = any ? r.full() : none;
        for (int w2 : {fw - 1, fw, fw + 1}) {
            const WidthGroup* grp = nullptr;
            for (const auto& x : full)
                if (x.w == w2) grp = &x;
            if (!grp || w2 <= 0 || hopeless(w2)) continue;
            std::vector<double> price(grp->chars.size(), INF);
            // The offsets' parts are the rows of one product, so the rare templates stream once.
            const int parts = std::min(3, Wn - w2);
            if (parts < 1) continue;
            std::vector<float> pe;
            const cv::Mat part = patches_of(win, 1, parts, *grp, pe);
            cv::Mat d;
            group_product(part, grp->prod_mat(), d);
            for (int j = 0; j < parts; ++j) {
                const double outside = WE - pe[j];
                const float* dp = d.ptr<float>(j);
                for (size_t t = 0; t < price.size(); ++t)
                    price[t] = std::min(price[t], double(gain_cost(pe[j], dp[t], grp->energy[t])) + outside);
            }
            size_t bi = 0;
            for (size_t t = 1; t < price.size(); ++t)
                if (price[t] < price[bi]) bi = t;
            if (!price.empty() && price[bi] < FULL_WIN * v) {
                winner = grp->chars[bi];
                v = price[bi];
            }
        }
    }
    return winner;
}

DpCut dp_cut(Reader& r, const cv::Mat& band_in, int xs, double level, bool full_read, double give_up_above,
             bool price_gaps) {
    DpCut res;
    cv::Mat band = band_in;
    if (level < 0.95) {
        band = band_in / std::max(level, 0.2);
        cv::min(band, 1.0, band);
        cv::max(band, 0.0, band);
    }
    if (!r.GC.empty() && r.GC.front().step > 0) return cut_quarters(r, band, xs, full_read);
    G& g = *r.g;
    const int H = r.H, width = band.cols;
    const int x = xs + r.skip;
    const int spw = g.adv(U' ');
    const double glyph_pen = g.fit.pen;

    const int last = last_ink(band, H, x, spw);
    if (last < 0 || x < 0) return res;
    const int N = last + 2;
    res.ink = true;
    res.x = x;

    const int widest = r.widest();
    cv::Mat ext = cv::Mat::zeros(H, width + 1 + widest + 4 + 4, CV_32F);
    band.copyTo(ext.colRange(1, width + 1));

    // Per group: costs at start offsets o = -1..N+1 (full) or 0..N (score only), priced
    // PRODUCT_ROWS offsets at a time for every group; the path search follows each block, so a
    // reading that can no longer beat `give_up_above` stops before pricing the rest of its line.
    const int o_first = full_read ? -1 : 0;
    const int o_count = full_read ? N + 3 : N + 1;
    const int j_lo = full_read ? -1 : 0, j_hi = full_read ? 1 : 0;
    const size_t ng = r.GC.size();
    std::vector<std::vector<float>> rmin(ng), pens(ng);
    std::vector<std::vector<int>> rarg(ng);
    if (full_read) res.tops.resize(ng);
    int longest = spw;  // the longest step of the path search
    for (size_t gi = 0; gi < ng; ++gi) {
        const WidthGroup& grp = r.GC[gi];
        const int n = int(grp.chars.size());
        rmin[gi].assign(size_t(o_count), std::numeric_limits<float>::infinity());
        rarg[gi].assign(size_t(o_count), 0);
        auto jit = r.jamo.find(grp.w);
        if (jit != r.jamo.end()) {
            pens[gi].assign(size_t(n), 0.f);
            for (int t : jit->second) pens[gi][size_t(t)] = float(JAMO_PEN);
        }
        if (full_read) res.tops[gi].assign(size_t(o_count), CostTop{});
        longest = std::max(longest, grp.w + 1);
    }

    struct Back {
        int p = -1;
        char32_t label = 0;
    };
    std::vector<double> total(N + 1, INF);
    std::vector<Back> back(N + 1);
    total[0] = 0;
    static const std::pair<int, double> MORE[] = {{0, 0.0}, {1, 0.5}};
    const double norm = std::max(1.0, col_energy(band, x, x + N));
    // With a bound: the least any path from p to N can still cost, each glyph step at least its
    // pens and each space its columns' energy and pen, less a margin for the rounding of a cost
    // that is never below 0 in exact arithmetic.
    std::vector<double> rest;
    if (give_up_above < INF) {
        constexpr double MARGIN = 0.05;
        rest.assign(size_t(N) + 1, INF);
        rest[size_t(N)] = 0;
        for (int p = N - 1; p >= 0; --p) {
            double v = INF;
            for (size_t gi = 0; gi < ng; ++gi) {
                if (r.GC[gi].chars.empty()) continue;
                for (auto [extra, pen] : MORE) {
                    const int q = std::min(p + r.GC[gi].w + extra, N);
                    if (q > p) v = std::min(v, glyph_pen + pen - MARGIN + rest[size_t(q)]);
                }
            }
            const int q = std::min(p + spw, N);
            if (q > p)
                v = std::min(v, col_energy(band, x + p, x + p + spw) + SPACE_PEN - MARGIN + rest[size_t(q)]);
            rest[size_t(p)] = std::max(0.0, v);
        }
    }
    // Column energies from x on, summed: a glyph step prices the ink of its columns that its
    // template's patch leaves out, so a narrow glyph cannot vanish into a neighbour's step. Not
    // under a display scale: there the whole-pixel steps are shorter than the stretched strokes,
    // whose spill into the next column is no glyph of its own.
    std::vector<double> ink_to(size_t(N) + 2, 0.0);
    if (price_gaps && g.fit.scale == 1.f)
        for (int c = 0; c <= N; ++c)
            ink_to[size_t(c) + 1] = ink_to[size_t(c)] + col_energy(band, x + c, x + c + 1);
    auto left_out = [&](int p, int q, int a, int b) {
        const int lo = std::min(std::max(a, p), q), hi = std::max(std::min(b, q), lo);
        return (ink_to[size_t(lo)] - ink_to[size_t(p)]) + (ink_to[size_t(q)] - ink_to[size_t(hi)]);
    };
    std::vector<float> pe, row;
    static thread_local std::vector<float> dbuf;
    int p_next = 0;  // the next start position of the path search
    for (int b0 = 0; b0 < o_count; b0 += PRODUCT_ROWS) {
        const int m = std::min(PRODUCT_ROWS, o_count - b0);
        for (size_t gi = 0; gi < ng; ++gi) {
            const WidthGroup& grp = r.GC[gi];
            const int n = int(grp.chars.size());
            if (!n) continue;
            const cv::Mat P = patches_of(ext, x + o_first + 1 + b0, m, grp, pe);
            row.resize(size_t(n));
            if (dbuf.size() < size_t(m) * n) dbuf.resize(size_t(m) * n);
            cv::Mat d(m, n, CV_32F, dbuf.data());
            group_product(P, grp.prod_mat(), d);
            const float* pen = pens[gi].empty() ? nullptr : pens[gi].data();
            for (int k = 0; k < m; ++k) {
                const int i = b0 + k;
                rmin[gi][size_t(i)] = group_row_min(pe[size_t(k)], d.ptr<float>(k), grp.energy.data(), pen, n,
                                                    row.data(), rarg[gi][size_t(i)]);
                if (full_read) top_of(row.data(), n, res.tops[gi][size_t(i)]);
            }
        }
        // Start positions whose costs are all priced: offset p + j_hi is row p + j_hi - o_first.
        const int p_last = std::min(N - 1, b0 + m - 1 - j_hi + o_first);
        for (int p = p_next; p <= p_last; ++p) {
            if (!std::isfinite(total[p])) continue;
            for (size_t gi = 0; gi < ng; ++gi) {
                const WidthGroup& grp = r.GC[gi];
                const int w = grp.w;
                if (grp.chars.empty()) continue;
                for (auto [extra, pen] : MORE) {
                    const int q = std::min(p + w + extra, N);
                    if (q <= p) continue;
                    double best = INF;
                    char32_t bc = 0;
                    for (int j = j_lo; j <= j_hi; ++j) {
                        const size_t i = size_t(p + j - o_first);
                        const double c = rmin[gi][i] + left_out(p, q, p + j, p + j + w);
                        if (c < best) {
                            best = c;
                            bc = grp.chars[size_t(rarg[gi][i])];
                        }
                    }
                    const double v = total[p] + best + glyph_pen + pen;
                    if (v < total[q]) {
                        total[q] = v;
                        back[q] = {p, bc};
                    }
                }
            }
            const int q = std::min(p + spw, N);
            if (q > p) {
                const double v = total[p] + col_energy(band, x + p, x + p + spw) + SPACE_PEN;
                if (v < total[q]) {
                    total[q] = v;
                    back[q] = {p, U' '};
                }
            }
        }
        p_next = std::max(p_next, p_last + 1);
        if (give_up_above < INF && p_next < N) {
            // Every step adds a positive cost, and a path to N leaves [c + 1 - longest, c] from
            // one of its positions, whose totals are final: none ends below their least, each with
            // the least that is still to come from there.
            const int c = p_next;
            double least = INF;
            for (int p = std::max(0, c + 1 - longest); p <= c; ++p)
                least = std::min(least, total[p] + rest[size_t(p)]);
            if (least / norm > give_up_above) {
                res.score = INF;
                res.gave_up = true;
                return res;
            }
        }
    }
    res.score = total[N] / norm;
    if (!full_read) return res;

    for (int q = N; q > 0 && back[q].p >= 0; q = back[q].p) res.cuts.push_back({back[q].p, q, back[q].label});
    std::reverse(res.cuts.begin(), res.cuts.end());
    res.ext = std::move(ext);
    return res;
}

DpResult dp_finish(Reader& r, const DpCut& cut) {
    DpResult res;
    res.score = cut.score;
    if (!cut.ink || cut.gave_up) return res;
    G& g = *r.g;
    const int x = cut.x;
    // The TOPK lowest costs of group gi at start offset index i (offset i - 1).
    auto top_at = [&](size_t gi, int i) -> const CostTop& { return cut.tops[gi][size_t(i)]; };
    std::u32string labels;
    for (const auto& [p, q, c] : cut.cuts) {
        if (c == U' ') {
            labels.push_back(U' ');
            continue;
        }
        std::u32string cands(1, c);
        const int a = g.adv(c);
        for (size_t gi = 0; gi < r.GC.size(); ++gi) {
            const WidthGroup& grp = r.GC[gi];
            if (grp.w < a - 1 || grp.w > a + 1) continue;
            for (int j = -1; j <= 1; ++j) {
                const CostTop& tp = top_at(gi, p + j + 1);
                for (int k = 0; k < tp.n; ++k) {
                    const char32_t cc = grp.chars[tp.i[k]];
                    if (cands.find(cc) == std::u32string::npos) cands.push_back(cc);
                }
            }
        }
        const char32_t fin = refine(r, cut.ext, x + p + 1, cands);
        res.segs.push_back({fin, x + p, x + q});
        labels.push_back(fin);
    }
    res.has_segs = true;
    std::u32string text;
    for (char32_t c : labels) {
        if (c == U' ' && (text.empty() || text.back() == U' ')) continue;
        text.push_back(c);
    }
    while (!text.empty() && text.back() == U' ') text.pop_back();
    res.text = fix_context(text);
    return res;
}

DpResult dp_read(Reader& r, const cv::Mat& band, int xs, double level, bool full_read, bool price_gaps) {
    const DpCut cut = dp_cut(r, band, xs, level, full_read, INF, price_gaps);
    if (!full_read) {
        DpResult res;
        res.score = cut.score;
        return res;
    }
    return dp_finish(r, cut);
}

}  // namespace dorzan
