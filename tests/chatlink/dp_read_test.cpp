// The dynamic-programming line reader: costs, cuts, refinement, rare syllables and context fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "chatlink/group_product.h"
#include "kit_util.h"

using namespace dorzan;

namespace {

const ReaderPtr& reader13() {
    static const ReaderPtr r = make_reader(kit::gothic(), 13, 0.0);
    return r;
}

// A band holding the prefix at xs and the text after it, drawn with the reader's own templates.
cv::Mat band_of(Reader& r, const std::u32string& text, int xs = 10, int width = 420) {
    cv::Mat band = cv::Mat::zeros(r.H, width, CV_32F);
    r.tag.copyTo(band(cv::Rect(xs, 0, r.tag.cols, r.H)));
    const cv::Mat t = r.g->draw(text);
    const int x = xs + r.skip;
    const int w = std::min(t.cols, width - x);
    cv::Mat dst = band(cv::Rect(x, 0, w, r.H));
    cv::max(dst, t.colRange(0, w), dst);
    return band;
}

}  // namespace

TEST(Cost, LowestCostsAreTheFirstSixOfAStableRanking) {
    std::mt19937 rng(3);
    // Few distinct values, so ties sit at and around the sixth place; short rows and rows whose
    // lowest costs come last.
    for (int n : {0, 1, 5, 6, 7, 9, 64, 2401}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<float> row(static_cast<size_t>(n));
            for (float& v : row) v = float(rng() % 9);
            if (round == 3)
                for (int t = 0; t < n; ++t) row[size_t(t)] = float(n - t) / 4;
            std::vector<int> order(static_cast<size_t>(n));
            for (int t = 0; t < n; ++t) order[size_t(t)] = t;
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return row[size_t(a)] < row[size_t(b)]; });
            const CostTop got = lowest_costs(row.data(), n);
            ASSERT_EQ(got.n, std::min(n, TOPK)) << n;
            for (int k = 0; k < got.n; ++k) {
                EXPECT_EQ(got.i[size_t(k)], order[size_t(k)]) << n << " round " << round << " place " << k;
                EXPECT_EQ(got.c[size_t(k)], row[size_t(order[size_t(k)])]);
            }
        }
    }
}

TEST(Cost, GainIsClampedBetweenPointSixAndOnePointSix) {
    const cv::Mat t = (cv::Mat_<float>(1, 2) << 1, 0);
    const std::vector<float> e{1.f};
    struct Case {
        float a, b, want;
    };
    // x = (a, b): d = a; k = clamp(a, 0.6, 1.6); cost = |x|² - 2kd + k².
    for (Case c : {Case{1, 0, 0}, Case{2, 0, 4 - 6.4f + 2.56f}, Case{0.3f, 0, 0.09f - 0.36f + 0.36f},
                   Case{1.2f, 0.5f, 0.25f}}) {
        const cv::Mat x = (cv::Mat_<float>(1, 2) << c.a, c.b);
        EXPECT_NEAR(cost(x, t, e).at<float>(0, 0), c.want, 1e-5) << c.a << "," << c.b;
    }
    // A template without energy has no gain: the cost is the patch's own energy.
    const cv::Mat x = (cv::Mat_<float>(1, 2) << 0.5f, 0.5f);
    EXPECT_NEAR(cost(x, cv::Mat::zeros(1, 2, CV_32F), {0.f}).at<float>(0, 0), 0.5, 1e-6);
}

