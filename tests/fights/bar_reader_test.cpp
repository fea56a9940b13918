// The bar reader on hand-made frames: colour codes at their edges, bar shapes, names, health.
#include "fights/bar_reader.h"

#include <gtest/gtest.h>

#include <QImage>

#include "bar_scene.h"
#include "ui/medal_colors.h"

using namespace dorzan;
using fightkit::fill;

namespace {
cv::Mat blank(int w, int h) {
    return cv::Mat(h, w, CV_8UC3, cv::Scalar(15, 15, 15));
}
const cv::Vec3b PURPLE = fightkit::LAYER[0];
}  // namespace

TEST(BarColours, ExactIntegerTests) {
    struct Case {
        int r, g, b, code;
    };
    const Case cases[] = {
        {150, 58, 212, 1},
        {40, 90, 220, 2},
        {30, 200, 40, 3},
        {230, 200, 40, 4},
        {200, 5, 5, 5},
        {90, 90, 90, 6},
        {15, 15, 15, 0},
        {10, 100, 115, 0},  // 115 > 1.15 × 100 is false: a double
                            // says otherwise
        {10, 100, 116, 2},
        {60, 100, 135, 2},   // 135 > 1.35 × 100 fails: blue, not purple
        {105, 100, 150, 0},  // R > 1.05 G fails at equality
        {106, 100, 150, 1},
        {160, 60, 70, 0},   // B 70 is not above 70
        {130, 90, 235, 2},  // B 235 is not below 235
        {29, 29, 29, 0},
        {30, 30, 30, 6},
        {160, 150, 150, 6},
        {161, 150, 150, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colour_code(c.r, c.g, c.b), c.code) << c.r << "," << c.g << "," << c.b;
}

TEST(BarFinding, ShapesCentresAndRuns) {
    struct Case {
        const char* name;
        int W, left, w, h, gap_at, gap;  // gap: non-purple columns cut into the bar
        int found_left;                  // -1: no bar
    };
    const Case cases[] = {
        {"7 rows high", 400, 150, 100, 7, 0, 0, -1},      {"8 rows high", 400, 150, 100, 8, 0, 0, 150},
        {"79 wide at 8", 401, 161, 79, 8, 0, 0, -1},      {"80 wide at 8", 400, 160, 80, 8, 0, 0, 160},
        {"136 wide at 8", 400, 132, 136, 8, 0, 0, 132},   {"137 wide at 8", 401, 132, 137, 8, 0, 0, -1},
        {"middle 6 px off", 401, 167, 80, 8, 0, 0, 167},  {"middle 7 px off", 401, 168, 80, 8, 0, 0, -1},
        {"run gap of 3", 1000, 440, 120, 10, 60, 2, 440}, {"run gap of 4", 1000, 440, 120, 10, 60, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat f = blank(c.W, 40);
        fill(f, c.left, 12, c.w, c.h, PURPLE);
        if (c.gap) fill(f, c.left + c.gap_at, 12, c.gap, c.h, {15, 15, 15});
        const auto bars = find_bars(f);
        if (c.found_left < 0) {
            EXPECT_TRUE(bars.empty());
            continue;
        }
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].left, c.found_left);
        EXPECT_EQ(bars[0].right, c.left + c.w - 1);
        EXPECT_EQ(bars[0].top, 12);
        EXPECT_EQ(bars[0].h, c.h);
    }
    EXPECT_TRUE(find_bars(blank(300, 30)).empty());
}

TEST(BarFinding, TrimmedEndsAndPartlyFilledBar) {
    // A ragged right end (a lighter column of purple above a third of the rows) is trimmed off.
    cv::Mat f = blank(600, 40);
    fill(f, 200, 10, 200, 16, PURPLE);
    fill(f, 400, 10, 1, 5, PURPLE);
    auto bars = find_bars(f);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].right, 399);
    EXPECT_EQ(bars[0].w, 200);

    // Purple fills the left part, blue the rest, with a purple rim at the right end: the run
    // reflected about the middle finds the whole bar.
    cv::Mat g = blank(600, 40);
    fill(g, 150, 10, 300, 24, fightkit::LAYER[1]);
    fill(g, 150, 10, 200, 24, PURPLE);
    fill(g, 446, 10, 4, 24, PURPLE);
    bars = find_bars(g);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].left, 150);
    EXPECT_EQ(bars[0].right, 449);
}

