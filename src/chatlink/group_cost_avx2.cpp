// Compiled with AVX2 but without FMA and with contraction off, so every lane does the scalar
// arithmetic of gain_cost in the same order; called only after a run-time check of the processor.
#ifdef DORZAN_COST_AVX2
#include <immintrin.h>

#include <array>
#include <cstddef>

namespace dorzan {

namespace {

// The sums of place_sums for N templates at once, without its skip of zero pixels: a zero adds
// exactly nothing to a sum of values that are never below 0, and a skip that cannot be foreseen
// costs more than the addition.
template <int N>
void sums_of(const float* win, size_t ws, const float* const* t, size_t ts, int H, int w,
             std::array<double, 4>* out) {
    __m256d acc[N];
    for (int i = 0; i < N; ++i) acc[i] = _mm256_setzero_pd();
    for (int y = 0; y < H; ++y) {
        const float* a = win + size_t(y) * ws;
        const size_t row = size_t(y) * ts;
        for (int x = 0; x < w; ++x) {
            const __m128 av = _mm_loadu_ps(a + x);
            for (int i = 0; i < N; ++i) {
                const float b = t[i][row + size_t(x)];
                // (b, a[x + 1], a[x + 2], a[x + 3]) times b: energy and the three products.
                const __m256d v = _mm256_cvtps_pd(_mm_move_ss(av, _mm_set_ss(b)));
                acc[i] = _mm256_add_pd(acc[i], _mm256_mul_pd(v, _mm256_set1_pd(double(b))));
            }
        }
    }
    for (int i = 0; i < N; ++i) _mm256_storeu_pd(out[i].data(), acc[i]);
}

}  // namespace

void window_sums_avx2(const float* win, size_t win_step, const float* const* t, size_t t_step, int n, int H,
                      int w, std::array<double, 4>* out) {
    switch (n) {
        case 4:
            return sums_of<4>(win, win_step, t, t_step, H, w, out);
        case 3:
            return sums_of<3>(win, win_step, t, t_step, H, w, out);
        case 2:
            return sums_of<2>(win, win_step, t, t_step, H, w, out);
        default:
            return sums_of<1>(win, win_step, t, t_step, H, w, out);
    }
}

float group_row_min_avx2(float xx, const float* d, const float* e, const float* pen, int n, float* row,
                         int& arg) {
    const __m256 vxx = _mm256_set1_ps(xx), two = _mm256_set1_ps(2.f), tiny = _mm256_set1_ps(1e-6f);
    const __m256 lo = _mm256_set1_ps(0.6f), hi = _mm256_set1_ps(1.6f);
    __m256 vmin = _mm256_set1_ps(__builtin_inff());
    const int n8 = n & ~7;
    for (int t = 0; t < n8; t += 8) {
        const __m256 vd = _mm256_loadu_ps(d + t), ve = _mm256_loadu_ps(e + t);
        // k = clamp(d / e, 0.6, 1.6) where e >= 1e-6, else 0.
        __m256 k = _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(vd, ve), lo), hi);
        k = _mm256_and_ps(k, _mm256_cmp_ps(ve, tiny, _CMP_GE_OQ));
        __m256 c = _mm256_add_ps(_mm256_sub_ps(vxx, _mm256_mul_ps(_mm256_mul_ps(two, k), vd)),
                                 _mm256_mul_ps(_mm256_mul_ps(k, k), ve));
        if (pen) c = _mm256_add_ps(c, _mm256_loadu_ps(pen + t));
        _mm256_storeu_ps(row + t, c);
        vmin = _mm256_min_ps(vmin, c);
    }
    float m = __builtin_inff();
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, vmin);
    for (float v : lanes) m = v < m ? v : m;
    for (int t = n8; t < n; ++t) {
        float k = 0.f;
        if (e[t] >= 1e-6f) {
            const float q = d[t] / e[t];
            k = q < 0.6f ? 0.6f : (1.6f < q ? 1.6f : q);
        }
        float c = xx - 2.f * k * d[t] + k * k * e[t];
        if (pen) c += pen[t];
        row[t] = c;
        m = c < m ? c : m;
    }
    // The first of equal lowest costs, as a scan with strict improvement would keep.
    const __m256 vm = _mm256_set1_ps(m);
    for (int t = 0; t < n8; t += 8) {
        const int mask = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(row + t), vm, _CMP_EQ_OQ));
        if (mask) {
            arg = t + __builtin_ctz(unsigned(mask));
            return m;
        }
    }
    for (int t = n8; t < n; ++t)
        if (row[t] == m) {
            arg = t;
            return m;
        }
    arg = 0;
    return m;
}

int first_below_avx2(const float* row, int t, int n, float bound) {
    const __m256 b = _mm256_set1_ps(bound);
    for (; t + 8 <= n; t += 8) {
        const int mask = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(row + t), b, _CMP_LT_OQ));
        if (mask) return t + __builtin_ctz(unsigned(mask));
    }
    for (; t < n; ++t)
        if (row[t] < bound) return t;
    return n;
}

}  // namespace dorzan
#endif
