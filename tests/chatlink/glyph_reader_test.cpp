// Glyph renderer, reading set, colour map, line finder, matcher and prefix location.
#include <ft2build.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include FT_FREETYPE_H
#include <opencv2/imgproc.hpp>
#include <random>

#include "chatlink/glyf_records.h"
#include "chatlink/ks_syllables.h"
#include "kit_util.h"

using namespace dorzan;

namespace {

const ReaderPtr& reader13() {
    static const ReaderPtr r = make_reader(kit::gothic(), 13, 0.0);
    return r;
}

cv::Mat frame_of(int rows, int cols, cv::Scalar fill = {20, 20, 30}) {
    return cv::Mat(rows, cols, CV_32FC3, fill);
}

void paint(cv::Mat& f, int y0, int y1, int x0, int x1, cv::Scalar c = {66, 184, 66}) {
    f(cv::Range(y0, y1 + 1), cv::Range(x0, x1 + 1)).setTo(c);
}

cv::Mat random_map(int rows, int cols, unsigned seed, double zeros = 0.3) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    cv::Mat m(rows, cols, CV_32F);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) m.at<float>(y, x) = u(rng) < zeros ? 0.f : u(rng);
    return m;
}

// match() written as the plain loops: float Σ w·t in row order skipping zero template pixels,
// double Σ w² per row, first strict improvement wins.
std::optional<MatchAt> plain_match(const cv::Mat& r, const cv::Mat& t, bool normed) {
    if (r.rows < t.rows || r.cols < t.cols) return std::nullopt;
    double tt = 0;
    for (int y = 0; y < t.rows; ++y)
        for (int x = 0; x < t.cols; ++x) tt += double(t.at<float>(y, x)) * t.at<float>(y, x);
    std::optional<MatchAt> best;
    for (int oy = 0; oy + t.rows <= r.rows; ++oy)
        for (int ox = 0; ox + t.cols <= r.cols; ++ox) {
            float d = 0;
            double ww = 0;
            for (int y = 0; y < t.rows; ++y) {
                double row = 0;
                for (int x = 0; x < t.cols; ++x) {
                    const float w = r.at<float>(oy + y, ox + x), tv = t.at<float>(y, x);
                    if (tv != 0.f) d += tv * w;
                    row += double(w) * w;
                }
                ww += row;
            }
            const double score =
                normed ? d / (std::sqrt(ww * tt) + 1e-6) : std::max(0.0, ww - 2 * double(d) + tt);
            if (!best || (normed ? score > best->score : score < best->score)) best = MatchAt{ox, oy, score};
        }
    return best;
}

}  // namespace

TEST(Alphabet, HoldsAsciiKsSyllablesJamoAndTheRareRest) {
    EXPECT_EQ(ascii_alphabet().size(), 94u);
    EXPECT_EQ(ascii_alphabet().front(), U'!');
    EXPECT_EQ(ascii_alphabet().back(), U'~');
    const auto& ks = ks_syllables();
    ASSERT_EQ(ks.size(), 2350u);
    EXPECT_EQ(ks.front(), U'가');
    EXPECT_EQ(ks.back(), U'힝');
    EXPECT_TRUE(std::is_sorted(ks.begin(), ks.end()));
    EXPECT_NE(ks.find(U'똥'), std::u32string::npos);
    EXPECT_EQ(hcom_alphabet().size(), 2401u);
    EXPECT_EQ(hcom_alphabet()[2350], U'ㄱ');
    EXPECT_EQ(hcom_alphabet().back(), U'ㅣ');
    const auto& rare = rare_syllables();
    EXPECT_EQ(rare.size(), 8822u);
    for (char32_t c : {U'똠', U'햏'}) {
        EXPECT_EQ(ks.find(c), std::u32string::npos);
        EXPECT_NE(rare.find(c), std::u32string::npos);
    }
}

TEST(GlyphRenderer, HeightAndBaselineRoundHalvesToEven) {
    struct Case {
        int size, H, base;
    };
    for (Case c :
         {Case{13, 17, 12}, Case{16, 21, 15}, Case{20, 26, 19}, Case{25, 32, 24}, Case{30, 39, 28}}) {
        G g(kit::gothic(), c.size, 0.0, "none");
        EXPECT_EQ(g.H, c.H) << c.size;
        EXPECT_EQ(g.base, c.base) << c.size;
    }
    EXPECT_THROW(G("/nonexistent/font.ttf", 13, 0.0, "none"), std::runtime_error);
}

TEST(GlyphRenderer, ShiftsAreTruncated26Dot6AndPositiveSyRaises) {
    G& g = *reader13()->g;
    const cv::Mat a = g.img(U'가').clone();
    EXPECT_EQ(a.rows, g.H);
    EXPECT_EQ(a.cols, g.adv(U'가'));
    // 0.01 px is 0.64 units of 1/64 and truncates to no shift at all.
    EXPECT_EQ(cv::norm(g.img(U'가', 0.01, 0.01), a, cv::NORM_INF), 0.0);
    // A whole-pixel shift upward moves the template up one row.
    const cv::Mat up = g.img(U'가', 0.0, 1.0);
    EXPECT_LT(cv::norm(up.rowRange(0, g.H - 1), a.rowRange(1, g.H), cv::NORM_INF), 1e-6);
    // draw: the advances plus two columns, overlaps keep the larger value.
    const cv::Mat d = g.draw(U"가나");
    EXPECT_EQ(d.cols, g.adv(U'가') + g.adv(U'나') + 2);
    EXPECT_EQ(cv::norm(d.colRange(0, a.cols), a, cv::NORM_INF), 0.0);
}

