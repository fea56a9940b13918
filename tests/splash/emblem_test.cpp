#include "shell/emblem.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <opencv2/core.hpp>
#include <thread>

#include "support/qt_test_util.h"
#include "ui/theme.h"

using namespace dorzan;

namespace {

QImage square(int side, QColor fill) {
    QImage img(side, side, QImage::Format_RGBA8888);
    img.fill(fill);
    return img;
}

// Sum of the three channels at (row, col).
int lum(const cv::Mat& f, int row, int col) {
    const auto v = f.at<cv::Vec3b>(row, col);
    return v[0] + v[1] + v[2];
}

// Row where the brightness along a column jumps up the most between rows a..b.
int biggest_rise(const cv::Mat& f, int col, int a, int b) {
    int best = a, rise = -1;
    for (int y = a; y < b; ++y)
        if (lum(f, y + 1, col) - lum(f, y, col) > rise)
            rise = lum(f, y + 1, col) - lum(f, y, col), best = y + 1;
    return best;
}

int biggest_fall(const cv::Mat& f, int col, int a, int b) {
    int best = a, fall = -1;
    for (int y = a; y < b; ++y)
        if (lum(f, y, col) - lum(f, y + 1, col) > fall) fall = lum(f, y, col) - lum(f, y + 1, col), best = y;
    return best;
}

class EmblemTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        theme_set_current("night");
        palette_init();
    }
};

}  // namespace

