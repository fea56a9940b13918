// Compiled with AVX2 and FMA and called only after a run-time check of the processor. Eigen is
// used in this translation unit alone, so no Eigen code built for other instruction sets exists.
#ifdef DORZAN_EIGEN_AVX2
#include <Eigen/Core>

namespace dorzan {

void group_product_avx2(const float* p, int m, int d, const float* t, int n, float* out) {
    using RowMat = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Eigen::Map<const RowMat> P(p, m, d);
    Eigen::Map<const RowMat> T(t, n, d);
    Eigen::Map<RowMat> O(out, m, n);
    if (m <= 4) {
        // A few rows against many templates: matrix-vector products skip the packing of the
        // template matrix, which would cost more than the product itself.
        Eigen::VectorXf col(n);
        for (int j = 0; j < m; ++j) {
            col.noalias() = T * P.row(j).transpose();
            O.row(j) = col.transpose();
        }
        return;
    }
    O.noalias() = P * T.transpose();
}

}  // namespace dorzan
#endif
