#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/qt_test_util.h"
#include "ui/image_ops.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

QString save(const QTemporaryDir& dir, const QString& name, const QImage& img, const char* fmt) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, fmt));
    return path;
}

QImage noise(int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGB888);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w * 3; ++x) row[x] = static_cast<uchar>(rng.bounded(256));
    }
    return img;
}

// A picture with gradients and shapes, like a game screenshot.
QImage scene(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(20, 30, 80));
    g.setColorAt(1, QColor(200, 120, 40));
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(i * 9 % 360, 200, 220));
        p.drawEllipse(QPoint(i * w / 40, (i * 37) % h), w / 30, h / 20);
    }
    return img;
}

struct JpegFacts {
    bool jpeg = false;
    int luma_sum = -1;         // sum of the 64 entries of the first quantisation table
    bool full_chroma = false;  // every component sampled 1x1
    QSize size;
};

// Reads the markers of a baseline or progressive JPEG far enough to see its tables and sampling.
JpegFacts facts(const QByteArray& b) {
    JpegFacts f;
    if (b.size() < 4 || static_cast<uchar>(b[0]) != 0xFF || static_cast<uchar>(b[1]) != 0xD8) return f;
    f.jpeg = true;
    int i = 2;
    while (i + 4 <= b.size()) {
        if (static_cast<uchar>(b[i]) != 0xFF) break;
        const uchar m = static_cast<uchar>(b[i + 1]);
        const int len = (static_cast<uchar>(b[i + 2]) << 8) | static_cast<uchar>(b[i + 3]);
        if (m == 0xDB && f.luma_sum < 0 && i + 5 + 64 <= b.size()) {
            f.luma_sum = 0;
            for (int k = 0; k < 64; ++k) f.luma_sum += static_cast<uchar>(b[i + 5 + k]);
        }
        if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
            f.size = QSize((static_cast<uchar>(b[i + 7]) << 8) | static_cast<uchar>(b[i + 8]),
                           (static_cast<uchar>(b[i + 5]) << 8) | static_cast<uchar>(b[i + 6]));
            const int n = static_cast<uchar>(b[i + 9]);
            f.full_chroma = true;
            for (int c = 0; c < n; ++c) f.full_chroma &= static_cast<uchar>(b[i + 11 + c * 3]) == 0x11;
        }
        if (m == 0xDA) break;
        i += 2 + len;
    }
    return f;
}

// The quality whose scaled standard luminance table has this sum, as libjpeg scales it.
int quality_of(int luma_sum) {
    static const int STD_LUMA[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    for (int q = 1; q <= 100; ++q) {
        const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
        int sum = 0;
        for (int v : STD_LUMA) sum += std::clamp((v * scale + 50) / 100, 1, 255);
        if (sum == luma_sum) return q;
    }
    return -1;
}

}  // namespace

TEST(ResizeAa, LargeReductionsDoNotAlias) {
    // One-pixel stripes, reduced tenfold: an antialiased filter gives flat grey, a plain one moiré.
    cv::Mat stripes(200, 1000, CV_8UC1);
    for (int x = 0; x < 1000; ++x) stripes.col(x).setTo(x % 2 ? 255 : 0);
    const cv::Mat small = resize_aa(stripes, cv::Size(97, 20));
    ASSERT_EQ(small.size(), cv::Size(97, 20));
    double lo, hi;
    cv::minMaxLoc(small, &lo, &hi);
    EXPECT_GE(lo, 120);
    EXPECT_LE(hi, 135);

    const cv::Mat flat(50, 70, CV_8UC3, cv::Scalar(10, 200, 90));
    const cv::Mat up = resize_aa(flat, cv::Size(140, 33));
    EXPECT_EQ(cv::norm(up, cv::Mat(33, 140, CV_8UC3, cv::Scalar(10, 200, 90)), cv::NORM_INF), 0);

    QImage half(40, 20, QImage::Format_ARGB32);  // transparent edges do not darken the colour
    half.fill(Qt::transparent);
    QPainter(&half).fillRect(0, 0, 20, 20, QColor(255, 0, 0));
    const QImage r = resize_aa(half, QSize(10, 5));
    EXPECT_EQ(r.size(), QSize(10, 5));
    EXPECT_EQ(r.pixelColor(1, 2).toRgb(), QColor(255, 0, 0));
    EXPECT_EQ(fit_within(QSize(3000, 1000), QSize(2560, 2560)), QSize(2560, 853));
    EXPECT_EQ(fit_within(QSize(800, 600), QSize(1600, 1600)), QSize(800, 600));  // never enlarged
}

TEST(Shots, ShrinkShotKeepsSmallFilesAndShrinksLargeOnes) {
    QTemporaryDir dir;
    QImage tiny(40, 30, QImage::Format_RGB32);
    tiny.fill(QColor(20, 40, 60));
    const QString tiny_path = save(dir, "tiny.png", tiny, "PNG");
    QFile f(tiny_path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(shrink_shot(tiny_path), f.readAll());  // the PNG is smaller than its JPEG

    const QByteArray big = shrink_shot(save(dir, "big.png", scene(3200, 1800), "PNG"));
    const JpegFacts j = facts(big);
    EXPECT_TRUE(j.jpeg);
    EXPECT_EQ(j.size, QSize(1600, 900));
    EXPECT_FALSE(j.full_chroma);  // the encoder's default 4:2:0
    EXPECT_EQ(quality_of(j.luma_sum), 85);

    // A picture with transparency: the alpha is dropped, never a failure.
    EXPECT_TRUE(facts(shrink_shot(save(dir, "clear.png",
                                       noise(2000, 100, 1).convertToFormat(QImage::Format_ARGB32), "PNG")))
                    .jpeg);
}

TEST(Shots, RankShotFullChromaFromTheBestQualityThatFits) {
    QTemporaryDir dir;
    // Fits at once: the best quality, 4:4:4, shrunk to the longest side.
    const JpegFacts best = facts(rank_shot(save(dir, "scene.png", scene(3000, 1000), "PNG")));
    EXPECT_TRUE(best.full_chroma);
    EXPECT_EQ(best.size, QSize(2560, 853));
    EXPECT_EQ(quality_of(best.luma_sum), 92);

    // Noise fits only lower down the ladder: the first quality that fits, and the one above it does not.
    const QImage mid_img = noise(1700, 1700, 7);
    const QByteArray mid = rank_shot(save(dir, "mid.png", mid_img, "PNG"));
    const int q = quality_of(facts(mid).luma_sum);
    ASSERT_GT(q, 70);
    ASSERT_LT(q, 92);
    EXPECT_LE(mid.size(), RANK_SHOT_LIMIT);
    const int ladder[] = {92, 88, 84, 80, 75, 70};
    const int above = *(std::find(std::begin(ladder), std::end(ladder), q) - 1);
    EXPECT_GT(encode_jpeg(mid_img, above, JpegChroma::Full, true).size(), RANK_SHOT_LIMIT);

    // Nothing fits: quality 70 anyway.
    const QByteArray worst = rank_shot(save(dir, "noise.png", noise(2560, 2560, 3), "PNG"));
    EXPECT_GT(worst.size(), RANK_SHOT_LIMIT);
    EXPECT_EQ(quality_of(facts(worst).luma_sum), 70);
}

TEST(Shots, UnreadablePicturesRaise) {
    QTemporaryDir dir;
    QFile f(dir.filePath("x.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    for (const QString& p : {dir.filePath("x.png"), dir.filePath("missing.png")}) {
        EXPECT_THROW(shrink_shot(p), std::runtime_error);
        EXPECT_THROW(rank_shot(p), std::runtime_error);
    }
}