TEST(GlyphRenderer, BatchedShiftsAndDirectGroupsEqualSingleRenders) {
    // Size 11 is used by no other test, so no other renderer shares these renders. Every ASCII
    // sign, a spread of syllables and jamo, a rare syllable, a space and a glyph the font lacks;
    // unscaled and stretched by a display (a path of its own in each).
    std::u32string chars = U"똠 \uE000" + ascii_alphabet();
    for (size_t i = 0; i < hcom_alphabet().size(); i += 37) chars.push_back(hcom_alphabet()[i]);
    std::vector<std::pair<double, double>> shifts;
    for (double sx : {0.0, 0.25, 0.5, 0.75})
        for (double sy : {-0.25, 0.0, 0.25, 0.5}) shifts.emplace_back(sx, sy + 0.25);
    for (float scale : {1.f, 1.25f})
        for (const char* hint : {"none", "light", "normal", "mono"}) {
            SCOPED_TRACE(std::string(hint) + " scale " + std::to_string(scale));
            RenderFit fit;
            fit.scale = scale;
            std::vector<cv::Mat> batched;
            std::vector<WidthGroup> direct;
            // Each on a fresh renderer, so the advances also come from their own first loads.
            direct = G(kit::gothic(), 11, 0.25, hint, fit).groups_direct(chars);
            {
                G g(kit::gothic(), 11, 0.25, hint, fit);
                for (char32_t c : chars)
                    for (const cv::Mat* t : g.imgs(c, shifts)) batched.push_back(t->clone());
            }
            G g(kit::gothic(), 11, 0.25, hint, fit);
            size_t k = 0;
            for (char32_t c : chars)
                for (auto [sx, sy] : shifts) {
                    const cv::Mat& one = g.img(c, sx, sy);
                    ASSERT_EQ(one.size(), batched[k].size());
                    EXPECT_EQ(cv::norm(one, batched[k++], cv::NORM_INF), 0.0) << uint32_t(c) << " " << sx;
                }
            // Each row is its character's template: the direct groups' at phase 0, and a scaled
            // renderer's groups hold each character at the four quarter-pixel phases, one group
            // per stretched advance and phase, each template as wide as its phase's window: its
            // first columns are the template with the pen that far left of the window's start.
            const bool sc = scale != 1.f;
            for (const auto& [groups, per] : {std::pair{g.groups(chars), sc ? 4 : 1}, std::pair{direct, 1}}) {
                size_t rows = 0;
                for (const WidthGroup& grp : groups) {
                    ASSERT_EQ(grp.mat.rows, int(grp.chars.size()));
                    const bool quarter = per == 4;
                    if (quarter) {
                        ASSERT_GE(grp.phase, 0);
                        ASSERT_LT(grp.phase, 4);
                        EXPECT_EQ(grp.w, (grp.phase + grp.step) / 4);
                    } else {
                        EXPECT_EQ(grp.step, 0);
                    }
                    for (int i = 0; i < grp.mat.rows; ++i) {
                        const char32_t c = grp.chars[size_t(i)];
                        ASSERT_EQ(grp.chars.find(c), size_t(i));
                        const double sx = quarter ? (grp.phase - QUARTER_BIAS) / 4.0 : 0.0;
                        const cv::Mat& t = g.img(c, sx);
                        if (quarter) {
                            EXPECT_EQ(grp.step, g.step4(c)) << uint32_t(c);
                            ASSERT_GE(grp.w, t.cols);
                        } else {
                            ASSERT_EQ(grp.w, t.cols);
                        }
                        const cv::Mat row = grp.mat.row(i).reshape(1, g.H);
                        EXPECT_EQ(cv::norm(row.colRange(0, t.cols), t, cv::NORM_INF), 0.0)
                            << uint32_t(c) << " phase " << grp.phase;
                        EXPECT_FLOAT_EQ(grp.energy[size_t(i)], float(row.dot(row)));
                    }
                    rows += grp.chars.size();
                }
                size_t want = chars.size() * size_t(per);
                if (per == 4)  // a glyph without an advance has no window
                    for (char32_t c : chars) want -= g.step4(c) > 0 ? 0 : 4;
                EXPECT_EQ(rows, want);
            }
        }
}

// A 125 % display: the game draws at 13 px on its own pixel grid and the whole frame is resized
// bilinearly. The scaled renderer's template at each quarter-pixel phase is that picture, its
// advance the whole part of the game's advance stretched.
TEST(GlyphRenderer, ScaledTemplatesAreTheGameGlyphsResizedAsTheDisplayDoes) {
    RenderFit fit;
    fit.scale = 1.25f;
    G big(kit::gothic(), 16, 0.0, "none", fit), small(kit::gothic(), 13, 0.0, "none");
    // 13 / 16 px: baselines 12 and 15, so the game's baseline lands on the template's.
    ASSERT_EQ(small.base * 5, big.base * 4);
    for (char32_t c : std::u32string(U"가해음늘빛노0l:")) {
        const cv::Mat& t = small.img(c);
        EXPECT_EQ(big.adv(c), small.adv(c) * 5 / 4) << uint32_t(c);
        for (int at = 0; at < 4; ++at) {
            // The game's pen at column 8 + at: on the screen at 10 + 1.25 · at, phase at / 4.
            cv::Mat game = cv::Mat::zeros(32, 32, CV_32F), screen;
            t.copyTo(game(cv::Rect(8 + at, 8, t.cols, t.rows)));
            cv::resize(game, screen, cv::Size(40, 40), 0, 0, cv::INTER_LINEAR);
            const int x0 = 10 + (5 * at) / 4;
            const cv::Mat& got = big.img(c, 0.25 * ((5 * at) % 4));
            const cv::Mat want = screen(cv::Rect(x0, 10, got.cols, got.rows));
            EXPECT_LT(cv::norm(got, want, cv::NORM_INF), 1e-4) << uint32_t(c) << " at " << at;
        }
    }
}