TEST(BarFinding, MergingByTop) {
    const BarBox a{10, 109, 20, 29, 100, 10}, wide{5, 124, 23, 32, 120, 10}, far{5, 124, 24, 33, 120, 10};
    EXPECT_EQ(merge_bars({a, wide}), std::vector<BarBox>({wide}));   // tops 3 apart: the wider
    EXPECT_EQ(merge_bars({wide, a}), std::vector<BarBox>({wide}));   // a narrower later one stays out
    EXPECT_EQ(merge_bars({far, a}), std::vector<BarBox>({a, far}));  // 4 apart: two, upper first
    const BarBox same{12, 111, 20, 29, 100, 10};
    EXPECT_EQ(merge_bars({a, same}), std::vector<BarBox>({a}));  // equal widths: the first
}

TEST(HealthRow, Cases) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, cv::Vec3b>> runs;  // widths and colours from the left
        int w;
        std::optional<double> hp;
        const char* band;
    };
    const cv::Vec3b P = fightkit::LAYER[0], B = fightkit::LAYER[1], G = fightkit::LAYER[5], N{15, 15, 15};
    const cv::Vec3b Y = fightkit::LAYER[3];
    const std::vector<Case> cases = {
        {"blue to column 299 of 600", {{300, B}, {300, G}}, 600, 70.0, "파랑"},
        {"a full purple bar", {{600, P}}, 600, 100.0, "보라"},
        {"two purple and two blue in the head",
         {{2, P}, {2, B}, {2, G}, {94, P}, {100, G}},
         200,
         90.0,
         "보라"},
        {"four misses are crossed", {{50, Y}, {4, N}, {46, Y}, {100, G}}, 200, 30.0, "노랑"},
        {"five misses end the scan", {{50, Y}, {5, N}, {45, Y}, {100, G}}, 200, 25.0, "노랑"},
        {"79 % coded", {{79, B}, {21, N}}, 100, std::nullopt, nullptr},
        {"80 % coded", {{80, B}, {20, N}}, 100, 76.0, "파랑"},
        {"a grey bar", {{100, G}}, 100, 0.0, "빈칸"},
        {"grey head, 80 % grey", {{80, G}, {20, N}}, 100, std::nullopt, nullptr},
        {"grey head, 81 % grey", {{81, G}, {19, N}}, 100, 0.0, "빈칸"},
        {"rounded on two decimals", {{1, B}, {2, B}, {297, G}}, 700, 60.09, "파랑"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int total = 0;
        for (auto& r : c.runs) total += r.first;
        cv::Mat bar(6, total, CV_8UC3, cv::Scalar(15, 15, 15));
        int x = 0;
        for (auto& [n, col] : c.runs) fill(bar, x, 0, n, 6, col), x += n;
        const HpRead r = hp_of(bar, c.w);
        EXPECT_EQ(r.hp, c.hp);
        EXPECT_EQ(r.band, c.band ? std::optional<QString>(QString::fromUtf8(c.band)) : std::nullopt);
    }
    // Fewer than three rows: the last row is read.
    cv::Mat two(2, 100, CV_8UC3, cv::Scalar(15, 15, 15));
    fill(two, 0, 1, 100, 1, fightkit::LAYER[2]);
    EXPECT_EQ(hp_of(two, 100).hp, 60.0);
    EXPECT_DOUBLE_EQ(round2(0.125), 0.12);  // halves to even on the double
    EXPECT_DOUBLE_EQ(round2(0.375), 0.38);
}

