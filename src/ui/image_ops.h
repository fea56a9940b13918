#pragma once
// Picture helpers shared by every feature: one antialiased resize and one JPEG encoder.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <opencv2/core.hpp>

namespace dorzan {

// Lanczos-3 resize whose kernel widens with the reduction factor, so large reductions do not alias
// (OpenCV's INTER_LANCZOS4 does not widen). 8-bit images with 1 to 4 channels.
cv::Mat resize_aa(const cv::Mat& src, cv::Size size);
// The same for a QImage: alpha pictures are filtered premultiplied; the result is RGB888 or
// RGBA8888_Premultiplied.
QImage resize_aa(const QImage& src, QSize size);
// The client's pictures are small (badges, glows, the splash) and drawn now and then: OpenCV's
// worker pool would wake a thread per core for each, whose spinning costs more than the pictures.
// The client runs OpenCV on the calling thread; the screen-reading workers keep the pool.
void images_on_calling_thread();
// The largest size within box that keeps the proportions; never larger than `size` itself.
QSize fit_within(QSize size, QSize box);

enum class JpegChroma { Half /* 4:2:0, the encoder's default */, Full /* 4:4:4 */ };
// Encodes with libjpeg (turbo). Alpha is dropped. Empty on failure.
QByteArray encode_jpeg(const QImage& img, int quality, JpegChroma chroma, bool optimise_tables);

}  // namespace dorzan
