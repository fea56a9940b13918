/*
 * Draws synthetic chat frames whose text is known, and scores text read back from them. make_frame
 * paints a dark background and an optional panel, turns each line into per-channel coverage with
 * FreeType, Qt or stb_truetype, blends it in, then adds blur and noise. The frame is returned with
 * the lines actually drawn and their tops as the truth. Random choices come from seeded
 * generators, so the order of draws is part of the result. The line makers and the zoo supply
 * varied input, and the distance functions compare a reading with the truth.
 */
#include "chat_kit.h"

#include <ft2build.h>

#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace kit {

namespace {

// Holds one font file opened by both FreeType and stb_truetype. Both keep pointers into data
// instead of copying it, so the buffer must stay unchanged for as long as the face is in use.
struct Face {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    QByteArray data;
    Face(const QString& path, int size) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("kit font missing");
        data = f.readAll();
        FT_Init_FreeType(&lib);
        if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.constData()), FT_Long(data.size()),
                               0, &face))
            throw std::runtime_error("kit font unreadable");
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        FT_Library_SetLcdFilter(lib, FT_LCD_FILTER_DEFAULT);
        // A font that stb_truetype can't open is not an error here: stb_ok goes false and coverage
        // draws the glyphs with FreeType instead.
        if (!stbtt_InitFont(
                &stb, reinterpret_cast<const unsigned char*>(data.constData()),
                stbtt_GetFontOffsetForIndex(reinterpret_cast<const unsigned char*>(data.constData()), 0)))
            stb_ok = false;
        // Scales the em square to size pixels, as FT_Set_Pixel_Sizes does, so both rasterisers
        // draw at the same nominal size.
        stb_scale = stb_ok ? stbtt_ScaleForMappingEmToPixels(&stb, float(size)) : 0.f;
    }
    // These initialisers run before the constructor body although they stand below it, so they
    // don't overwrite what the body sets.
    stbtt_fontinfo stb{};
    bool stb_ok = true;
    float stb_scale = 0;
    // The face belongs to the library and is released first. The font bytes go last, since members
    // are destroyed after this body.
    ~Face() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

// The font file as Qt draws it at a pixel size; Qt needs a running application for this. The
// file's own data, not a family looked up by name: a family lookup takes the weight it prefers
// among the installed fonts of that family, so a bold file would be drawn from its regular sibling.
const QRawFont& qt_font(const QString& path, int size) {
    // Loaded fonts are kept per path and size. Map entries don't move when others are added, so
    // returned references stay valid, and a font that fails to load is never stored.
    static std::map<std::pair<QString, int>, QRawFont> fonts;
    auto it = fonts.find({path, size});
    if (it == fonts.end()) {
        if (!qGuiApp) throw std::runtime_error("kit: Qt drawing needs a QGuiApplication");
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("kit font missing");
        QRawFont raw(f.readAll(), size);
        if (!raw.isValid()) throw std::runtime_error("kit font unreadable by Qt");
        it = fonts.emplace(std::make_pair(path, size), raw).first;
    }
    return it->second;
}

// One glyph drawn by Qt at pen (pen, baseline) into the coverage, as the larger value.
void qt_glyph(cv::Mat& cov, const QRawFont& font, uint cp, int pen, int baseline) {
    const int size = int(std::lround(font.pixelSize()));
    // The scratch image leaves room around the pen for overhanging glyphs. At size 20 it is 68 x
    // 68 with the pen at (24, 40): 24 pixels to the left, 44 to the right, 40 above and 28 below.
    const int w = 3 * size + 8, h = 3 * size + 8, ox = size + 4, oy = 2 * size;
    QImage im(w, h, QImage::Format_ARGB32_Premultiplied);
    im.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QGlyphRun run;
        run.setRawFont(font);
        // Going through a string gives a code point above U+FFFF its surrogate pair, which the
        // glyph lookup needs.
        run.setGlyphIndexes(
            font.glyphIndexesForString(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1)));
        run.setPositions({QPointF(0, 0)});
        QPainter p(&im);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(Qt::white);
        p.drawGlyphRun(QPointF(ox, oy), run);
    }
    for (int y = 0; y < h; ++y) {
        const int fy = baseline - oy + y;
        if (fy < 0 || fy >= cov.rows) continue;
        const QRgb* line = reinterpret_cast<const QRgb*>(im.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int fx = pen - ox + x;
            // On a transparent image the alpha alone is the coverage. It goes to all three
            // channels alike, so this path yields no colour fringes.
            if (fx < 0 || fx >= cov.cols || !qAlpha(line[x])) continue;
            cv::Vec3f& v = cov.at<cv::Vec3f>(fy, fx);
            for (int k = 0; k < 3; ++k) v[k] = std::max(v[k], qAlpha(line[x]) / 255.f);
        }
    }
}