// The rare group row of c in r, back in its H × w picture (the groups keep inked pixels only).
static cv::Mat rare_picture(Reader& r, char32_t c) {
    for (const WidthGroup& grp : r.full()) {
        const int i = grp.index_of(c);
        if (i < 0) continue;
        cv::Mat t = cv::Mat::zeros(r.H, grp.w, CV_32F);
        const float* row = grp.mat.ptr<float>(i);
        for (size_t k = 0; k < grp.ink.size(); ++k) t.ptr<float>()[grp.ink[k]] = row[k];
        if (grp.ink.empty()) grp.mat.row(i).reshape(1, r.H).copyTo(t);
        return t;
    }
    return {};
}

TEST(ReaderRare, SharedByReadersOfOneRenderingAndNeverAcrossAChangedOne) {
    const char32_t c = rare_syllables()[777];
    const ReaderPtr base = make_reader(kit::gothic(), 12, 0.0, "none");
    const cv::Mat own = rare_picture(*base, c);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(cv::norm(own, base->g->img(c), cv::NORM_INF), 0.0);
    // A bank rebuild renders nothing again: the bank does not touch the rare set.
    BankImages bank{{U'가', cv::Mat(base->H, base->g->adv(U'가'), CV_32F, cv::Scalar(0.5))}};
    const ReaderPtr banked = make_reader(kit::gothic(), 12, 0.0, "none", &bank);
    EXPECT_EQ(&banked->full(), &base->full());
    RenderFit fit;
    fit.sx = 0.25f;
    RenderFit curve;
    curve.curve[4] = 0.7f;
    struct Change {
        const char* what;
        ReaderPtr r;
    };
    const Change changes[] = {
        {"font", make_reader(kit::classic(), 12, 0.0, "none")},
        {"size", make_reader(kit::gothic(), 13, 0.0, "none")},
        {"offset", make_reader(kit::gothic(), 12, 0.25, "none")},
        {"hinting", make_reader(kit::gothic(), 12, 0.0, "light")},
        {"fit phase", make_reader(kit::gothic(), 12, 0.0, "none", nullptr, fit)},
        {"fit curve", make_reader(kit::gothic(), 12, 0.0, "none", nullptr, curve)},
    };
    for (const auto& [what, r] : changes) {
        const cv::Mat got = rare_picture(*r, c);
        // Each rendering's rare set is its own: its picture is its renderer's own template, and
        // that differs from the first rendering's, so a wrong reuse would show.
        EXPECT_NE(&r->full(), &base->full()) << what;
        ASSERT_FALSE(got.empty()) << what;
        EXPECT_EQ(cv::norm(got, r->g->img(c), cv::NORM_INF), 0.0) << what;
        EXPECT_TRUE(got.size() != own.size() || cv::norm(got, own, cv::NORM_INF) > 0) << what;
    }
}

// The rare groups of a fresh renderer, as rendering makes them.
TEST(GlyphRenderer, RareSyllablesJoinedFromTheirPartsEqualFreeTypesOwnRenders) {
    // Unhinted, the rare set's syllables are joined from their parts' outlines rather than loaded
    // whole: every one must be FreeType's own render of the glyph, at a pen phase and a raised
    // baseline too, in both chat fonts (the second has its common syllables joined as well), and
    // the joining must hold for both, not fall back to whole renders. Shifted far enough, glyphs
    // cross the template's edges: what is left inside is still FreeType's render.
    struct Case {
        QString font;
        int size;
        double sy;
        float sx;
        std::u32string chars;
    };
    const std::u32string common = hcom_alphabet().substr(0, 400);
    for (const Case& k : {Case{kit::gothic(), 13, 0.25, 0.5f, rare_syllables()},
                          Case{kit::classic(), 20, 0.0, 0.f, rare_syllables().substr(0, 3000) + common},
                          Case{kit::gothic(), 16, 4.5, -2.75f, rare_syllables().substr(0, 600)},
                          Case{kit::gothic(), 16, -5.25, 3.5f, rare_syllables().substr(600, 600)}}) {
        SCOPED_TRACE(k.font.toStdString() + " " + std::to_string(k.size));
        RenderFit fit;
        fit.sx = k.sx;
        G g(k.font, k.size, k.sy, "none", fit);
        const G::Coverage cov = g.coverage(k.chars);
        ASSERT_EQ(cov.widths.size(), k.chars.size());
        // Joined, not rendered whole after a check against FreeType's render failed.
        EXPECT_TRUE(cov.joined);
        G whole(k.font, k.size, k.sy, "none", fit);
        size_t off = 0;
        int differ = 0;
        for (size_t i = 0; i < k.chars.size(); ++i) {
            const cv::Mat& t = whole.img(k.chars[i]);
            ASSERT_EQ(cov.widths[i], t.cols) << uint32_t(k.chars[i]);
            ASSERT_TRUE(cov.ok[i]);
            for (int y = 0; y < t.rows; ++y)
                for (int x = 0; x < t.cols; ++x)
                    differ += fit.at(cov.px[off + size_t(y * t.cols + x)] / 255.0f) != t.at<float>(y, x);
            off += size_t(t.rows) * size_t(t.cols);
        }
        EXPECT_EQ(differ, 0);
    }
}