TEST(Cost, WindowSumsAreEachTemplatesOwnSumsInRowOrder) {
    // Templates of one width run side by side, others alone; half their pixels are zero. Each of
    // the four sums must be the plain sequential one, to the bit.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    const int H = 15;
    cv::Mat win(H + 2, 30, CV_32F);
    for (int y = 0; y < win.rows; ++y)
        for (int x = 0; x < win.cols; ++x) win.at<float>(y, x) = u(rng) < 0.3f ? 0.f : u(rng);
    for (const std::vector<int>& widths :
         {std::vector<int>{9}, {9, 9, 9, 9, 9, 9}, {5, 5, 12, 12, 12, 3}, {26, 26, 26}, {1, 2, 3, 4}}) {
        std::vector<cv::Mat> ts;
        for (int w : widths) {
            cv::Mat t(H + (w == 3 ? 1 : 0), w, CV_32F);
            for (int y = 0; y < t.rows; ++y)
                for (int x = 0; x < w; ++x) t.at<float>(y, x) = u(rng) < 0.5f ? 0.f : u(rng);
            ts.push_back(t);
        }
        std::vector<const cv::Mat*> ptrs;
        for (const cv::Mat& t : ts) ptrs.push_back(&t);
        std::vector<std::array<double, 4>> got(ts.size());
        window_sums(win, ptrs.data(), ptrs.size(), H, got.data());
        for (size_t i = 0; i < ts.size(); ++i) {
            std::array<double, 4> want{0, 0, 0, 0};
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < ts[i].cols; ++x) {
                    const double b = ts[i].at<float>(y, x);
                    want[0] += b * b;
                    for (int j = 1; j <= 3; ++j) want[size_t(j)] += double(win.at<float>(y, x + j)) * b;
                }
            for (size_t k = 0; k < 4; ++k) EXPECT_EQ(got[i][k], want[k]) << "template " << i << " sum " << k;
        }
    }
}

TEST(DpRead, RoundTripsHangulAsciiAndSpaces) {
    Reader& r = *reader13();
    for (const std::u32string text : {U"달빛기사 : 10시에 보스 잡으러 가요", U"Ranger : OK 감사합니다 ㅋㅋ",
                                      U"하늘 : lv85 힐러 있나요?"}) {
        const cv::Mat band = band_of(r, text);
        const DpResult got = dp_read(r, band, 10, 1.0);
        EXPECT_EQ(u32_to_q(got.text), u32_to_q(text));
        EXPECT_LT(got.score, 0.3);
        ASSERT_TRUE(got.has_segs);
        size_t glyphs = 0;
        for (char32_t c : text) glyphs += c != U' ';
        EXPECT_EQ(got.segs.size(), glyphs);
        EXPECT_EQ(got.segs.front().x0, 10 + r.skip);
        for (size_t i = 1; i < got.segs.size(); ++i) EXPECT_LE(got.segs[i - 1].x1, got.segs[i].x0);
    }
}

TEST(DpRead, NarrowGlyphsKeepTheirPlaceUnderABrighterCurve) {
    // A screen that blends in a gamma space lifts the faint edges: the stems of "ll" then look
    // like one wider glyph, and a step that left the second stem's columns unpriced read "Helo"
    // or "Heko".
    Reader& r = *reader13();
    for (const double gamma : {1.0, 1.8, 2.2}) {
        SCOPED_TRACE(gamma);
        const std::u32string text = U"Ranger : Hello OK Hello lv85 Pixel";
        cv::Mat band = band_of(r, text);
        cv::pow(band, 1.0 / gamma, band);
        EXPECT_EQ(u32_to_q(dp_read(r, band, 10, 1.0).text).toStdString(), u32_to_q(text).toStdString());
    }
}

TEST(DpRead, NoInkAndFarInkReadAsNothing) {
    Reader& r = *reader13();
    const cv::Mat empty = band_of(r, U"");
    DpResult got = dp_read(r, empty, 10, 1.0);
    EXPECT_EQ(got.text, U"");
    EXPECT_EQ(got.score, 1e9);
    EXPECT_FALSE(got.has_segs);
    // Ink past three space widths of blank columns is not part of the line.
    const int spw = r.g->adv(U' ');
    std::u32string far = U"가";
    const int gap_glyphs = (3 * spw + 2) / spw + 1;
    far += std::u32string(size_t(gap_glyphs), U' ') + U"나";
    got = dp_read(r, band_of(r, far), 10, 1.0);
    EXPECT_EQ(got.text, U"가");
    // Beyond the band's right edge there is nothing to read.
    got = dp_read(r, empty, empty.cols, 1.0);
    EXPECT_EQ(got.score, 1e9);
}

