#include "ui/image_ops.h"

#include <algorithm>
#include <cmath>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop
#include <vector>

namespace dorzan {

namespace {

constexpr QImage::Format WORK = QImage::Format_RGBA8888_Premultiplied;

cv::Mat to_mat(const QImage& img) {
    const QImage src = img.convertToFormat(WORK);
    return cv::Mat(src.height(), src.width(), CV_8UC4, const_cast<uchar*>(src.constBits()),
                   static_cast<size_t>(src.bytesPerLine()))
        .clone();
}

// Keeps premultiplied colour within its alpha after filters that overshoot.
QImage to_image(const cv::Mat& m) {
    QImage out(m.cols, m.rows, WORK);
    for (int y = 0; y < m.rows; ++y) {
        const uchar* s = m.ptr<uchar>(y);
        uchar* d = out.scanLine(y);
        for (int x = 0; x < m.cols; ++x, s += 4, d += 4) {
            const uchar a = s[3];
            d[0] = std::min(s[0], a);
            d[1] = std::min(s[1], a);
            d[2] = std::min(s[2], a);
            d[3] = a;
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

struct Taps {
    int first = 0;
    std::vector<double> w;
};

// Contributions of the source pixels to each target pixel along one axis.
std::vector<Taps> taps(int in, int out) {
    const double scale = double(in) / out;
    const double stretch = std::max(scale, 1.0);
    const double support = 3.0 * stretch;
    std::vector<Taps> all(out);
    for (int i = 0; i < out; ++i) {
        const double centre = (i + 0.5) * scale;
        const int lo = std::max(0, int(std::floor(centre - support)));
        const int hi = std::min(in, int(std::ceil(centre + support)));
        Taps& t = all[i];
        t.first = lo;
        double sum = 0;
        for (int j = lo; j < hi; ++j) {
            const double w = lanczos3((j + 0.5 - centre) / stretch);
            t.w.push_back(w);
            sum += w;
        }
        if (sum != 0)
            for (double& w : t.w) w /= sum;
    }
    return all;
}

}  // namespace

QImage resize_aa(const QImage& src, int width, int height) {
    if (src.isNull() || width < 1 || height < 1) return {};
    const QImage in = src.convertToFormat(WORK);
    const int iw = in.width(), ih = in.height();
    const std::vector<Taps> tx = taps(iw, width), ty = taps(ih, height);
    // Horizontal pass into floats, then vertical pass into bytes.
    std::vector<float> mid(size_t(ih) * width * 4);
    for (int y = 0; y < ih; ++y) {
        const uchar* row = in.constScanLine(y);
        float* d = &mid[size_t(y) * width * 4];
        for (int x = 0; x < width; ++x, d += 4) {
            const Taps& t = tx[x];
            double acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.w.size(); ++k) {
                const uchar* s = row + (t.first + int(k)) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += t.w[k] * s[c];
            }
            for (int c = 0; c < 4; ++c) d[c] = float(acc[c]);
        }
    }
    cv::Mat out(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        const Taps& t = ty[y];
        uchar* d = out.ptr<uchar>(y);
        for (int x = 0; x < width; ++x, d += 4) {
            double acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.w.size(); ++k) {
                const float* s = &mid[(size_t(t.first + int(k)) * width + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.w[k] * s[c];
            }
            for (int c = 0; c < 4; ++c) d[c] = uchar(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    }
    return to_image(out);
}

QImage gaussian_blur(const QImage& src, double radius) {
    if (src.isNull()) return {};
    if (radius <= 0) return src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cv::Mat m = to_mat(src), out;
    cv::GaussianBlur(m, out, cv::Size(0, 0), radius, radius, cv::BORDER_CONSTANT);
    return to_image(out);
}

QImage unsharp_mask(const QImage& src, double radius, int percent, int threshold) {
    if (src.isNull()) return {};
    cv::Mat m = to_mat(src), blur;
    cv::GaussianBlur(m, blur, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
    cv::Mat out = m.clone();
    const uchar* s = m.ptr<uchar>(0);
    const uchar* b = blur.ptr<uchar>(0);
    uchar* d = out.ptr<uchar>(0);
    for (size_t i = 0, n = m.total() * 4; i < n; ++i) {
        const int diff = int(s[i]) - int(b[i]);
        if (std::abs(diff) >= threshold) d[i] = uchar(std::clamp(int(s[i]) + diff * percent / 100, 0, 255));
    }
    return to_image(out);
}

QImage rotate_bicubic(const QImage& src, double degrees, QPointF centre) {
    if (src.isNull()) return {};
    cv::Mat m = to_mat(src), out;
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(float(centre.x()), float(centre.y())), degrees, 1.0);
    cv::warpAffine(m, out, turn, m.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    return to_image(out);
}

}  // namespace dorzan