// The composite records read from a font's own table are FreeType's, glyph for glyph, in both chat
// fonts; torn files and a scrambled location table read nothing outside the bytes they hold.
TEST(GlyfRecords, CompositesReadAsFreeTypeLoadsThem) {
    for (const QString& path : {kit::gothic(), kit::classic()}) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray font = f.readAll();
        FT_Library lib = nullptr;
        ASSERT_FALSE(FT_Init_FreeType(&lib));
        FT_Face face = nullptr;
        ASSERT_FALSE(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.constData()), font.size(),
                                        0, &face));
        const GlyfTable t = glyf_table(font, FT_HAS_MULTIPLE_MASTERS(face));
        ASSERT_TRUE(t.ok);
        int composites = 0;
        for (FT_Long gi = 0; gi < face->num_glyphs; ++gi) {
            std::array<SubGlyph, 8> subs;
            const int n = composite_of(t, unsigned(gi), subs);
            const bool composite = !FT_Load_Glyph(face, FT_UInt(gi), FT_LOAD_NO_RECURSE) &&
                                   face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
            const int want = composite ? int(face->glyph->num_subglyphs) : 0;
            ASSERT_EQ(n, want > 8 ? -1 : want) << gi;
            composites += n > 0;
            for (int i = 0; i < n; ++i) {
                FT_Int index = 0, x = 0, y = 0;
                FT_UInt flags = 0;
                FT_Matrix m;
                ASSERT_FALSE(FT_Get_SubGlyph_Info(face->glyph, FT_UInt(i), &index, &flags, &x, &y, &m));
                EXPECT_EQ(subs[size_t(i)].index, index) << gi;
                EXPECT_EQ(subs[size_t(i)].flags, flags) << gi;
                EXPECT_EQ(subs[size_t(i)].x, x) << gi;
                EXPECT_EQ(subs[size_t(i)].y, y) << gi;
            }
        }
        EXPECT_GT(composites, 1000);  // the Hangul syllables at least

        auto read_all = [&](const QByteArray& bytes) {
            const GlyfTable bad = glyf_table(bytes, false);
            int found = 0;
            for (unsigned gi = 0; bad.ok && gi < unsigned(face->num_glyphs) + 2; ++gi) {
                std::array<SubGlyph, 8> subs;
                const int n = composite_of(bad, gi, subs);
                EXPECT_GE(n, -1);
                EXPECT_LE(n, 8);
                found += n > 0;
            }
            return found;
        };
        // Each cut is a copy of its own, so reading past it is caught.
        for (qsizetype cut : {qsizetype(0), qsizetype(11), qsizetype(300), font.size() / 2, font.size() - 1})
            read_all(font.left(cut));
        QByteArray scrambled = font;
        const auto loca = size_t(t.loca - reinterpret_cast<const unsigned char*>(font.constData()));
        std::mt19937 rng(3);
        for (size_t k = 0; k < t.loca_n; ++k) scrambled[qsizetype(loca + k)] = char(rng());
        read_all(scrambled);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
}

static std::vector<WidthGroup> rendered_rare(const QString& font, int size) {
    auto groups = G(font, size, 0.0, "none").groups_direct(rare_syllables());
    for (WidthGroup& grp : groups) grp.squeeze(true);
    return groups;
}

static bool same_groups(const std::vector<WidthGroup>& a, const std::vector<WidthGroup>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].w != b[i].w || a[i].chars != b[i].chars || a[i].energy != b[i].energy ||
            a[i].ink != b[i].ink || a[i].mat.size() != b[i].mat.size() ||
            cv::norm(a[i].mat, b[i].mat, cv::NORM_INF) != 0)
            return false;
    return true;
}

// The rare set's squeezed groups are written straight from the coverage bytes; they must be the
// groups of that coverage squeezed afterwards, in every branch of the squeeze: a group that keeps
// some pixels, one inked nearly everywhere (kept whole), one with no ink at all (one pixel kept), a
// glyph that did not render and a zero advance; and with a fit, which needs the float templates.
TEST(ReaderRare, SqueezedFromCoverageEqualsSqueezingTheGroups) {
    G g(kit::gothic(), 10, 0.0, "none");
    const int H = g.H;
    const std::u32string chars = U"abcdefg";
    G::Coverage cov;
    cov.widths = {3, 2, 3, 4, 0, 2, 4};
    cov.ok = {1, 1, 1, 1, 1, 0, 1};
    std::mt19937 rng(5);
    for (size_t i = 0; i < chars.size(); ++i)
        for (int k = 0; k < H * cov.widths[i]; ++k) {
            unsigned char v = 0;
            if (cov.widths[i] == 3) v = k % 7 == 2 ? (unsigned char)(1 + rng() % 255) : 0;  // some pixels
            if (cov.widths[i] == 4) v = (unsigned char)(1 + rng() % 255);                   // all inked
            cov.px.push_back(v);                                                            // width 2: no ink
        }
    auto squeezed_after = [&](const G& r) {
        auto groups = r.groups_of(chars, cov);
        for (WidthGroup& grp : groups) grp.squeeze(true);
        return groups;
    };
    EXPECT_TRUE(same_groups(g.squeezed_of(chars, cov), squeezed_after(g)));
    RenderFit curve;
    curve.curve[4] = 0.7f;
    curve.blur = 0.5f;
    G fitted(kit::gothic(), 10, 0.0, "none", curve);
    EXPECT_TRUE(same_groups(fitted.squeezed_of(chars, cov), squeezed_after(fitted)));
    // Each branch is in the fixture: the width-3 group is squeezed, width 4 kept whole, width 2
    // down to one pixel.
    for (const WidthGroup& grp : g.squeezed_of(chars, cov)) {
        if (grp.w == 3) EXPECT_FALSE(grp.ink.empty());
        if (grp.w == 4) EXPECT_TRUE(grp.ink.empty());
        if (grp.w == 2) EXPECT_EQ(grp.ink, std::vector<int>{0});
    }
}

