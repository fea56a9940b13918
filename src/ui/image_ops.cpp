/*
 * Scales pictures with a Lanczos filter, fits sizes into boxes and encodes JPEG into memory. A
 * resize looks up weight tables for both axes, filters the rows into a float matrix, then combines
 * those rows vertically into bytes, so rounding happens once at the end. The QImage overload wraps
 * its pixels for the matrix version and copies the result back. JPEG encoding goes through
 * libjpeg, whose errors come back by a long jump and end as an empty byte array.
 */
#include "ui/image_ops.h"

#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace dorzan {

namespace {

double lanczos3(double x) {
    x = std::abs(x);
    // At zero the formula below would divide zero by zero; its limit there is 1.
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// For each output index: the first input index and the normalised weights.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;  // count[i] weights per output, at offset i * width
    int width = 0;
};

// Output pixel centres are mapped back to input coordinates, and the input pixels within the
// support are weighted by distance. Going from 8 to 4 pixels, scale is 2, support 6 and width 13.
// Output 0 has its centre at 1.0, so it reads inputs 0 to 6, a count of 7. When enlarging, the
// support stays 3 and the width 7.
Taps taps_for(int in, int out) {
    const double scale = static_cast<double>(in) / out;
    const double fs = std::max(scale, 1.0);  // the kernel widens only when reducing
    const double support = 3.0 * fs;
    Taps t;
    t.width = static_cast<int>(std::ceil(support)) * 2 + 1;
    t.first.resize(out);
    t.count.resize(out);
    t.weights.assign(static_cast<size_t>(out) * t.width, 0.f);
    for (int o = 0; o < out; ++o) {
        const double center = (o + 0.5) * scale;
        // Taps beyond the picture's edge are left out, not mirrored. Dividing by the sum of the
        // remaining weights makes them add up to 1, so a flat area keeps its brightness up to the
        // border.
        const int lo = std::max(0, static_cast<int>(std::floor(center - support)));
        const int hi = std::min(in, static_cast<int>(std::ceil(center + support)));
        double sum = 0;
        std::vector<double> w;
        for (int i = lo; i < hi; ++i) {
            const double v = lanczos3((i + 0.5 - center) / fs);
            w.push_back(v);
            sum += v;
        }
        const int n = std::min(static_cast<int>(w.size()), t.width);
        t.first[o] = lo;
        t.count[o] = n;
        for (int k = 0; k < n; ++k)
            t.weights[static_cast<size_t>(o) * t.width + k] = static_cast<float>(sum ? w[k] / sum : 0);
    }
    return t;
}

// The taps of the last few sizes: many pictures of one size are scaled to one box in a row. Shared,
// so a caller keeps its taps while the list moves on.
std::shared_ptr<const Taps> taps_of(int in, int out) {
    // One list per thread needs no lock. The tables are const and may be read from other threads
    // through the shared pointer.
    thread_local std::vector<std::pair<std::pair<int, int>, std::shared_ptr<const Taps>>> recent;
    for (const auto& [key, taps] : recent)
        if (key == std::make_pair(in, out)) return taps;
    // The oldest entry goes first; a hit does not move its entry back.
    if (recent.size() >= 8) recent.erase(recent.begin());
    recent.push_back({{in, out}, std::make_shared<const Taps>(taps_for(in, out))});
    return recent.back().second;
}

// One row of the horizontal pass, the channels side by side: each channel's sum runs over the taps
// in the same order as one channel at a time would.
template <int CH>
void taps_row(const float* in, float* out, const Taps& tx, int width) {
    const float* weights = tx.weights.data();
    const int* first = tx.first.data();
    const int* count = tx.count.data();
    for (int o = 0; o < width; ++o) {
        // Weight rows are spaced by tx.width, not by the count, which can be smaller near the
        // edges.
        const float* w = weights + static_cast<size_t>(o) * tx.width;
        const float* px = in + static_cast<size_t>(first[o]) * CH;
        const int n = count[o];
#if defined(__SSE2__)
        // Four channels fill one register exactly, so a load covers a single pixel and does not
        // read past the last tap. The load is unaligned because a row may start at any pixel.
        if constexpr (CH == 4) {
            // A multiply and an add per channel and tap, as the plain loop does: the same sums.
            __m128 acc = _mm_setzero_ps();
            for (int k = 0; k < n; ++k)
                acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(px + k * 4)));
            _mm_storeu_ps(out + o * 4, acc);
            continue;
        }
#endif
        float acc[CH] = {};
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < CH; ++c) acc[c] += w[k] * px[k * CH + c];
        for (int c = 0; c < CH; ++c) out[o * CH + c] = acc[c];
    }
}