TEST(DpRead, FadedLinesAreReadAtFullStrength) {
    Reader& r = *reader13();
    const cv::Mat band = band_of(r, U"토끼 : 안녕하세요");
    const DpResult full = dp_read(r, band, 10, 1.0);
    const DpResult half = dp_read(r, band * 0.5, 10, 0.5);
    EXPECT_EQ(half.text, full.text);
    EXPECT_NEAR(half.score, full.score, 1e-5);
    // Levels under 0.2 count as 0.2: a tenth-strength band is multiplied by 5.
    const DpResult tenth = dp_read(r, band * 0.1, 10, 0.1);
    const DpResult same = dp_read(r, band * 0.5, 10, 1.0);
    EXPECT_EQ(tenth.text, same.text);
    EXPECT_NEAR(tenth.score, same.score, 1e-5);
}

TEST(DpRead, AGivenUpCutOnlyEverStandsForAScoreAboveItsBound) {
    Reader& r = *reader13();
    // Long enough for several blocks of priced columns, with spaces and narrow and wide glyphs.
    const std::u32string text = U"달빛기사 : 10시에 보스 잡으러 가요 ok? 감사합니다 ㅋㅋ 내일 또 봐요 Ranger";
    const cv::Mat band = band_of(r, text, 10, 900);
    for (bool full : {true, false}) {
        const DpCut free = dp_cut(r, band, 10, 1.0, full);
        ASSERT_FALSE(free.gave_up);
        ASSERT_TRUE(free.ink);
        const double s = free.score;
        // At or above the score the cut never gives up and comes out the same.
        for (double bound : {s, std::nextafter(s, 1.0), s + 0.01, 1.0}) {
            const DpCut got = dp_cut(r, band, 10, 1.0, full, bound);
            EXPECT_FALSE(got.gave_up) << bound;
            EXPECT_EQ(got.score, s) << bound;
            ASSERT_EQ(got.cuts.size(), free.cuts.size());
            for (size_t i = 0; i < got.cuts.size(); ++i) {
                EXPECT_EQ(got.cuts[i].p, free.cuts[i].p);
                EXPECT_EQ(got.cuts[i].q, free.cuts[i].q);
                EXPECT_EQ(got.cuts[i].label, free.cuts[i].label);
            }
        }
        // Below it, the cut either gives up (and can never be kept) or finishes with its score.
        for (double bound : {std::nextafter(s, 0.0), s * 0.5, 0.0}) {
            const DpCut got = dp_cut(r, band, 10, 1.0, full, bound);
            if (got.gave_up)
                EXPECT_EQ(got.score, std::numeric_limits<double>::infinity());
            else
                EXPECT_EQ(got.score, s);
        }
        // A bound no reading can meet stops the cut within its first blocks.
        EXPECT_TRUE(dp_cut(r, band, 10, 1.0, full, 0.0).gave_up);
        EXPECT_EQ(dp_finish(r, dp_cut(r, band, 10, 1.0, full, 0.0)).text, U"");
    }
}

TEST(DpRead, ScoreOnlyTouchesNothing) {
    GuildChatEye eye(std::map<QString, QString>{{FONT_GOTHIC, kit::gothic()}});
    Reader& r = *reader13();
    eye.last_segs = {{U'x', 1, 2}};
    const auto [text, score] = eye.dp_read(r, band_of(r, U"소금빵 : 먼저 갈게요"), 10, 1.0, false);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_LT(score, 0.2);
    EXPECT_EQ(eye.last_segs, (std::vector<GlyphSpan>{{U'x', 1, 2}}));
    const auto full = eye.dp_read(r, band_of(r, U"소금빵 : 먼저 갈게요"), 10, 1.0);
    EXPECT_EQ(full.first, QStringLiteral("소금빵 : 먼저 갈게요"));
    EXPECT_EQ(eye.last_segs.size(), 9u);
}

TEST(DpRead, RareSyllablesComeFromTheFullGroups) {
    const ReaderPtr r = make_reader(kit::gothic(), 13, 0.0);
    EXPECT_FALSE(r->has_full());
    const DpResult got = dp_read(*r, band_of(*r, U"햏 뷁 가"), 10, 1.0);
    EXPECT_EQ(u32_to_q(got.text), QStringLiteral("햏 뷁 가"));
    EXPECT_TRUE(r->has_full());
}