// The larger of the coverage already there and v, in channel k (all three when k < 0).
void cover(cv::Mat& cov, int y, int x, float v, int k = -1) {
    // Pixels outside the frame are dropped, so callers may pass glyphs that hang over an edge.
    if (y < 0 || y >= cov.rows || x < 0 || x >= cov.cols) return;
    cv::Vec3f& p = cov.at<cv::Vec3f>(y, x);
    if (k >= 0)
        p[k] = std::max(p[k], v);
    else
        for (int c = 0; c < 3; ++c) p[c] = std::max(p[c], v);
}

// One glyph of stb_truetype with its pen at pen + phase on the baseline; its advance.
int stb_glyph(cv::Mat& cov, Face& f, uint cp, int pen, double phase, double sy, int baseline) {
    // stb_truetype counts y downwards while sy points up, hence the minus sign. For a blank such
    // as a space the bitmap is empty and the loops do nothing, but the advance still counts.
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* bm = stbtt_GetCodepointBitmapSubpixel(&f.stb, f.stb_scale, f.stb_scale, float(phase),
                                                         float(-sy), int(cp), &w, &h, &xo, &yo);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) cover(cov, baseline + yo + r, pen + xo + c, bm[r * w + c] / 255.f);
    stbtt_FreeBitmap(bm, nullptr);
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.stb, int(cp), &adv, &lsb);
    // Rounded up to a whole pixel, as in the FreeType path: 12.5 becomes 13. The pen stays on
    // whole pixels and every glyph of the line keeps the same phase.
    return int(std::ceil(adv * f.stb_scale));
}