// acc += w * row over n floats.
void add_row(float* acc, const float* row, float w, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 wv = _mm_set1_ps(w);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(acc + i, _mm_add_ps(_mm_loadu_ps(acc + i), _mm_mul_ps(wv, _mm_loadu_ps(row + i))));
#endif
    // Takes the rest that fills no register: of 10 floats, 8 go through the vector loop and 2
    // through this one. Without SSE2 it does them all.
    for (; i < n; ++i) acc[i] += w * row[i];
}

// Rounded to the nearest (ties to even, as cvRound) and held to 0..255, as saturate_cast does.
void to_bytes(const float* acc, uchar* out, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(acc + i)),
                      b = _mm_cvtps_epi32(_mm_loadu_ps(acc + i + 4)),
                      c = _mm_cvtps_epi32(_mm_loadu_ps(acc + i + 8)),
                      d = _mm_cvtps_epi32(_mm_loadu_ps(acc + i + 12));
        // The two packing steps do the clamping: first to signed 16 bits, then to unsigned bytes.
        // A filter overshoot of 260.4 becomes 260 and then 255, and -3.2 becomes -3 and then 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
#endif
    for (; i < n; ++i) out[i] = cv::saturate_cast<uchar>(acc[i]);
}

}  // namespace

void images_on_calling_thread() {
    // Zero makes OpenCV run its parallel loops one after the other on the calling thread,
    // including the two in resize_aa. The setting holds for the whole process.
    cv::setNumThreads(0);
}

cv::Mat resize_aa(const cv::Mat& src, cv::Size size) {
    // Other depths or channel counts raise a cv::Exception, whereas an empty source or target size
    // just returns an empty matrix.
    CV_Assert(src.depth() == CV_8U && src.channels() >= 1 && src.channels() <= 4);
    if (size.width <= 0 || size.height <= 0 || src.empty()) return {};
    const int ch = src.channels();
    // Both lookups happen on the calling thread, before the loops start, because the cache belongs
    // to a thread. The loop bodies then only read the tables.
    const auto tx_of = taps_of(src.cols, size.width), ty_of = taps_of(src.rows, size.height);
    const Taps &tx = *tx_of, &ty = *ty_of;
    // Horizontal pass into floats, then vertical pass into bytes.
    cv::Mat mid(src.rows, size.width, CV_32FC(ch));
    // Each range writes its own rows of mid, so the ranges need no locking. The call returns when
    // all rows are done, which the vertical pass relies on, as it reads several rows of mid for
    // one output row.
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& r) {
        // Each source value feeds several taps: it is made a float once.
        std::vector<float> row(static_cast<size_t>(src.cols) * ch);
        for (int y = r.start; y < r.end; ++y) {
            // Rows are fetched by pointer one at a time, since the source may have padding between
            // them.
            const uchar* bytes = src.ptr<uchar>(y);
            for (size_t i = 0; i < row.size(); ++i) row[i] = bytes[i];
            const float* in = row.data();
            float* out = mid.ptr<float>(y);
            switch (ch) {
                case 1:
                    taps_row<1>(in, out, tx, size.width);
                    break;
                case 2:
                    taps_row<2>(in, out, tx, size.width);
                    break;
                case 3:
                    taps_row<3>(in, out, tx, size.width);
                    break;
                default:
                    taps_row<4>(in, out, tx, size.width);
                    break;
            }
        }
    });
    cv::Mat dst(size, src.type());
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& r) {
        std::vector<float> acc(static_cast<size_t>(size.width) * ch);
        for (int o = r.start; o < r.end; ++o) {
            // The buffer is reused for the rows of a range, and add_row adds to what is there, so
            // it must be cleared first.
            std::fill(acc.begin(), acc.end(), 0.f);
            const float* w = &ty.weights[static_cast<size_t>(o) * ty.width];
            // Whole rows are weighted and summed at once, which walks memory in order instead of
            // jumping down columns.
            for (int k = 0; k < ty.count[o]; ++k)
                add_row(acc.data(), mid.ptr<float>(ty.first[o] + k), w[k], acc.size());
            to_bytes(acc.data(), dst.ptr<uchar>(o), acc.size());
        }
    });
    return dst;
}