TEST(DpRead, ASlimmedReaderReadsAsBeforeAndHoldsNoTemplateOrRareSet) {
    // A rendering of its own, so no other Reader of this process shares its templates.
    const ReaderPtr r = make_reader(kit::gothic(), 15, 0.25, "light");
    const cv::Mat band = band_of(*r, U"햏 뷁 가방 : 먼저 갈게요!");
    const DpResult full = dp_read(*r, band, 10, 1.0);
    const DpResult quick = dp_read(*r, band, 10, 1.0, false);
    ASSERT_TRUE(r->has_full());
    const std::weak_ptr<const std::vector<WidthGroup>> rare = r->g->rare_groups();
    const cv::Mat ga = r->g->img(U'가'), ga_copy = ga.clone();

    r->slim();
    EXPECT_TRUE(rare.expired());
    EXPECT_EQ(ga.u->refcount, 1);  // this header is the template's last holder
    const DpResult quick2 = dp_read(*r, band, 10, 1.0, false);
    EXPECT_EQ(quick2.score, quick.score);
    EXPECT_FALSE(r->has_full());
    const DpResult full2 = dp_read(*r, band, 10, 1.0);
    EXPECT_EQ(u32_to_q(full2.text), u32_to_q(full.text));
    EXPECT_EQ(u32_to_q(full2.text), QStringLiteral("햏 뷁 가방 : 먼저 갈게요!"));
    EXPECT_EQ(full2.score, full.score);
    EXPECT_EQ(full2.segs, full.segs);
    EXPECT_EQ(cv::norm(r->g->img(U'가'), ga_copy, cv::NORM_INF), 0.0);
}

TEST(DpRead, ALearnedImageWinsOnlyWhenItFitsBetterByMoreThanItsPenalty) {
    // The band holds 가 with a blot of extra ink; 다 has learned exactly that picture.
    const ReaderPtr plain = reader13();
    for (auto [blot, want] : {std::pair{1.0f, U'다'}, std::pair{0.3f, U'가'}}) {
        cv::Mat im = plain->g->img(U'가').clone();
        im(cv::Rect(0, 0, 3, 2)).setTo(blot);
        BankImages bank{{U'다', im}};
        const ReaderPtr r = make_reader(kit::gothic(), 13, 0.0, "none", &bank);
        cv::Mat band = band_of(*r, U"");
        im.copyTo(band(cv::Rect(10 + r->skip, 0, im.cols, r->H)));
        EXPECT_EQ(u32_to_q(dp_read(*r, band, 10, 1.0).text), u32_to_q(std::u32string(1, want))) << blot;
    }
}

TEST(Refine, TriesTheGlyphOneColumnLeftOfItsCutAndOneRight) {
    Reader& r = *reader13();
    const int s = 30;
    for (const char32_t c : std::u32string(U"이아기가l!")) {
        for (int at : {-1, 0, 1}) {
            cv::Mat ext = cv::Mat::zeros(r.H, 120, CV_32F);
            const cv::Mat& t = r.g->img(c);
            t.copyTo(ext(cv::Rect(s + at + 1, 0, t.cols, r.H)));
            EXPECT_EQ(refine(r, ext, s + 1, U"이아기가l!|1"), c)
                << u32_to_q(std::u32string(1, c)).toStdString() << " at " << at;
        }
    }
}

TEST(FixContext, MendsLatinConfusionsFromTheirContext) {
    const std::vector<std::pair<std::u32string, std::u32string>> cases = {
        {U"ls", U"Is"},         {U"lt", U"It"},           {U"lll", U"III"},         {U"1O5", U"105"},
        {U"O5", U"05"},         {U"1OO", U"1OO"},         {U"DOG", U"DOG"},         {U"O", U"O"},
        {U"hello", U"hello"},   {U"AlL", U"AIL"},         {U"ㅣove", U"love"},      {U"Aㅣ가", U"AI가"},
        {U"가ㅣ나", U"가ㅣ나"}, {U"lts 1D2", U"Its 102"}, {U"lv85 ls", U"lv85 Is"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(u32_to_q(fix_context(in)), u32_to_q(want)) << u32_to_q(in).toStdString();
}