// Coverage of a text drawn with its pen origin at (ox + sx, baseline - sy), one value per colour
// channel (they differ only for the LCD filter).
cv::Mat coverage(Face& f, const QString& text, const Look& look, int rows, int cols, int ox, int baseline) {
    cv::Mat cov = cv::Mat::zeros(rows, cols, CV_32FC3);
    // The later raster choices override the light hinting flag. Qt and stb keep the first choice,
    // which still matters to Qt because its advances come from FreeType.
    int flags = look.light_hint ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
    if (look.raster == Raster::FtHinted) flags = FT_LOAD_DEFAULT;
    if (look.raster == Raster::FtMono) flags = FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    if (look.raster == Raster::FtLcd) flags = FT_LOAD_TARGET_LCD;
    const QRawFont* qf = look.raster == Raster::Qt ? &qt_font(look.font_path, look.size) : nullptr;
    // The horizontal shift is used once, in one of two ways. With raster_sx it moves the outline
    // by a fraction; otherwise it moves the pen by whole pixels. An sx of 0.75 gives phase 0.75 in
    // the first case and one extra pixel in the second.
    const double phase = look.raster_sx ? look.sx : 0.0;
    int pen = ox + (look.raster_sx ? 0 : int(std::lround(look.sx)));
    for (uint cp : text.toUcs4()) {
        if (look.raster == Raster::Stb && f.stb_ok) {
            pen += stb_glyph(cov, f, cp, pen, phase, look.sy, baseline);
            continue;
        }
        // FreeType takes offsets in 1/64 pixel, so a phase of 0.25 becomes 16. The transform stays
        // set on the face until it is replaced.
        FT_Vector d{FT_Pos(std::lround(phase * 64)), FT_Pos(std::lround(look.sy * 64))};
        FT_Set_Transform(f.face, nullptr, &d);
        // A character that fails to load is skipped and takes up no width.
        if (FT_Load_Char(f.face, cp, flags | FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = f.face->glyph;
        // Rounds the 1/64 pixel advance up: 650 is a little over 10 pixels and gives 11.
        const int advance = int((g->advance.x + 63) / 64);
        // Qt supplies only the shape. The pen moves by the FreeType advance, so spacing doesn't
        // depend on Qt's own metrics.
        if (qf) {
            qt_glyph(cov, *qf, cp, pen, baseline);
            pen += advance;
            continue;
        }
        const FT_Bitmap& bm = g->bitmap;
        const bool lcd = bm.pixel_mode == FT_PIXEL_MODE_LCD, mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        // An LCD bitmap has three bytes per pixel across, so its width is three times the glyph's
        // width in pixels.
        const int w = lcd ? int(bm.width) / 3 : int(bm.width);
        for (int r = 0; r < int(bm.rows); ++r) {
            // bitmap_top is measured upwards from the baseline, while image rows count downwards.
            const int y = baseline - g->bitmap_top + r;
            // Rows are stepped by pitch because they may be padded beyond the visible width.
            const unsigned char* row = bm.buffer + r * bm.pitch;
            for (int c = 0; c < w; ++c) {
                const int x = pen + g->bitmap_left + c;
                // LCD bytes go to one channel each. Mono packs eight pixels into a byte, highest
                // bit first, so column 10 is bit 0x20 of byte 1. Otherwise one grey byte covers
                // all channels.
                if (lcd)
                    for (int k = 0; k < 3; ++k) cover(cov, y, x, row[3 * c + k] / 255.f, k);
                else if (mono)
                    cover(cov, y, x, (row[c / 8] & (0x80 >> (c % 8))) ? 1.f : 0.f);
                else
                    cover(cov, y, x, row[c] / 255.f);
            }
        }
        pen += advance;
    }
    // Clears the shift so that it can't carry over to a later use of the face.
    FT_Set_Transform(f.face, nullptr, nullptr);
    // Changes only partial coverage: with gamma 2 an edge of 0.5 drops to 0.25, while 0 and 1 stay
    // as they are.
    if (look.gamma != 1.0) cv::pow(cov, look.gamma, cov);
    return cov;
}

// Fills every pixel with a slow wave shared by the three channels, plus separate grain for each.
// The factor runs from 0.6 to 1.4, so the brightest base, just under 55, stays below 77 before
// grain and the background remains dark.
void background(cv::Mat& img, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0, 1);
    const float a = 18 + 20 * u(rng), b = 14 + 16 * u(rng), c = 30 + 25 * u(rng);
    const float fx = 0.004f + 0.01f * u(rng), fy = 0.01f + 0.02f * u(rng), ph = 6.28f * u(rng);
    std::normal_distribution<float> grain(0, 2.5f);
    for (int y = 0; y < img.rows; ++y) {
        float* p = img.ptr<float>(y);
        for (int x = 0; x < img.cols; ++x, p += 3) {
            const float wave = 0.5f + 0.5f * std::sin(fx * x + fy * y + ph) * std::cos(0.7f * fy * x - ph);
            p[0] = std::clamp(a * (0.6f + 0.8f * wave) + grain(rng), 0.f, 255.f);
            p[1] = std::clamp(b * (0.6f + 0.8f * wave) + grain(rng), 0.f, 255.f);
            p[2] = std::clamp(c * (0.6f + 0.8f * wave) + grain(rng), 0.f, 255.f);
        }
    }
}

// 0..255 to the blend's light and back.
float to_light(float v, Blend b) {
    // Linear uses the sRGB curve with its straight part near black; the two gamma modes are plain
    // powers. from_light applies the matching inverse, so a change to one needs the same change in
    // the other.
    const float u = std::clamp(v / 255.f, 0.f, 1.f);
    switch (b) {
        case Blend::Linear:
            return u <= 0.04045f ? u / 12.92f : std::pow((u + 0.055f) / 1.055f, 2.4f);
        case Blend::Gamma18:
            return std::pow(u, 1.8f);
        case Blend::Gamma22:
            return std::pow(u, 2.2f);
        case Blend::Plain:
            break;
    }
    return u;
}
float from_light(float u, Blend b) {
    u = std::clamp(u, 0.f, 1.f);
    switch (b) {
        case Blend::Linear:
            u = u <= 0.0031308f ? u * 12.92f : 1.055f * std::pow(u, 1 / 2.4f) - 0.055f;
            break;
        case Blend::Gamma18:
            u = std::pow(u, 1 / 1.8f);
            break;
        case Blend::Gamma22:
            u = std::pow(u, 1 / 2.2f);
            break;
        case Blend::Plain:
            break;
    }
    return 255.f * u;
}

void blend(cv::Mat& img, const cv::Mat& cov, Colour col, double fade, Blend how = Blend::Plain) {
    for (int y = 0; y < img.rows; ++y) {
        float* p = img.ptr<float>(y);
        const cv::Vec3f* a = cov.ptr<cv::Vec3f>(y);
        for (int x = 0; x < img.cols; ++x, p += 3) {
            for (int k = 0; k < 3; ++k) {
                const float al = a[x][k];
                // Untouched channels are skipped, which also spares them the rounding of a trip to
                // light and back.
                if (al <= 0) continue;
                const float fg = float(col[size_t(k)] * fade);
                if (how == Blend::Plain)
                    p[k] = p[k] * (1 - al) + fg * al;
                else
                    p[k] = from_light(to_light(p[k], how) * (1 - al) + to_light(fg, how) * al, how);
            }
        }
    }
}

const char32_t* const NAMES[] = {U"달빛기사", U"하늘", U"Ranger",   U"검은별",
                                 U"토끼",     U"Mint", U"봄날의곰", U"소금빵"};
const char32_t* const WORDS[] = {U"안녕하세요",     U"보스", U"잡으러", U"가요",   U"ㅋㅋㅋ", U"10시에",
                                 U"모여요",         U"오늘", U"레이드", U"갑니다", U"lv85",   U"OK",
                                 U"감사합니다",     U"파티", U"구해요", U"좋아요", U"내일",   U"봐요",
                                 U"Hello",          U"2차",  U"준비",   U"완료",   U"먼저",   U"갈게요",
                                 U"수고하셨습니다", U"힐러", U"있나요", U"ㅎㅎ",   U"던전",   U"3시"};
const char32_t* const MARKS[] = {U"!", U"?", U"~", U"^^", U"...", U"!!", U"?!", U","};
// No whole name or word here occurs in the lists above, though single characters do recur.
const char32_t* const UNSEEN_NAMES[] = {U"파도소리", U"Juno",       U"붉은여우", U"새벽녘",
                                        U"Pixel",    U"고양이집사", U"은방울",   U"Kite77"};
const char32_t* const UNSEEN_WORDS[] = {
    U"반갑습니다", U"지금",     U"출발해요", U"ㅠㅠ",       U"9시반",    U"환영해요", U"저녁",   U"먹고",
    U"올게요",     U"xp2배",    U"GG",       U"축하드려요", U"장비",     U"맞춰요",   U"대기중", U"잠깐만요",
    U"Thanks",     U"5인",      U"모집",     U"퀘스트",     U"같이해요", U"ㅇㅋ",     U"12:30",  U"물약",
    U"사세요",     U"드릴게요", U"성공!",    U"실패",       U"다음에",   U"정말?"};

// The array sizes are deduced, so the index ranges follow the name and word lists when they grow.
// The range for MARKS is written out as 0 to 7 and must be kept in step with it by hand.
template <size_t NN, size_t NW>
KitLine line_from(std::mt19937& rng, int glyphs, const char32_t* const (&names)[NN],
                  const char32_t* const (&words)[NW], bool marks = false) {
    std::uniform_int_distribution<int> ni(0, int(NN) - 1), wi(0, int(NW) - 1), mi(0, 7), coin(0, 3);
    KitLine l;
    l.name = QString::fromStdU32String(names[ni(rng)]);
    std::u32string msg;
    // The name and one more glyph come off the target, and at least one is left for the message.
    // With 12 glyphs and a name of 4 the budget is 7.
    const int budget = std::max(1, glyphs - int(l.name.toUcs4().size()) - 1);
    while (true) {
        std::u32string w = words[wi(rng)];
        // The coin is tossed only when marks are wanted, so plain lines use up no draws for it.
        // One word in four gets a mark.
        if (marks && coin(rng) == 0) w += MARKS[mi(rng)];
        const int have = int(msg.size()) - int(std::count(msg.begin(), msg.end(), U' '));
        // Spaces don't count towards the budget. With a budget of 7, a word of 5 and one of 2 fill
        // it exactly, while a second word of 3 is discarded and ends the line. The first word is
        // accepted at any length, so the message is never empty.
        if (!msg.empty() && have + int(w.size()) > budget) break;
        if (!msg.empty()) msg.push_back(U' ');
        msg += w;
        if (have + int(w.size()) >= budget) break;
    }
    l.msg = QString::fromStdU32String(msg);
    return l;
}

// The display's blur and the grab's noise over the finished frame.
void finish(cv::Mat& frame, const Look& look, std::mt19937& rng) {
    // The zero kernel size makes OpenCV derive it from the sigma. Blur comes before noise,
    // otherwise it would smooth the noise away.
    if (look.blur > 0)
        cv::GaussianBlur(frame, frame, cv::Size(0, 0), look.blur, look.blur, cv::BORDER_REPLICATE);
    // Skipping zero also matters for the distribution, which requires a positive deviation.
    if (look.noise > 0) {
        std::normal_distribution<float> nd(0, float(look.noise));
        for (int y = 0; y < frame.rows; ++y) {
            float* p = frame.ptr<float>(y);
            for (int x = 0; x < 3 * frame.cols; ++x) p[x] = std::clamp(p[x] + nd(rng), 0.f, 255.f);
        }
    }
}

}  // namespace