TEST_F(EmblemTest, LineMaskFormula) {
    struct Case {
        QColor px;
        int want;
    } cases[] = {
        {QColor(0, 0, 0, 255), 255},        // dark opaque outline
        {QColor(255, 255, 255, 255), 0},    // white inside
        {QColor(0, 0, 0, 0), 0},            // transparent ground
        {QColor(128, 128, 128, 255), 126},  // (1 - 128/255 - 0.15) / 0.7, truncated
        {QColor(0, 0, 0, 128), 128},        // half alpha halves the darkness
        {QColor(220, 220, 220, 255), 0},    // below the 0.15 floor
        {QColor(40, 40, 40, 255), 252},
    };
    for (const auto& c : cases) {
        QImage img(1, 1, QImage::Format_RGBA8888);
        img.setPixelColor(0, 0, c.px);
        const cv::Mat m = Emblem::line_mask(img);
        EXPECT_EQ(m.at<uchar>(0, 0), c.want) << c.px.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(EmblemTest, FieldsAndGradient) {
    Emblem em(square(260, Qt::black));
    EXPECT_EQ(em.S, 340);
    EXPECT_EQ(em.cx, 60);
    EXPECT_EQ(em.water, 336);
    EXPECT_EQ(em.L.rows, 340);
    EXPECT_FLOAT_EQ(em.L.at<float>(40, 40), 1.0f);
    EXPECT_FLOAT_EQ(em.L.at<float>(39, 170), 0.0f);
    EXPECT_FLOAT_EQ(em.L.at<float>(300, 170), 0.0f);
    // Glow spreads past the knot but stays below the line's own brightness.
    EXPECT_GT(em.G.at<float>(35, 170), 0.05f);
    EXPECT_LT(em.G.at<float>(35, 170), 0.5f);
    const auto top = T_rgb(BG_TOP_DARK);
    EXPECT_NEAR(em.bg.at<cv::Vec3f>(0, 0)[2], top[2] / 255.0, 1e-6);
    EXPECT_NEAR(em.bg.at<cv::Vec3f>(310, 5)[0], (14 * 0.5 + 3 * 0.5) / 255.0, 1e-6);
}

TEST_F(EmblemTest, FrameGeometryOnSyntheticSquare) {
    Emblem knot(square(260, Qt::black));
    Emblem none(square(260, Qt::transparent));
    const cv::Mat f = knot.frame(0), plain = none.frame(0);
    ASSERT_EQ(f.type(), CV_8UC3);
    ASSERT_EQ(f.rows, 620);
    ASSERT_EQ(f.cols, 460);

    // At rest the square spans rows 30..369 and the knot rows 70..329, columns 100..359.
    for (int y : {0, 29}) EXPECT_EQ(lum(f, y, 230), lum(plain, y, 230)) << y;
    EXPECT_GT(lum(f, 60, 230), lum(plain, 60, 230)) << "glow above the knot";
    EXPECT_EQ(biggest_rise(f, 230, 40, 120), 70);
    EXPECT_EQ(biggest_fall(f, 230, 300, 334), 329);
    int edge = 0, rise = -1;
    for (int x = 80; x < 120; ++x)
        if (lum(f, 200, x + 1) - lum(f, 200, x) > rise)
            rise = lum(f, 200, x + 1) - lum(f, 200, x), edge = x + 1;
    EXPECT_EQ(edge, 100);
    // Outside the working square's columns only the water line and reflection rows differ.
    EXPECT_EQ(lum(f, 200, 30), lum(plain, 200, 30));

    // Reflection below the water line, faded out before row 522; nothing further down.
    EXPECT_GT(lum(f, 345, 230), lum(plain, 345, 230) + 30);
    EXPECT_GT(lum(f, 420, 230), lum(plain, 420, 230));
    for (int y = 522; y < 620; y += 7)
        for (int x = 0; x < 460; x += 23)
            ASSERT_EQ(f.at<cv::Vec3b>(y, x), plain.at<cv::Vec3b>(y, x)) << y << "," << x;
    for (int x : {0, 59, 400, 459}) EXPECT_EQ(lum(f, 400, x), lum(plain, 400, x)) << x;
}

TEST_F(EmblemTest, WaterLineGlintOnTwoRows) {
    Emblem none(square(64, Qt::transparent));
    const cv::Mat f = none.frame(1.0);
    // Without a knot the frame is the gradient darkened by the mist, plus the glint on rows 335-336.
    auto expect_plain = [&](int y, int x) {
        const double u = (y - 336) / 22.0;
        const double mist = 1 - 0.45 * std::exp(-u * u);
        const cv::Vec3f c = none.bg.at<cv::Vec3f>(y, x);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(f.at<cv::Vec3b>(y, x)[ch], c[ch] * mist * 255, 1.0) << y;
    };
    for (int y : {300, 334, 337, 400}) expect_plain(y, 230);
    for (int y : {335, 336}) {
        EXPECT_GE(f.at<cv::Vec3b>(y, 230)[2], f.at<cv::Vec3b>(334, 230)[2] + 10) << y;
        // The glint fades to the sides.
        EXPECT_GT(lum(f, y, 230), lum(f, y, 20));
    }
}

TEST_F(EmblemTest, FrameBobsAndLoops) {
    Emblem knot(square(260, Qt::black));
    // sin(pi/2) = 1: the square's top row is 32; at 3pi/2 it is 28.
    EXPECT_EQ(biggest_rise(knot.frame(M_PI / 2), 230, 40, 120), 72);
    EXPECT_EQ(biggest_rise(knot.frame(3 * M_PI / 2), 230, 40, 120), 68);

    const double t = 0.7;
    const cv::Mat a = knot.frame(t);
    const cv::Mat L0 = knot.L.clone();
    const cv::Mat b = knot.frame(t);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0) << "frame is pure";
    EXPECT_EQ(cv::norm(L0, knot.L, cv::NORM_INF), 0);
    EXPECT_LE(cv::norm(a, knot.frame(t + 2 * M_PI), cv::NORM_INF), 1) << "period 2 pi";
    EXPECT_GT(cv::norm(a, knot.frame(t + M_PI / 3), cv::NORM_INF), 5) << "the ripple moves";
}

TEST_F(EmblemTest, BadgesAtEverySize) {
    Emblem em;  // the embedded picture
    for (int side : {1, 20, 49, 56, 64, 92, 110}) {
        const QImage b = em.badge(side);
        ASSERT_EQ(b.size(), QSize(side, side)) << side;
        int opaque = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QColor c = b.pixelColor(x, y);
                ASSERT_EQ(c.red(), 205);
                ASSERT_EQ(c.green(), 214);
                ASSERT_EQ(c.blue(), 235);
                opaque += c.alpha() > 64;
            }
        if (side >= 20) {
            EXPECT_GT(opaque, 0) << side;
            EXPECT_EQ(b.pixelColor(0, 0).alpha(), 0) << side;  // transparent around the knot
        }
    }
    const QImage gold = em.badge(20, {255, 200, 0});
    EXPECT_EQ(gold.pixelColor(10, 10).red(), 255);
}