static QStringList rare_files(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.rare")}, QDir::Files, QDir::Name);
}

// The renderers' folder of kept sets for one test, none again after it.
struct KeptDir {
    QTemporaryDir dir;
    KeptDir() { set_rare_dir(dir.path()); }
    ~KeptDir() { set_rare_dir({}); }
    QString path() const { return dir.path(); }
};

TEST(ReaderRare, KeptOnDiskReadBackWholeForItsOwnRenderingOnly) {
    // Size 10 is used by no other test, so no renderer alive shares these sets in memory.
    const KeptDir dir;
    const auto gothic = rendered_rare(kit::gothic(), 10), classic = rendered_rare(kit::classic(), 10);
    auto fresh_full = [](const QString& font) { return make_reader(font, 10, 0.0, "none")->full(); };
    // The first rendering writes its set; a fresh renderer reads back exactly what rendering gives.
    EXPECT_TRUE(same_groups(fresh_full(kit::gothic()), gothic));
    ASSERT_EQ(rare_files(dir.path()).size(), 1);
    const QString a = QDir(dir.path()).filePath(rare_files(dir.path())[0]);
    QFile fa(a);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    const QByteArray whole = fa.readAll();
    fa.close();
    EXPECT_TRUE(same_groups(fresh_full(kit::gothic()), gothic));
    // What is on disk is what a fresh renderer takes: a whole file of other coverage shows. (The
    // renderer that gives the key and coverage is gone before any Reader: alive, it would keep
    // the Readers' sets in memory.)
    QByteArray key;
    G::Coverage cov;
    int H = 0, adv0 = 0;
    {
        G g(kit::gothic(), 10, 0.0, "none");
        key = g.rare_key();
        cov = g.coverage(rare_syllables());
        H = g.H;
        adv0 = g.adv(rare_syllables()[0]);
    }
    const G::Coverage good = cov;
    cov.px.assign(cov.px.size(), 0);
    ASSERT_TRUE(write_rare_file(a, key, cov));
    EXPECT_FALSE(same_groups(fresh_full(kit::gothic()), gothic));
    // Another font's set is its own file, and this font's file under its name is refused.
    EXPECT_TRUE(same_groups(fresh_full(kit::classic()), classic));
    ASSERT_EQ(rare_files(dir.path()).size(), 2);
    QString b;
    for (const QString& f : rare_files(dir.path()))
        if (QDir(dir.path()).filePath(f) != a) b = QDir(dir.path()).filePath(f);
    auto put = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(put(b, whole));
    EXPECT_TRUE(same_groups(fresh_full(kit::classic()), classic));
    // Torn or hostile files: each quietly rendered again, and the file made whole.
    QByteArray flipped = whole;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    struct Bad {
        const char* what;
        QByteArray bytes;
    };
    const Bad bad[] = {
        {"empty", {}},
        {"half", whole.left(whole.size() / 2)},
        {"one byte short", whole.left(whole.size() - 1)},
        {"one byte more", whole + 'x'},
        {"a byte changed", flipped},
        {"zeros", QByteArray(whole.size(), '\0')},
        {"noise", QByteArray(whole.size(), '\xA5')},
    };
    for (const auto& [what, bytes] : bad) {
        ASSERT_TRUE(put(a, bytes)) << what;
        EXPECT_TRUE(same_groups(fresh_full(kit::gothic()), gothic)) << what;
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << what;
        EXPECT_EQ(f.readAll(), whole) << what;
    }
    // A whole file of widths no template has is refused too.
    cov = good;
    cov.widths[0] = 60000;
    cov.px.resize(cov.px.size() + size_t(H) * size_t(60000 - adv0), 0);
    ASSERT_TRUE(write_rare_file(a, key, cov));
    EXPECT_FALSE(read_rare_file(a, key, rare_syllables().size(), H, 10).has_value());
    EXPECT_TRUE(same_groups(fresh_full(kit::gothic()), gothic));
    // The folder keeps the newest few sets.
    const G::Coverage tiny{{1}, {1}, std::vector<unsigned char>(size_t(H), 7)};
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(write_rare_file(QDir(dir.path()).filePath(QStringLiteral("t%1.rare").arg(i)), "k", tiny));
    EXPECT_EQ(rare_files(dir.path()).size(), 16);
    EXPECT_TRUE(rare_files(dir.path()).contains("t19.rare"));
    EXPECT_TRUE(read_rare_file(QDir(dir.path()).filePath("t19.rare"), "k", 1, H, 10).has_value());
    EXPECT_FALSE(read_rare_file(QDir(dir.path()).filePath("t19.rare"), "K", 1, H, 10).has_value());
}

