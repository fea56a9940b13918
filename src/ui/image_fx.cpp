/*
 * Runs blur, sharpening, rotation and resizing on pictures through OpenCV. Each filter copies the
 * QImage into a four-channel matrix with to_mat, works there and returns through to_image, which
 * limits colours to their alpha. A null picture gives a null result. No state is kept between
 * calls, and the source picture is not changed.
 */
#include "ui/image_fx.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ui/image_ops.h"

namespace dorzan {

namespace {

constexpr QImage::Format WORK = QImage::Format_RGBA8888_Premultiplied;

cv::Mat to_mat(const QImage& img) {
    const QImage src = img.convertToFormat(WORK);
    // The matrix header only borrows the pixels of src, which dies on return; clone() gives the
    // result its own memory, without row padding.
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

}  // namespace

QImage gaussian_blur(const QImage& src, double radius) {
    if (src.isNull()) return {};
    if (radius <= 0) return src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cv::Mat m = to_mat(src), out;
    // With a zero kernel size OpenCV derives the kernel from the sigma.
    cv::GaussianBlur(m, out, cv::Size(0, 0), radius, radius, cv::BORDER_CONSTANT);
    return to_image(out);
}

QImage unsharp_mask(const QImage& src, double radius, int percent, int threshold) {
    if (src.isNull()) return {};
    cv::Mat m = to_mat(src), blur;
    // Repeating the border pixels keeps the rim from being compared with transparent surroundings,
    // which would sharpen it falsely.
    cv::GaussianBlur(m, blur, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
    cv::Mat out = m.clone();
    const uchar* s = m.ptr<uchar>(0);
    const uchar* b = blur.ptr<uchar>(0);
    uchar* d = out.ptr<uchar>(0);
    // Both matrices are continuous, so one loop covers the rows of all four channels. Alpha is
    // sharpened too, and to_image then restores the colour limit.
    for (size_t i = 0, n = m.total() * 4; i < n; ++i) {
        const int diff = int(s[i]) - int(b[i]);
        // With 120 against a blurred 100, percent 150 and threshold 3, the result is 120 + 30 =
        // 150. The division truncates toward zero.
        if (std::abs(diff) >= threshold) d[i] = uchar(std::clamp(int(s[i]) + diff * percent / 100, 0, 255));
    }
    return to_image(out);
}

QImage rotate_bicubic(const QImage& src, double degrees, QPointF centre) {
    if (src.isNull()) return {};
    cv::Mat m = to_mat(src), out;
    const cv::Mat turn =
        cv::getRotationMatrix2D(cv::Point2f(float(centre.x()), float(centre.y())), degrees, 1.0);
    cv::warpAffine(m, out, turn, m.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    return to_image(out);
}

QImage resize_alpha(const QImage& src, QSize size) {
    const QImage out = resize_aa(src, size);
    // The extra trip also turns an opaque picture, which resize_aa returns in three channels, into
    // the premultiplied four-channel format.
    return out.isNull() ? out : to_image(to_mat(out));
}

}  // namespace dorzan
