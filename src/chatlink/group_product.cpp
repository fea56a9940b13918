/*
 * Does the numeric work of comparing image patches with groups of templates: product matrices,
 * gain-clamped costs with their minimum, a scan for the next cost below a bound, and energies with
 * column-shifted products. The numeric functions use an AVX2 kernel when the build has it and the
 * processor supports it, and otherwise a portable path with the same contract. Callers own the
 * matrices and arrays, and the only state kept is the result of the processor checks. The costs
 * group_row_min leaves in row are in the form first_below scans.
 */
#include "chatlink/group_product.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace dorzan {

#ifdef DORZAN_HAVE_AVX2_COST
// One t_step and one w serve the whole group, so its templates must agree in both. Any n other
// than 2, 3 or 4 runs as a single template.
void window_sums_avx2(const float* win, size_t win_step, const float* const* t, size_t t_step, int n, int H,
                      int w, std::array<double, 4>* out);

float group_row_min_avx2(float xx, const float* d, const float* e, const float* pen, int n, float* row,
                         int& arg);

int first_below_avx2(const float* row, int t, int n, float bound);

static bool avx2_cost_ok() {
    static const bool ok = __builtin_cpu_supports("avx2");
    return ok;
}
#endif

#ifdef DORZAN_HAVE_AVX2_PRODUCT
void group_product_avx2(const float* p, int m, int d, const float* t, int n, float* out);

// FMA is tested as well as AVX2, because the product kernel is compiled with both.
static bool avx2_ok() {
    static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return ok;
}
#endif

void group_product(const cv::Mat& patches, const cv::Mat& templates, cv::Mat& out) {
    CV_Assert(patches.type() == CV_32F && templates.type() == CV_32F && patches.cols == templates.cols);
    out.create(patches.rows, templates.rows, CV_32F);
    if (patches.rows == 0 || templates.rows == 0) return;
    // With no columns each product is an empty sum, so the result is zeros rather than whatever
    // the buffer held.
    if (patches.cols == 0) {
        out.setTo(0);
        return;
    }
#ifdef DORZAN_HAVE_AVX2_PRODUCT
    // The kernel gets bare pointers without row steps, so a matrix with gaps between its rows has
    // to go through gemm.
    if (avx2_ok() && patches.isContinuous() && templates.isContinuous() && out.isContinuous()) {
        group_product_avx2(patches.ptr<float>(), patches.rows, patches.cols, templates.ptr<float>(),
                           templates.rows, out.ptr<float>());
        return;
    }
#endif
    cv::gemm(patches, templates, 1.0, cv::noArray(), 0.0, out, cv::GEMM_2_T);
}

// n must be at least 1, since the portable path reads row[0] before comparing. With xx = 10, d = 4
// and e = 5 the gain is 0.8 and the cost 10 - 6.4 + 3.2 = 6.8; with e = 2 the ratio 2 is clamped
// to 1.6 and the cost is 2.32.
float group_row_min(float xx, const float* d, const float* e, const float* pen, int n, float* row, int& arg) {
#ifdef DORZAN_HAVE_AVX2_COST
    if (avx2_cost_ok()) return group_row_min_avx2(xx, d, e, pen, n, row, arg);
#endif
    for (int t = 0; t < n; ++t) {
        row[t] = gain_cost(xx, d[t], e[t]);
        if (pen) row[t] += pen[t];
    }
    float m = row[0];
    arg = 0;
    for (int t = 1; t < n; ++t)
        if (row[t] < m) {
            m = row[t];
            arg = t;
        }
    return m;
}

int first_below(const float* row, int t, int n, float bound) {
#ifdef DORZAN_HAVE_AVX2_COST
    if (avx2_cost_ok()) return first_below_avx2(row, t, n, bound);
#endif
    for (; t < n; ++t)
        if (row[t] < bound) return t;
    return n;
}

namespace {

// A template's energy and its products with the window at columns 1, 2 and 3: four sums, each
// added in row order. Every value is at least 0, so a zero template pixel adds exactly nothing
// and is passed over; the SSE2 lanes do each sum's own double steps.
void place_sums(const cv::Mat& win, const cv::Mat& t, int H, double& te, double dj[3]) {
    const int w = t.cols;
#ifdef __SSE2__
    __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();  // (te, d1), (d2, d3)
    // The load at x = w - 1 reaches a[w + 2], which is why the window must be 3 columns wider than
    // the template.
    for (int y = 0; y < H; ++y) {
        const float* a = win.ptr<float>(y);
        const float* b = t.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            if (b[x] == 0.f) continue;
            // (b, a[x + 1], a[x + 2], a[x + 3]) times b.
            const __m128 v = _mm_move_ss(_mm_loadu_ps(a + x), _mm_set_ss(b[x]));
            const __m128d bx = _mm_set1_pd(double(b[x]));
            lo = _mm_add_pd(lo, _mm_mul_pd(_mm_cvtps_pd(v), bx));
            hi = _mm_add_pd(hi, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), bx));
        }
    }
    double l[2], h[2];
    _mm_storeu_pd(l, lo);
    _mm_storeu_pd(h, hi);
    te = l[0];
    dj[0] = l[1];
    dj[1] = h[0];
    dj[2] = h[1];
#else
    for (int y = 0; y < H; ++y) {
        const float* a = win.ptr<float>(y);
        const float* b = t.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            if (b[x] == 0.f) continue;
            const double bx = b[x];
            te += bx * b[x];
            dj[0] += double(a[x + 1]) * b[x];
            dj[1] += double(a[x + 2]) * b[x];
            dj[2] += double(a[x + 3]) * b[x];
        }
    }
#endif
}

}  // namespace

void window_sums(const cv::Mat& win, const cv::Mat* const* ts, size_t n, int H, std::array<double, 4>* out) {
    size_t i = 0;
#ifdef DORZAN_HAVE_AVX2_COST
    // Up to four templates of one shape side by side: each keeps its own sums, and the lanes
    // that would wait on one sum's last addition work on the others.
    if (avx2_cost_ok())
        while (i < n) {
            const cv::Mat& t = *ts[i];
            if (t.rows < H) break;
            size_t k = 1;
            // A run ends at the first template with another width, step or too few rows. Six alike
            // templates go as a group of 4 and a group of 2.
            while (k < 4 && i + k < n && ts[i + k]->cols == t.cols && ts[i + k]->step1() == t.step1() &&
                   ts[i + k]->rows >= H)
                ++k;
            const float* rows[4];
            for (size_t j = 0; j < k; ++j) rows[j] = ts[i + j]->ptr<float>(0);
            window_sums_avx2(win.ptr<float>(0), win.step1(), rows, t.step1(), int(k), H, t.cols, out + i);
            i += k;
        }
#endif
    // Takes whatever the grouped loop left, which is everything when there is no AVX2. The sums
    // start at zero because the scalar path of place_sums adds onto them.
    for (; i < n; ++i) {
        double te = 0, dj[3] = {0, 0, 0};
        place_sums(win, *ts[i], H, te, dj);
        out[i] = {te, dj[0], dj[1], dj[2]};
    }
}

const char* group_product_kind() {
#ifdef DORZAN_HAVE_AVX2_PRODUCT
    if (avx2_ok()) return "eigen-avx2";
#endif
    return "opencv-gemm";
}

}  // namespace dorzan