// A reading Reader keeps its alphabet's coverage on disk, and the next renderer of its rendering
// reads it back: both must give FreeType's whole render of every character (its advance, its
// template in the groups and in img), for both fonts, at a pen phase and raised baselines, hinted
// too, with a curve laid on the bytes. A file that is not whole is rendered again and made whole.
TEST(ReaderRare, KeptTemplatesAreTheWholeRendersOfTheirCharacters) {
    const KeptDir dir;
    struct Case {
        QString font;
        int size;
        double sy;
        float sx;
        const char* hint;
    };
    const std::u32string chars = ascii_alphabet() + hcom_alphabet();
    auto inode = [](const QString& f) {
        struct stat st {};
        return ::stat(QFile::encodeName(f).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const Case& k :
         {Case{kit::gothic(), 17, 0.0, 0.f, "none"}, Case{kit::gothic(), 13, 0.25, 0.5f, "none"},
          Case{kit::classic(), 20, 0.5, 0.25f, "none"}, Case{kit::gothic(), 17, 0.75, 0.f, "light"}}) {
        SCOPED_TRACE(k.font.toStdString() + " " + std::to_string(k.size) + " " + k.hint);
        RenderFit fit;
        fit.sx = k.sx;
        fit.curve[3] = 0.45f;
        std::map<char32_t, cv::Mat> whole;
        std::map<char32_t, int> adv;
        {
            G w(k.font, k.size, k.sy, k.hint, fit);
            for (char32_t c : chars) {
                whole[c] = w.img(c).clone();
                adv[c] = w.adv(c);
            }
        }
        // Each renderer is gone before the next, so none finds the templates in memory.
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            G g(k.font, k.size, k.sy, k.hint, fit);
            g.img(U'길');  // drawn before the groups, as a Reader draws its prefix
            const std::vector<WidthGroup> groups = g.groups_kept(chars);
            size_t rows = 0;
            int differ = 0;
            for (const WidthGroup& grp : groups)
                for (int i = 0; i < grp.mat.rows; ++i, ++rows) {
                    const char32_t c = grp.chars[size_t(i)];
                    const cv::Mat& t = whole.at(c);
                    ASSERT_EQ(grp.w, t.cols) << uint32_t(c);
                    differ += cv::norm(grp.mat.row(i), t.reshape(1, 1), cv::NORM_INF) != 0;
                    differ += cv::norm(g.img(c), t, cv::NORM_INF) != 0;
                    differ += g.adv(c) != adv.at(c);
                }
            EXPECT_EQ(rows, chars.size());
            EXPECT_EQ(differ, 0);
        };
        const QStringList before = rare_files(dir.path());
        check("rendered");
        QString file;
        for (const QString& f : rare_files(dir.path()))
            if (!before.contains(f)) file = QDir(dir.path()).filePath(f);
        ASSERT_FALSE(file.isEmpty());
        const ino_t written = inode(file);
        check("read back");
        // Read, not rendered and written again.
        EXPECT_EQ(inode(file), written);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        f.seek(bytes.size() / 2);
        f.write(QByteArray(1, char(bytes[bytes.size() / 2] ^ 0x10)));
        f.close();
        check("torn");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}

TEST(ReaderBank, TakesOnlyImagesOfTheRightSizeAndCharacter) {
    const QString font = kit::gothic();
    const ReaderPtr plain = reader13();
    const int H = plain->H, w = plain->g->adv(U'가');
    cv::Mat good(H, w, CV_32F, cv::Scalar(0.5));
    BankImages bank{{U'가', good},
                    {U'나', cv::Mat(H - 1, w, CV_32F, cv::Scalar(0.5))},
                    {U'똠', cv::Mat(H, plain->g->adv(U'똠'), CV_32F, cv::Scalar(0.5))},
                    {U' ', cv::Mat(H, plain->g->adv(U' '), CV_32F, cv::Scalar(0.5))}};
    const ReaderPtr r = make_reader(font, 13, 0.0, "none", &bank);
    ASSERT_EQ(r->bank.size(), 1u);
    EXPECT_TRUE(r->bank.count(U'가'));
    const WidthGroup* g = r->group(w);
    const WidthGroup* g0 = plain->group(w);
    ASSERT_TRUE(g && g0);
    // The image joins the group after the rendered templates, which all keep their rows.
    ASSERT_EQ(g->chars.size(), g0->chars.size() + 1);
    EXPECT_EQ(g->chars.substr(0, g0->chars.size()), g0->chars);
    EXPECT_EQ(g->chars.back(), U'가');
    const int i = g->mat.rows - 1;
    EXPECT_EQ(cv::norm(g->mat.row(i), cv::NORM_INF), 0.5);
    EXPECT_NEAR(g->energy[i], 0.25 * H * w * 1.08, 1e-3);
    EXPECT_EQ(cv::norm(g->mat.rowRange(0, g0->mat.rows), g0->mat, cv::NORM_INF), 0.0);
    EXPECT_EQ(std::vector<float>(g->energy.begin(), g->energy.begin() + long(g0->energy.size())), g0->energy);
    // The jamo positions of each width point at jamo.
    for (const auto& [width, pos] : r->jamo)
        for (int p : pos) EXPECT_TRUE(is_jamo(r->group(width)->chars[p]));
    // Prefix templates are cut after their last inked column.
    EXPECT_GT(cv::norm(r->tag.col(r->tag.cols - 1), cv::NORM_INF), 0.0);
    EXPECT_EQ(r->others.size(), 6u);
}

TEST(ColorMap, BrightnessAlongTheGuildColourOnly) {
    cv::Mat f(1, 5, CV_32FC3);
    f.at<cv::Vec3f>(0, 0) = {66, 184, 66};
    f.at<cv::Vec3f>(0, 1) = {33, 92, 33};
    const float grey = (66 * 66 + 184 * 184 + 66 * 66) / float(66 + 184 + 66) / 1.f;  // arbitrary bright grey
    f.at<cv::Vec3f>(0, 2) = {grey, grey, grey};
    f.at<cv::Vec3f>(0, 3) = {255, 255, 255};
    f.at<cv::Vec3f>(0, 4) = {0, 0, 0};
    const cv::Mat m = color_map(f, {66, 184, 66});
    EXPECT_NEAR(m.at<float>(0, 0), 1.0, 1e-5);
    EXPECT_NEAR(m.at<float>(0, 1), 0.5, 1e-5);
    EXPECT_EQ(m.at<float>(0, 2), 0.f);
    EXPECT_EQ(m.at<float>(0, 3), 0.f);
    EXPECT_EQ(m.at<float>(0, 4), 0.f);
}

TEST(ColorMap, EveryColumnFollowsThePixelFormulaExactly) {
    // 23 columns: whole groups of four and a remainder; colours around the guild colour's direction.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 255);
    cv::Mat f(3, 23, CV_32FC3);
    for (int y = 0; y < f.rows; ++y)
        for (int x = 0; x < f.cols; ++x) {
            const float k = u(rng) / 255.f * 1.3f;
            f.at<cv::Vec3f>(y, x) =
                x % 3 ? cv::Vec3f(66 * k + u(rng) / 40, 184 * k, 66 * k) : cv::Vec3f(u(rng), u(rng), u(rng));
        }
    f.at<cv::Vec3f>(0, 0) = {0, 0, 0};
    const cv::Mat m = color_map(f, {66, 184, 66});
    const float c2 = 66.f * 66 + 184.f * 184 + 66.f * 66, cn = std::sqrt(c2);
    for (int y = 0; y < f.rows; ++y)
        for (int x = 0; x < f.cols; ++x) {
            const cv::Vec3f p = f.at<cv::Vec3f>(y, x);
            const float dot = p[0] * 66.f + p[1] * 184.f + p[2] * 66.f;
            const float pn = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            const float w = std::clamp((dot / (cn * (pn + 1e-6f)) - 0.97f) / 0.02f, 0.f, 1.f);
            const float want = std::clamp(dot / c2 * w, 0.f, 1.f);
            EXPECT_EQ(std::memcmp(&m.at<float>(y, x), &want, sizeof want), 0) << y << "," << x;
        }
}

TEST(Percentile, InterpolatesLinearlyBetweenOrderStatistics) {
    EXPECT_DOUBLE_EQ(percentile({4, 1, 3, 2}, 50), 2.5);
    EXPECT_DOUBLE_EQ(percentile({0, 10}, 99.5), 9.95);
    EXPECT_DOUBLE_EQ(percentile({7}, 99.5), 7);
}

TEST(FindLines, RunHeightsGapsAndStretches) {
    const Rgb c = {66, 184, 66};
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> blocks;  // y0 y1 x0 x1
        std::vector<std::array<int, 4>> boxes;
    };
    const std::vector<Case> cases = {
        {"nothing near the colour", {}, {}},
        {"4 rows", {{{10, 13, 10, 60}}}, {}},
        {"5 rows", {{{10, 14, 10, 60}}}, {{{10, 14, 10, 60}}}},
        {"45 rows", {{{10, 54, 10, 60}}}, {{{10, 54, 10, 60}}}},
        {"46 rows", {{{10, 55, 10, 60}}}, {}},
        {"one missing row keeps the run", {{{10, 14, 10, 60}}, {{16, 20, 10, 60}}}, {{{10, 20, 10, 60}}}},
        {"two missing rows split it",
         {{{10, 14, 10, 60}}, {{17, 21, 10, 60}}},
         {{{10, 14, 10, 60}}, {{17, 21, 10, 60}}}},
        {"column gap 25 keeps one box", {{{10, 15, 10, 50}}, {{10, 15, 75, 120}}}, {{{10, 15, 10, 120}}}},
        {"column gap 26 starts another",
         {{{10, 15, 10, 50}}, {{10, 15, 76, 120}}},
         {{{10, 15, 10, 50}}, {{10, 15, 76, 120}}}},
        {"stretch of 30 is dropped", {{{10, 15, 10, 40}}}, {}},
        {"stretch of 31 is kept", {{{10, 15, 10, 41}}}, {{{10, 15, 10, 41}}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        cv::Mat f = frame_of(80, 200);
        for (auto b : k.blocks) paint(f, b[0], b[1], b[2], b[3]);
        const auto got = find_lines(f, c, 90);
        ASSERT_EQ(got.size(), k.boxes.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ((std::array<int, 4>{got[i].y0, got[i].y1, got[i].x0, got[i].x1}), k.boxes[i]);
            EXPECT_NEAR(got[i].level, 1.0, 1e-5);
        }
    }
}

TEST(FindLines, RowsNeedFourClosePixelsAndLevelIsThe995thPercentile) {
    cv::Mat f = frame_of(40, 200);
    paint(f, 10, 16, 10, 60, {33, 92, 33});  // half brightness: too far at radius 90, chroma 0.5
    EXPECT_TRUE(find_lines(f, {66, 184, 66}, 90).empty());
    const auto wide = find_lines(f, {66, 184, 66}, 250);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_NEAR(wide[0].level, 0.5, 1e-5);
    cv::Mat g = frame_of(40, 200);
    for (int y = 10; y <= 16; ++y) paint(g, y, y, 10, 12);  // three pixels a row
    paint(g, 10, 16, 100, 140);
    const auto boxes = find_lines(g, {66, 184, 66}, 90);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x0, 100);
}

TEST(FindLines, ClosenessHalfIsDecidedAtRadiusHalfExactly) {
    // Closeness 1 - d / 90 above 0.5 means a distance below 45: 44.9 counts, 45 does not.
    for (auto [dist, found] : {std::pair{44.9, true}, std::pair{45.0, false}, std::pair{45.05, false}}) {
        SCOPED_TRACE(dist);
        cv::Mat f = frame_of(30, 120);
        paint(f, 5, 12, 10, 80, {66, 184 + dist, 66});
        EXPECT_EQ(find_lines(f, {66, 184, 66}, 90).size(), found ? 1u : 0u);
    }
}

TEST(Match, EqualsThePlainLoopsForEveryWidthOfPlacements) {
    // Region widths give 1 to 40 placements per row: the blocks of 16 and 4 and the single ones.
    const cv::Mat t = random_map(5, 7, 1, 0.4);
    for (int cols = 7; cols < 47; ++cols)
        for (bool normed : {false, true}) {
            SCOPED_TRACE(cols);
            const cv::Mat r = random_map(9, cols, unsigned(cols));
            const auto got = match(r, t, normed), want = plain_match(r, t, normed);
            ASSERT_TRUE(got && want);
            EXPECT_EQ(std::make_pair(got->x, got->y), std::make_pair(want->x, want->y));
            EXPECT_EQ(got->score, want->score);
        }
}

TEST(Match, AllTemplatesAtOnceEqualOneByOne) {
    const cv::Mat r = random_map(12, 40, 9);
    const cv::Mat a = random_map(6, 11, 2), b = random_map(6, 30, 3), c = random_map(6, 11, 4),
                  wide = random_map(6, 41, 5), tall = random_map(13, 5, 6);
    for (bool normed : {false, true}) {
        const auto got = match_all(r, {&a, &b, &wide, &c, &tall}, normed);
        ASSERT_EQ(got.size(), 5u);
        EXPECT_FALSE(got[2]);
        EXPECT_FALSE(got[4]);
        for (auto [i, t] : {std::pair{0, &a}, std::pair{1, &b}, std::pair{3, &c}}) {
            const auto one = match(r, *t, normed);
            ASSERT_TRUE(got[size_t(i)] && one);
            EXPECT_EQ(std::make_tuple(got[size_t(i)]->x, got[size_t(i)]->y, got[size_t(i)]->score),
                      std::make_tuple(one->x, one->y, one->score));
        }
    }
}

TEST(Match, TiesGoTopLeftAndRegionsMustHoldTheTemplate) {
    const cv::Mat t(3, 4, CV_32F, cv::Scalar(1));
    const cv::Mat zero = cv::Mat::zeros(8, 9, CV_32F);
    for (bool normed : {false, true}) {
        auto m = match(zero, t, normed);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->x, 0);
        EXPECT_EQ(m->y, 0);
    }
    cv::Mat r = cv::Mat::zeros(8, 9, CV_32F);
    r(cv::Rect(5, 4, 4, 3)).setTo(1);
    r(cv::Rect(1, 2, 4, 3)).setTo(1);
    auto m = match(r, t);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::make_pair(m->x, m->y), std::make_pair(1, 2));
    EXPECT_EQ(m->score, 0.0);
    auto exact = match(cv::Mat(3, 4, CV_32F, cv::Scalar(0.5)), t, true);
    ASSERT_TRUE(exact);
    EXPECT_EQ(std::make_pair(exact->x, exact->y), std::make_pair(0, 0));
    EXPECT_NEAR(exact->score, 1.0, 1e-6);
    EXPECT_FALSE(match(cv::Mat::zeros(3, 3, CV_32F), t));
    EXPECT_FALSE(match(cv::Mat::zeros(2, 9, CV_32F), t));
}

TEST(Locate, FindsThePrefixAndCutsItsBand) {
    const Reader& r = *reader13();
    cv::Mat map = cv::Mat::zeros(60, 300, CV_32F);
    const int top = 20, left = 37;
    r.tag.copyTo(map(cv::Rect(left, top, r.tag.cols, r.tag.rows)));
    LineBox box{top + 1, top + r.H - 4, left + 1, left + 200, 1.0};
    const auto loc = locate(r, map, box, -8, 12);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->xs, left);
    EXPECT_EQ(loc->band.rows, r.H);
    EXPECT_EQ(loc->band.cols, 300);
    EXPECT_EQ(cv::norm(loc->band.colRange(left, left + r.tag.cols), r.tag, cv::NORM_INF), 0.0);
}