// On a theme's own surfaces the badge keeps the dark theme's contrast; the fixed colour stays for
// the window and tray icons.
TEST_F(EmblemTest, ThemedBadgeKeepsItsContrast) {
    Emblem em;
    for (const char* theme : {"night", "light", "ivory", "sakura"}) {
        theme_set_current(theme);
        palette_init();
        const QImage b = em.badge_themed(56);
        QColor line;
        for (int y = 0; y < 56 && !line.isValid(); ++y)
            for (int x = 0; x < 56; ++x)
                if (b.pixelColor(x, y).alpha() == 255) {
                    line = b.pixelColor(x, y);
                    break;
                }
        ASSERT_TRUE(line.isValid()) << theme;
        EXPECT_GE(std::abs(line.lightness() - QColor(PANEL).lightness()), 120) << theme;
    }
    theme_set_current("night");
    palette_init();
}

TEST_F(EmblemTest, EmbeddedPictureIsSquareWithLines) {
    Emblem em;
    EXPECT_EQ(em.line_img.rows, em.line_img.cols);
    EXPECT_GT(em.line_img.rows, 260);
    double lo, hi;
    cv::minMaxLoc(em.line_img, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    EXPECT_EQ(em.line_img.at<uchar>(0, 0), 0);
}

TEST_F(EmblemTest, SlotsFillOnceFromConcurrentRenderers) {
    Emblem em(square(120, Qt::black));
    EXPECT_EQ(em.slot(0), nullptr);
    EXPECT_EQ(em.slot(36), nullptr);
    em.fill(0);
    const cv::Mat* first = em.slot(0);
    ASSERT_NE(first, nullptr);
    em.render_async();
    em.render_async();
    std::thread third([&] { em.make_all(); });
    // The main thread reads while the renderers write.
    int seen = 0;
    ASSERT_TRUE(test::wait_until(
        [&] {
            for (int k = 0; k < Emblem::STEPS; ++k) seen += em.slot(k) != nullptr;
            return em.ready_count() == Emblem::STEPS;
        },
        60000));
    third.join();
    EXPECT_EQ(em.slot(0), first) << "a filled slot is never replaced";
    // Every frame whole and in its own place, whichever renderer drew it.
    for (int k = 0; k < Emblem::STEPS; ++k)
        EXPECT_EQ(cv::norm(*em.slot(k), em.frame(2 * M_PI * k / Emblem::STEPS), cv::NORM_INF), 0) << k;
}

TEST_F(EmblemTest, DestroyedWhileRendering) {
    auto em = std::make_unique<Emblem>(square(120, Qt::black));
    em->render_async();
    em.reset();  // joins the renderer after the frame in progress
    SUCCEED();
}

// Once no splash can come back the art goes, on a thread of its own: the renderer stops at its next
// frame, every slot reads empty, no thread is left, and badges are still drawn from the line mask.
TEST_F(EmblemTest, ReleasedArtKeepsBadges) {
    Emblem em(square(120, Qt::black));
    const QImage before = em.badge(110);
    const cv::Mat first = em.frame(0);
    em.fill(0);
    em.render_async();
    em.release_art();
    em.release_art();  // a second release changes nothing
    ASSERT_TRUE(test::wait_until([&] { return em.live_threads() == 0; }, 60000));
    EXPECT_TRUE(em.art_released());
    for (int k = 0; k < Emblem::STEPS; ++k) EXPECT_EQ(em.slot(k), nullptr) << k;
    em.fill(3);
    EXPECT_EQ(em.slot(3), nullptr) << "nothing is rendered after the release";
    em.render_async();
    EXPECT_EQ(em.live_threads(), 0);
    EXPECT_EQ(em.badge(110), before);
    EXPECT_TRUE(em.L.empty() && em.G.empty() && em.bg.empty());
    // A splash that comes anyway gets its art back, the same as before.
    em.revive();
    em.fill(0);
    em.fill(35);
    ASSERT_NE(em.slot(0), nullptr);
    ASSERT_NE(em.slot(35), nullptr);
    EXPECT_EQ(cv::norm(*em.slot(0), first, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(*em.slot(35), em.frame(2 * M_PI * 35 / Emblem::STEPS), cv::NORM_INF), 0);
}