TEST(DarkBox, FloorAndPlace) {
    EXPECT_EQ(dark_box({0, 0, 1920, 1080}), (GameRect{768, 432, 384, 216}));
    EXPECT_EQ(dark_box({10, 20, 60, 40}), (GameRect{34, 36, 20, 20}));  // never below 20 × 20
    EXPECT_EQ(mean_brightness(cv::Mat()), 255.0);
}

TEST(NameTemplates, BuiltInBlobAndDamage) {
    const auto names = load_names();
    ASSERT_EQ(names.size(), 40u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].boss, QString::fromUtf8(FIGHT_BOSSES[i / 10]));
        EXPECT_EQ(names[i].font, QString::fromUtf8(i % 10 < 5 ? "케르옛체" : "나눔고딕"));
        EXPECT_NEAR(cv::mean(names[i].img)[0], 0.0, 1e-9);
        EXPECT_GT(names[i].norm, 0.0);
    }
    EXPECT_NEAR(names[0].ratio, 0.179, 0.001);
    EXPECT_NEAR(names[39].ratio, 0.0615, 0.0006);
    EXPECT_THROW(load_names(QByteArray("not base64 at all!")), std::runtime_error);
    EXPECT_THROW(load_names(zlib_deflate("[1, 2]").toBase64()), std::runtime_error);
    EXPECT_THROW(load_names(QByteArray("eJwrzs9NVSjJzE0FAA==")), std::runtime_error);
}

TEST(NameReading, TemplatesRatiosAndTies) {
    const auto names = load_names();
    // Each boss's bar, its name laid in from a template: the right boss, well above 0.38.
    for (size_t i = 0; i < names.size(); i += 5) {
        fightkit::Scene s;
        s.name = &names[i];
        s.bar_w = 700;
        s.bar_h = 48;
        const cv::Mat f = fightkit::draw(s);
        const int x = (s.width - s.bar_w) / 2;
        const NameRead r =
            name_of(f, {x, x + s.bar_w - 1, s.bar_top, s.bar_top + s.bar_h - 1, s.bar_w, s.bar_h}, names);
        ASSERT_TRUE(r.boss) << i;
        EXPECT_EQ(*r.boss, names[i].boss) << i << " score " << r.score;
        EXPECT_GE(r.score, FIGHT_NAME_SIM);
    }
    // A picture of its own: a ratio 6.1 % off every template gives nothing and 0.0, 5.9 % is taken.
    cv::Mat f = blank(400, 40);
    fill(f, 0, 0, 400, 40, PURPLE);
    fill(f, 30, 12, 40, 16, {250, 250, 250});
    fill(f, 50, 12, 20, 8, PURPLE);  // an L, so the picture is not flat
    const BarBox box{0, 399, 0, 39, 400, 40};
    const auto pic = name_picture(f, box);
    ASSERT_TRUE(pic);
    EXPECT_DOUBLE_EQ(pic->ratio, 0.1);
    const NameTemplate self = make_template("A", "F", 0.1 / 1.061, pic->grey);
    EXPECT_FALSE(name_of(f, box, {self}).boss);
    EXPECT_EQ(name_of(f, box, {self}).score, 0.0);
    const NameTemplate near = make_template("B", "F", 0.1 / 1.059, pic->grey);
    EXPECT_EQ(name_of(f, box, {near}).boss, QString("B"));
    // Equal scores: the earlier template wins.
    const NameTemplate twin = make_template("C", "G", 0.1 / 1.059, pic->grey);
    const NameRead tie = name_of(f, box, {near, twin});
    EXPECT_EQ(tie.boss, QString("B"));
    EXPECT_EQ(tie.font, QString("F"));
    // The second look takes a picture narrower than a template by up to a third of its height
    // (small letters lose their faint edges), never a wider one: 4.8 px short of 16 rows is taken,
    // 6 px is not, and 12 % wider is not.
    for (const auto& [ratio, takes] :
         std::vector<std::pair<double, bool>>{{0.112, true}, {0.115, false}, {0.1 / 1.12, false}}) {
        const NameRead r = name_of(f, box, {make_template("D", "F", ratio, pic->grey)});
        EXPECT_EQ(r.boss.has_value(), takes) << ratio;
    }
    // No text: nothing, score 0.
    EXPECT_EQ(name_of(blank(100, 20), {0, 99, 0, 19, 100, 20}, {near}).score, 0.0);
}

