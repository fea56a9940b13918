// Draws the boss-name templates: each boss's bar with its name in the two fonts, five samples a
// pair at ratios inside the known ranges, read back through the name reading's first seven steps,
// quantised to 0/64/128/192/255, and written as the Base64 zlib JSON blob of a C++ source file.
// usage: gen_names <title font> <gothic font> <out.cpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <cstdio>

#include "fights/bar_reader.h"
#include "ui/medal_colors.h"

using namespace dorzan;

namespace {

struct Range {
    double lo, hi;
};
// [boss][0: title font, 1: gothic]
const Range RANGES[4][2] = {{{0.1780, 0.1795}, {0.2000, 0.2015}},
                            {{0.2618, 0.2641}, {0.2969, 0.2984}},
                            {{0.2687, 0.2718}, {0.3052, 0.3077}},
                            {{0.0538, 0.0558}, {0.0611, 0.0620}}};

struct Ink {
    cv::Mat a;  // CV_32F coverage 0..1
    int first_w = 0;
};

// The name as coverage; `gap` > 0 puts that many pixels after the first word (the game spaces
// the last boss's title from the rest of its name).
Ink render(FT_Face face, const QString& text, int px, int gap) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    const int asc = static_cast<int>(face->size->metrics.ascender >> 6);
    const int desc = static_cast<int>(-face->size->metrics.descender >> 6);
    const int height = asc + desc + 2;
    std::vector<std::pair<int, cv::Mat>> glyphs;  // x, coverage placed on a full-height strip
    int pen = 0, first_end = -1;
    const QList<uint> cps = text.toUcs4();
    for (uint cp : cps) {
        if (cp == ' ' && first_end < 0 && gap > 0) {
            first_end = pen;
            pen += gap;
            continue;
        }
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        cv::Mat strip = cv::Mat::zeros(height, std::max(1, static_cast<int>(g->bitmap.width)), CV_32F);
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                const int yy = asc - g->bitmap_top + static_cast<int>(y);
                if (yy >= 0 && yy < height)
                    strip.at<float>(yy, static_cast<int>(x)) =
                        g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0f;
            }
        glyphs.push_back({pen + g->bitmap_left, strip});
        pen += static_cast<int>(g->advance.x >> 6);
    }
    Ink ink;
    ink.a = cv::Mat::zeros(height, pen + 4, CV_32F);
    for (auto& [x, s] : glyphs)
        for (int y = 0; y < s.rows; ++y)
            for (int c = 0; c < s.cols; ++c)
                if (x + c >= 0 && x + c < ink.a.cols)
                    ink.a.at<float>(y, x + c) = std::max(ink.a.at<float>(y, x + c), s.at<float>(y, c));
    ink.first_w = first_end < 0 ? pen : first_end;
    return ink;
}

// A shaded purple bar W × h with the white name laid over it.
cv::Mat draw_bar(const Ink& ink, int W, int h, int x0) {
    cv::Mat bar(h, W, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        const double shade = 1.0 - 0.18 * std::abs(y - h / 2.0) / (h / 2.0);
        for (int x = 0; x < W; ++x)
            bar.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(150 * shade), static_cast<uchar>(58 * shade),
                          static_cast<uchar>(212 * shade));
    }
    const int y0 = (h - ink.a.rows) / 2;
    for (int y = 0; y < ink.a.rows; ++y)
        for (int x = 0; x < ink.a.cols; ++x) {
            const int by = y0 + y, bx = x0 + x;
            if (by < 0 || by >= h || bx < 0 || bx >= W) continue;
            const float a = ink.a.at<float>(y, x);
            cv::Vec3b& p = bar.at<cv::Vec3b>(by, bx);
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uchar>(std::lround(p[k] * (1 - a) + 255 * a));
        }
    return bar;
}

cv::Mat quantise(const cv::Mat& grey) {
    cv::Mat q = grey.clone();
    for (auto it = q.begin<uchar>(); it != q.end<uchar>(); ++it) {
        const int v = *it, step = static_cast<int>(std::lround(v / 64.0));
        *it = static_cast<uchar>(std::min(255, step * 64));
    }
    return q;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_names <title font> <gothic font> <out.cpp>\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return 3;
    FT_Face faces[2];
    for (int f = 0; f < 2; ++f)
        if (FT_New_Face(lib, argv[1 + f], 0, &faces[f])) {
            std::fprintf(stderr, "gen_names: cannot open %s\n", argv[1 + f]);
            return 3;
        }
    const char* font_names[2] = {"케르옛체", "나눔고딕"};
    QJsonArray all;
    for (int b = 0; b < 4; ++b) {
        const QString boss = QString::fromUtf8(FIGHT_BOSSES[static_cast<size_t>(b)]);
        for (int f = 0; f < 2; ++f) {
            const Range r = RANGES[b][f];
            for (int k = 0; k < 5; ++k) {
                const double want = r.lo + (r.hi - r.lo) * (k + 0.5) / 5.0;
                const int px = 12 + k;
                const int h = static_cast<int>(std::ceil(px * 1.45)) + (k % 2);
                const int gap = b == 3 ? h + 4 : 0;  // past the 0.9 h that ends the first group
                const Ink ink = render(faces[f], boss, px, gap);
                // The bar's width that puts the stored ratio nearest the wanted one, inside the range.
                int guess = static_cast<int>(std::lround(ink.first_w / want));
                if (const auto p0 = name_picture(draw_bar(ink, guess, h, h / 2 + 3),
                                                 BarBox{0, guess - 1, 0, h - 1, guess, h}))
                    guess = static_cast<int>(std::lround(guess * p0->ratio / want));
                std::optional<NamePicture> pic;
                double stored = 0, best_off = 1e9;
                for (int W = guess - 20; W <= guess + 20; ++W) {
                    const cv::Mat bar = draw_bar(ink, W, h, h / 2 + 3);
                    auto p = name_picture(bar, BarBox{0, W - 1, 0, h - 1, W, h});
                    if (!p) continue;
                    const double st = std::round(p->ratio * 10000.0) / 10000.0;
                    if (st < r.lo || st > r.hi || std::abs(st - want) >= best_off) continue;
                    best_off = std::abs(st - want);
                    stored = st;
                    pic = p;
                }
                if (!pic) {
                    const cv::Mat bar = draw_bar(ink, guess, h, h / 2 + 3);
                    const auto p = name_picture(bar, BarBox{0, guess - 1, 0, h - 1, guess, h});
                    std::fprintf(stderr, "gen_names: %s/%s sample %d misses its ratio range (%.4f at %d)\n",
                                 boss.toUtf8().constData(), font_names[f], k, p ? p->ratio : -1.0, guess);
                    return 4;
                }
                const cv::Mat q = quantise(pic->grey);
                QJsonObject o;
                o["boss"] = boss;
                o["font"] = QString::fromUtf8(font_names[f]);
                o["ratio"] = stored;
                o["img"] = QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(q.data), FIGHT_TPL_W * FIGHT_TPL_H).toBase64());
                all.append(o);
            }
        }
    }
    const QByteArray blob = zlib_deflate(QJsonDocument(all).toJson(QJsonDocument::Compact)).toBase64();
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 5;
    out.write(
        "// Drawn by tools/gen_names; do not edit.\nnamespace dorzan {\nextern const char* const "
        "FIGHT_NAMES_BLOB;\n"
        "const char* const FIGHT_NAMES_BLOB =\n");
    for (qsizetype i = 0; i < blob.size(); i += 100) out.write("    \"" + blob.mid(i, 100) + "\"\n");
    out.write("    ;\n}  // namespace dorzan\n");
    return 0;
}
