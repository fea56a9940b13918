#pragma once
// out (M × n) = patches (M × D) · templatesᵀ (n × D), all row-major CV_32F.
#include <algorithm>
#include <array>
#include <opencv2/core.hpp>

namespace dorzan {

void group_product(const cv::Mat& patches, const cv::Mat& templates, cv::Mat& out);
// Which kernel serves group_product on this machine: "eigen-avx2" or "opencv-gemm".
const char* group_product_kind();

// Gain-clamped squared error of a patch (energy xx) against a template with product d and energy e.
inline float gain_cost(float xx, float d, float e) {
    float k = 0.f;
    if (e >= 1e-6f) k = std::clamp(d / std::max(e, 1e-6f), 0.6f, 1.6f);
    return xx - 2.f * k * d + k * k * e;
}

// One patch's costs against n templates (products d, energies e, plus pen when given) into row;
// returns the lowest, and in arg the first template that has it.
float group_row_min(float xx, const float* d, const float* e, const float* pen, int n, float* row, int& arg);

// The first of row[t..n) below bound, else n.
int first_below(const float* row, int t, int n, float bound);

// Each of n templates against a window whose first H rows are used and whose columns reach at least
// 3 past the template's: {the template's energy, its products with the window from columns 1, 2
// and 3}, each summed in row order in double, so every kernel gives the same bits.
void window_sums(const cv::Mat& win, const cv::Mat* const* ts, size_t n, int H, std::array<double, 4>* out);

}  // namespace dorzan
