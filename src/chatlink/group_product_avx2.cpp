// Compiled with AVX2 and FMA and called only after a run-time check of the processor. Eigen is
// used in this translation unit alone, so no Eigen code built for other instruction sets exists.
#ifdef DORZAN_EIGEN_AVX2
#include <immintrin.h>

#include <Eigen/Core>

namespace dorzan {

namespace {

inline float hsum(__m256 v) {
    __m128 a = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    a = _mm_add_ps(a, _mm_movehl_ps(a, a));
    a = _mm_add_ss(a, _mm_shuffle_ps(a, a, 1));
    return _mm_cvtss_f32(a);
}

void few_rows(const float* p, int m, int d, const float* t, int n, float* out) {
    const int d8 = d & ~7;
    for (int k = 0; k < n; ++k) {
        const float* tk = t + std::ptrdiff_t(k) * d;
        __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (int x = 0; x < d8; x += 8) {
            const __m256 tv = _mm256_loadu_ps(tk + x);
            for (int j = 0; j < m; ++j)
                acc[j] = _mm256_fmadd_ps(_mm256_loadu_ps(p + std::ptrdiff_t(j) * d + x), tv, acc[j]);
        }
        for (int j = 0; j < m; ++j) {
            float s = hsum(acc[j]);
            const float* pj = p + std::ptrdiff_t(j) * d;
            for (int x = d8; x < d; ++x) s += pj[x] * tk[x];
            out[std::ptrdiff_t(j) * n + k] = s;
        }
    }
}

}  // namespace

void group_product_avx2(const float* p, int m, int d, const float* t, int n, float* out) {
    using RowMat = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Eigen::Map<const RowMat> P(p, m, d);
    Eigen::Map<const RowMat> T(t, n, d);
    Eigen::Map<RowMat> O(out, m, n);
    if (m <= 4) {
        // A few rows against many templates: one pass over the template matrix computes every
        // row's dot product, so the (large) matrix streams once and is never packed.
        few_rows(p, m, d, t, n, out);
        return;
    }
    O.noalias() = P * T.transpose();
}

}  // namespace dorzan
#endif