// DORZAN_SHOT_DIR=dir: the test scenes at three sizes, for looking at them.
TEST(BarKit, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    const auto names = load_names();
    const int sizes[][2] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    const double hps[] = {100.0, 63.2, 7.5};
    for (int i = 0; i < 3; ++i) {
        fightkit::Scene s;
        s.width = sizes[i][0];
        s.height = sizes[i][1];
        s.bar_w = s.width * 600 / 1920;
        s.bar_h = std::max(10, s.height * 40 / 1080);
        s.bar_top = s.height * 560 / 720;
        s.name = &names[static_cast<size_t>(i) * 10 + 5];
        s.hp = hps[i];
        const cv::Mat f = fightkit::draw(s);
        QImage img(f.data, f.cols, f.rows, static_cast<qsizetype>(f.step), QImage::Format_RGB888);
        EXPECT_TRUE(img.save(QString("%1/bar_kit_%2.png").arg(dir).arg(s.height)));
    }
}

TEST(HealthRow, ThroughASeeThroughPanel) {
    // A tooltip's panel over the front's end, mixed into every row of the bar: the layers show
    // through it darkened alike, so the end reads; an opaque panel leaves no reading, never a low one.
    struct Case {
        const char* name;
        double hp, alpha;
        double from, to;  // the panel's columns as shares of the bar
        bool reads;
    };
    const Case cases[] = {
        {"purple under a faint panel", 91.3, 0.85, 0.45, 0.8, true},
        {"blue, showing through the panel, the green not", 72.6, 0.7, 0.5, 0.8, true},
        {"green into yellow", 47.2, 0.85, 0.2, 0.55, true},
        {"yellow into red", 33.0, 0.7, 0.55, 0.9, true},
        {"red into the empty grey", 9.4, 0.85, 0.3, 0.7, true},
        {"the last 5 %", 3.1, 0.85, 0.05, 0.45, true},
        {"opaque", 72.0, 1.0, 0.3, 0.7, false},
        {"opaque over the head and the end", 62.0, 1.0, 0.0, 0.5, false},
    };
    const cv::Vec3b panel{26, 28, 36}, ink{236, 236, 236};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 600, h = 44;
        cv::Mat bar(h, w, CV_8UC3);
        fightkit::paint_bar(bar, 0, 0, w, h, c.hp);
        const int x0 = static_cast<int>(c.from * w), x1 = static_cast<int>(c.to * w);
        for (int y = 0; y < h; ++y) {
            const double v = (y + 0.5) / h * 2.0 - 1.0, shade = 0.8 + 0.2 * (1.0 - v * v);
            for (int x = 0; x < w; ++x) {
                cv::Vec3b& p = bar.at<cv::Vec3b>(y, x);
                for (int k = 0; k < 3; ++k) {
                    const double layer = p[k] * shade;
                    const double a = x >= x0 && x < x1 ? c.alpha : 0.0;
                    p[k] = cv::saturate_cast<uchar>(a * panel[k] + (1 - a) * layer);
                }
                // The panel's text: a few bright strokes.
                if (x > x0 + 6 && x < x1 - 6 && (x - x0) % 9 < 2 && y > 8 && y < 20) p = ink;
            }
        }
        const HpRead r = hp_of(bar, w);
        if (c.reads) {
            ASSERT_TRUE(r.hp) << "covered " << r.covered;
            EXPECT_NEAR(*r.hp, c.hp, 0.2);
            EXPECT_LE(*r.hp, c.hp + 0.2);
        } else {
            EXPECT_FALSE(r.hp) << *r.hp;  // a dark panel over the head is no empty bar either
        }
    }
}
