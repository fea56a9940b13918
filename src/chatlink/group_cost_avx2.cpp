// Compiled with AVX2 but without FMA and with contraction off, so every lane does the scalar
// arithmetic of gain_cost in the same order; called only after a run-time check of the processor.
#ifdef DORZAN_COST_AVX2
#include <immintrin.h>

namespace dorzan {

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
