#include "chatlink/group_product.h"

namespace dorzan {

#ifdef DORZAN_HAVE_AVX2_COST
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

static bool avx2_ok() {
    static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return ok;
}
#endif

void group_product(const cv::Mat& patches, const cv::Mat& templates, cv::Mat& out) {
    CV_Assert(patches.type() == CV_32F && templates.type() == CV_32F && patches.cols == templates.cols);
    out.create(patches.rows, templates.rows, CV_32F);
    if (patches.rows == 0 || templates.rows == 0) return;
    if (patches.cols == 0) {
        out.setTo(0);
        return;
    }
#ifdef DORZAN_HAVE_AVX2_PRODUCT
    if (avx2_ok() && patches.isContinuous() && templates.isContinuous() && out.isContinuous()) {
        group_product_avx2(patches.ptr<float>(), patches.rows, patches.cols, templates.ptr<float>(),
                           templates.rows, out.ptr<float>());
        return;
    }
#endif
    cv::gemm(patches, templates, 1.0, cv::noArray(), 0.0, out, cv::GEMM_2_T);
}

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

const char* group_product_kind() {
#ifdef DORZAN_HAVE_AVX2_PRODUCT
    if (avx2_ok()) return "eigen-avx2";
#endif
    return "opencv-gemm";
}

}  // namespace dorzan