QImage resize_aa(const QImage& src, QSize size) {
    if (src.isNull() || size.isEmpty()) return {};
    // Colours are premultiplied when there is alpha, so hidden colours of transparent pixels do
    // not mix into their neighbours. Pictures without alpha take the shorter three-channel path.
    const bool alpha = src.hasAlphaChannel();
    const QImage in =
        src.convertToFormat(alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
    // The matrix borrows the pixels of in, which must stay alive until the resize is done. The
    // const_cast is for the constructor; the pixels are only read.
    const cv::Mat m(in.height(), in.width(), alpha ? CV_8UC4 : CV_8UC3, const_cast<uchar*>(in.constBits()),
                    static_cast<size_t>(in.bytesPerLine()));
    const cv::Mat r = resize_aa(m, cv::Size(size.width(), size.height()));
    QImage out(size, in.format());
    // Copied row by row because QImage pads its lines to four bytes: 5 RGB pixels take 15 bytes in
    // r but 16 in out.
    for (int y = 0; y < r.rows; ++y)
        std::memcpy(out.scanLine(y), r.ptr(y), static_cast<size_t>(r.cols) * r.elemSize());
    return out;
}

// Shrinks but does not enlarge, keeping the proportions. 1000 by 500 in a box of 200 by 200 takes
// the smaller factor, 0.2, and becomes 200 by 100. The floor of 1 keeps thin pictures alive: 1000
// by 2 would otherwise round to a height of 0.
QSize fit_within(QSize size, QSize box) {
    if (size.width() <= box.width() && size.height() <= box.height()) return size;
    const double f = std::min(static_cast<double>(box.width()) / size.width(),
                              static_cast<double>(box.height()) / size.height());
    return {std::max(1, static_cast<int>(std::lround(size.width() * f))),
            std::max(1, static_cast<int>(std::lround(size.height() * f)))};
}

namespace {
// mgr must stay the first member, since the error handler casts libjpeg's pointer to it back to
// the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// libjpeg expects error_exit not to return, and its default handler ends the process; the jump
// hands control back to encode_rgb instead.
[[noreturn]] void on_jpeg_error(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

// After a successful encoding buf is a block that libjpeg allocated with malloc, to be released
// with free by the caller.
struct JpegOut {
    unsigned char* buf = nullptr;
    unsigned long size = 0;
};

// Plain C data only between setjmp and the end: a jump must not skip a destructor.
bool encode_rgb(const uchar* bits, int width, int height, int stride, int quality, bool full, bool optimise,
                JpegOut* out) {
    jpeg_compress_struct cinfo;
    JpegError err;
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it, and the jump target is set before that call as well.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = on_jpeg_error;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out->buf, &out->size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // Size, component count and colour space come before jpeg_set_defaults, which derives its
    // settings from the colour space. Quality and sampling come after, or the defaults would
    // overwrite them.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (full) {
        // The defaults sample brightness 2 by 2 against 1 by 1 for colour, which halves the colour
        // resolution both ways. Setting brightness to 1 by 1 makes them equal, so colour keeps its
        // full resolution.
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    cinfo.optimize_coding = optimise ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline itself, which moves the loop on; the stride
        // skips the padding at the end of a line.
        JSAMPROW row = const_cast<JSAMPROW>(bits + static_cast<size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}
}  // namespace

QByteArray encode_jpeg(const QImage& img, int quality, JpegChroma chroma, bool optimise_tables) {
    if (img.isNull()) return {};
    // The encoder reads three bytes a pixel, so other formats are converted and alpha is dropped.
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    JpegOut out;
    const bool ok =
        encode_rgb(rgb.constBits(), rgb.width(), rgb.height(), static_cast<int>(rgb.bytesPerLine()), quality,
                   chroma == JpegChroma::Full, optimise_tables, &out);
    QByteArray bytes;
    if (ok && out.buf)
        bytes = QByteArray(reinterpret_cast<const char*>(out.buf), static_cast<qsizetype>(out.size));
    std::free(out.buf);
    return bytes;
}

}  // namespace dorzan
