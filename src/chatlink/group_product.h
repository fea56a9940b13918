#pragma once
// out (M × n) = patches (M × D) · templatesᵀ (n × D), all row-major CV_32F.
#include <opencv2/core.hpp>

namespace dorzan {

void group_product(const cv::Mat& patches, const cv::Mat& templates, cv::Mat& out);
// Which kernel serves group_product on this machine: "eigen-avx2" or "opencv-gemm".
const char* group_product_kind();

}  // namespace dorzan