// Distance between line tops, with halves rounded up: size 13 gives 19.5 and so 20.
int pitch_of(int size) {
    return int(std::lround(size * 1.5));
}

KitFrame make_frame(const Look& look, const std::vector<KitLine>& lines, int width, int height, int chat_x,
                    int bottom_margin) {
    // Draws a frame at the size divided by scale, then resizes it. With scale 1.25, size 20 is
    // drawn at 16 and a width of 1000 at 800. The inner call has scale 1, so the recursion goes
    // one level deep.
    if (look.scale != 1.0) {
        // The game draws at the unscaled size and resolution; the display resamples the frame.
        Look base = look;
        base.scale = 1.0;
        // Blur and noise are held back here and applied once, after the resize, at the final
        // resolution.
        base.blur = 0;
        base.noise = 0;
        base.size = int(std::lround(look.size / look.scale));
        base.panel_w = int(std::lround(look.panel_w / look.scale));
        const auto at = [&](int v) { return int(std::lround(v / look.scale)); };
        KitFrame small = make_frame(base, lines, at(width), at(height), at(chat_x), at(bottom_margin));
        KitFrame out;
        cv::resize(small.frame, out.frame, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
        out.chat_x = chat_x;
        // Taken from the drawn pitch, not from pitch_of(look.size), because rounding can part
        // them. Size 13 at scale 1.25 is drawn at 10 with pitch 15, which becomes 19, while
        // pitch_of(13) is 20.
        out.pitch = int(std::lround(small.pitch * look.scale));
        for (KitTruth t : small.lines) {
            t.top = int(std::lround(t.top * look.scale));
            out.lines.push_back(t);
        }
        Look rest = look;
        rest.scale = 1.0;
        // The inner call has already used a generator started from the plain seed, so the noise
        // gets a different but still repeatable one.
        std::mt19937 rng(look.seed * 7919u + 17u);
        finish(out.frame, rest, rng);
        return out;
    }
    KitFrame out;
    out.frame = cv::Mat(height, width, CV_32FC3);
    out.chat_x = chat_x;
    out.pitch = pitch_of(look.size);
    // One generator serves the background first and the noise last. An extra draw in between would
    // change the noise of every seed.
    std::mt19937 rng(look.seed);
    background(out.frame, rng);
    Face f(look.font_path, look.size);
    const int n = int(lines.size());
    if (look.panel) {
        // The panel starts 8 pixels left of the text and 4 above the first line, and reaches down
        // to the frame's bottom. A panel_w of 0 or less runs it to the right edge.
        const int x0 = std::max(0, chat_x - 8);
        const int x1 = look.panel_w > 0 ? std::min(width, x0 + look.panel_w) : width;
        const int y0 = std::max(0, height - bottom_margin - n * out.pitch - 4);
        if (x1 > x0 && y0 < height)
            out.frame(cv::Range(y0, height), cv::Range(x0, x1))
                .setTo(cv::Scalar((*look.panel)[0], (*look.panel)[1], (*look.panel)[2]));
    }
    // Lines are stacked up from the bottom. With height 200, margin 10, pitch 30 and three lines,
    // the tops are 100, 130 and 160. A line that would start above the frame is neither drawn nor
    // recorded, so the truth can hold fewer lines than were passed in.
    for (int i = 0; i < n; ++i) {
        const KitLine& l = lines[i];
        const int top = height - bottom_margin - (n - i) * out.pitch;
        if (top < 0) continue;
        const int baseline = top + int(std::lround(look.size * 1.05));
        // The space is drawn even when the prefix is empty, so the text then starts one space to
        // the right of chat_x.
        const QString full = l.prefix + QStringLiteral(" ") + l.text();
        const cv::Mat cov = coverage(f, full, look, height, width, chat_x, baseline);
        // The dark ring is the text's coverage grown by one pixel on each side and strengthened:
        // 0.5 becomes 0.75, and from about 0.67 it is solid. It goes down before the text, which
        // would otherwise be covered by it.
        if (l.style == Style::Outline) {
            cv::Mat ring;
            cv::Mat k = cv::Mat::ones(3, 3, CV_8U);
            cv::dilate(cov, ring, k);
            cv::Mat ring_cov = cv::min(ring * 1.5, 1.0);
            blend(out.frame, ring_cov, {12, 10, 14}, 1.0, look.blend);
        }
        if (l.style == Style::Bright) {
            // The tab's lighter panel behind the line.
            cv::Mat cell = out.frame.rowRange(std::max(0, top - 2), std::min(height, top + out.pitch));
            // cell shares its pixels with the frame, so this assignment changes the frame itself
            // across its full width. A value of 20 becomes 72. It has to happen before the text is
            // blended, or the text would be washed out too.
            cell = cell * 0.5 + cv::Scalar(62, 60, 66);
        }
        blend(out.frame, cov, l.colour, l.fade, look.blend);
        out.lines.push_back({top, l});
    }
    finish(out.frame, look, rng);
    return out;
}

// Counts the insertions, deletions and replacements that turn one text into the other, by code
// point, keeping only two rows of the table. After each swap the finished row is in prev, which
// also gives the right answer when a is empty: the length of b.
int edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

// Fractions are cut off, so 127.9 is stored as 127. Channels are written in their stored order as
// red, green and blue.
void save_png(const cv::Mat& frame, const QString& path) {
    QImage im(frame.cols, frame.rows, QImage::Format_RGB888);
    for (int y = 0; y < frame.rows; ++y) {
        const float* p = frame.ptr<float>(y);
        uchar* o = im.scanLine(y);
        for (int x = 0; x < 3 * frame.cols; ++x) o[x] = uchar(std::clamp(p[x], 0.f, 255.f));
    }
    im.save(path);
}

// Builds a line with fixed text; fields not set here keep their defaults.
KitLine link_line(const QString& name, const QString& phrase, Colour colour) {
    KitLine l;
    l.name = name;
    l.msg = phrase;
    l.colour = colour;
    return l;
}

KitLine random_line(std::mt19937& rng, int glyphs) {
    return line_from(rng, glyphs, NAMES, WORDS);
}

// Draws from the same lists as random_line, but the marks take extra draws, so the same generator
// state soon leads to different lines.
KitLine zoo_line(std::mt19937& rng, int glyphs) {
    return line_from(rng, glyphs, NAMES, WORDS, true);
}

KitLine unseen_line(std::mt19937& rng, int glyphs) {
    return line_from(rng, glyphs, UNSEEN_NAMES, UNSEEN_WORDS, true);
}

// Built once on first use, so the reference stays valid. The short entries are filled by position:
// 0.25 lands in the x origin, 1.25 in the scale and the last 0.5 in the blur. Reordering the
// fields of ZooLook would silently change them.
const std::vector<ZooLook>& zoo() {
    static const std::vector<ZooLook> z = [] {
        std::vector<ZooLook> v;
        ZooLook own{"ft none"};
        // Only this first entry carries the own flag.
        own.own = true;
        v.push_back(own);
        ZooLook l{"ft light"};
        l.light_hint = true;
        v.push_back(l);
        v.push_back({"ft normal", Raster::FtHinted});
        v.push_back({"ft mono", Raster::FtMono});
        v.push_back({"ft lcd", Raster::FtLcd});
        v.push_back({"qt raster", Raster::Qt});
        v.push_back({"stb truetype", Raster::Stb});
        v.push_back({"linear light", Raster::Kit, false, Blend::Linear});
        v.push_back({"gamma 1.8", Raster::Kit, false, Blend::Gamma18});
        v.push_back({"gamma 2.2", Raster::Kit, false, Blend::Gamma22});
        v.push_back({"x 1/4", Raster::Kit, false, Blend::Plain, 0.25});
        v.push_back({"x 1/2", Raster::Kit, false, Blend::Plain, 0.5});
        v.push_back({"x 3/4", Raster::Kit, false, Blend::Plain, 0.75});
        v.push_back({"scale 125%", Raster::Kit, false, Blend::Plain, 0, 1.25});
        v.push_back({"blur 0.5", Raster::Kit, false, Blend::Plain, 0, 1.0, 0.5});
        return v;
    }();
    return z;
}

// Turns a zoo entry into a full Look on a dark panel. A nonzero x origin is drawn into the
// outlines as a fraction, since rounding 0.25 to whole pixels would lose it. Settings not named
// here, such as noise and gamma, keep their defaults.
Look zoo_look(const ZooLook& z, const QString& font_path, int size, unsigned seed) {
    Look look{font_path, size};
    look.seed = seed;
    look.raster = z.raster;
    look.light_hint = z.light_hint;
    look.blend = z.blend;
    look.sx = z.x_origin;
    look.raster_sx = z.x_origin != 0;
    look.scale = z.scale;
    look.blur = z.blur;
    look.panel = Colour{16, 18, 26};
    look.panel_w = 900;
    return look;
}

// Returns how many truth characters are outside known, spaces aside, and how many of those were
// misread or left out. Reading "ab" for the truth "axb" with "ab" known gives {1, 1}: only x
// counts, and it is absent from the reading.
std::pair<long, long> misses_outside(const std::u32string& read, const std::u32string& truth,
                                     const std::u32string& known) {
    const size_t n = read.size(), m = truth.size();
    // The whole table is kept, unlike in edit_distance, because the walk back needs every row to
    // line up the two texts.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = int(i);
    for (size_t j = 0; j <= m; ++j) d[0][j] = int(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (read[i - 1] != truth[j - 1])});
    long chars = 0, missed = 0;
    size_t i = n, j = m;
    // Walks from the end and prefers pairing two characters when several paths cost the same. Once
    // the truth is used up, leftover read characters can't add to either count.
    while (j > 0) {
        const bool outside = truth[j - 1] != U' ' && known.find(truth[j - 1]) == std::u32string::npos;
        if (i > 0 && d[i][j] == d[i - 1][j - 1] + (read[i - 1] != truth[j - 1])) {
            chars += outside;
            missed += outside && read[i - 1] != truth[j - 1];
            --i, --j;
        } else if (d[i][j] == d[i][j - 1] + 1) {
            chars += outside;
            missed += outside;
            --j;
        } else {
            // An extra character in the reading is passed over uncounted. This is reached only
            // with i above 0, since in row 0 the step before it always fits.
            --i;
        }
    }
    return {chars, missed};
}

}  // namespace kit
