/*
 * Draws synthetic frames of a boss health bar, along with the truth that a reader of such a frame
 * is expected to find. render() paints a background, then one decoy or the bar with its name and
 * covers, and converts the picture to a matrix at the end. The name's scale is found by trial:
 * fit_scale() draws it on a scratch bar, measures it with first_group_width() and corrects until
 * it holds its share of the bar. Random placements come from one seeded generator handed from
 * painter to painter, so adding or reordering a draw changes what follows it. The kit_fight
 * functions and cover_late() turn a moment of a looping fight into a spec for render().
 */
#include "bar_kit.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

#include "ui/medal_colors.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <QFile>

namespace barkit {

namespace {

struct Fonts {
    QString title, gothic, bold;
};

// The files are registered once, on the first call, and the family names kept for good. Qt's font
// database needs a running QGuiApplication, so that must exist before the first name is drawn.
const Fonts& fonts() {
    static const Fonts f = [] {
        auto add = [](const char* path, const char* fallback) {
            // A file that can't be loaded gives the id -1; the fallback family name then leaves
            // the choice of an installed font to Qt.
            const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
            const QStringList fam = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            return fam.isEmpty() ? QString::fromUtf8(fallback) : fam.first();
        };
        return Fonts{add("/usr/share/fonts/truetype/unfonts-core/UnBatangBold.ttf", "UnBatang"),
                     add("/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "NanumGothic"),
                     add("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf", "NanumGothic")};
    }();
    return f;
}

// The width of the name's first group over the bar's width, inside the reader's known ranges.
const double RATIO[4][2] = {{0.17875, 0.20075}, {0.26295, 0.29765}, {0.27025, 0.30645}, {0.0548, 0.06155}};
// The bar's width over its height, per boss: the name's height must fit inside.
const double ASPECT[4] = {13.5, 13.0, 10.6, 13.5};

struct Rgb {
    int r, g, b;
};
// Indexed by health band: 0 is the layer for health above 80, 4 the one for the last 20 points,
// and 5 the grey left behind when no layer remains.
const Rgb LAYERS[6] = {{150, 58, 212}, {40, 96, 224}, {40, 196, 60},
                       {232, 198, 44}, {214, 6, 6},   {92, 92, 96}};

// Gives 1.0 at a height of 1080 with ui 1; a height of 1440 gives 1.333, so sizes follow the
// height and never the width.
double ui_scale(int height, double ui) {
    return height / 1080.0 * ui;
}

// Pixel size keeps the letters independent of the screen's DPI, and without hinting their outlines
// keep their proportions when scaled.
QFont font_px(const QString& family, int px) {
    QFont f(family);
    f.setPixelSize(px);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The name as painter paths at pixel size 100: the first group, then what follows it (the last
// boss's title stands apart from the rest of its name, more than a letter's height away).
struct NamePaths {
    // Each path starts at its own origin; paint_name_at() moves the rest into place. An empty rest
    // means that the name isn't split.
    QPainterPath first, rest;
    double gap = 0;  // in units of the bar's height
};

NamePaths name_paths(const QString& text, int font, bool split) {
    const QFont f = font_px(font == 0 ? fonts().title : fonts().gothic, 100);
    NamePaths p;
    if (split) {
        // A split text must contain a space: with none, sp is -1 and Qt returns the whole text for
        // both halves.
        const int sp = text.indexOf(' ');
        p.first.addText(0, 0, f, text.left(sp));
        p.rest.addText(0, 0, f, text.mid(sp + 1));
        p.gap = 1.25;
    } else {
        p.first.addText(0, 0, f, text);
    }
    return p;
}

// Writes the pixels directly, so a painter's transform, clip and antialiasing don't apply; parts
// of r outside the image are skipped. The image must have 32-bit pixels.
void shade_fill(QImage& img, const cv::Rect& r, double hp, int band_override, unsigned seed) {
    // band_override ≥ 0 paints one layer over all (panels); otherwise the health's two layers.
    int band = 5;
    // With health at 0 or below, band 5 and a front of 0 stand, and the whole bar comes out in the
    // grey of the last layer.
    double front = 0;
    if (band_override >= 0) {
        band = band_override;
        front = r.width;
    } else if (hp > 0) {
        // The bounds belong to the lower band: 80 is already band 1. Health 50 gives band 2 with
        // base 40, so the front lies at (50 - 40) / 20, half the width: green on the left, yellow
        // showing behind it on the right.
        band = hp > 80 ? 0 : hp > 60 ? 1 : hp > 40 ? 2 : hp > 20 ? 3 : 4;
        const double base = 80.0 - 20.0 * band;
        front = std::min(1.0, (hp - base) / 20.0) * r.width;
    }
    const Rgb fc = LAYERS[band];
    const Rgb bc = band_override >= 0 ? fc : band >= 4 ? LAYERS[5] : LAYERS[band + 1];
    const double phase = (seed % 17) * 0.37;
    for (int y = 0; y < r.height; ++y) {
        const int yy = r.y + y;
        if (yy < 0 || yy >= img.height()) continue;
        // v runs from about -1 at the top row to 1 at the bottom, so the parabola below gives 0.8
        // of the brightness at the edges and the full colour in the middle.
        const double v = (y + 0.5) / r.height * 2.0 - 1.0;
        const double fr = 0.80 + 0.20 * (1.0 - v * v);
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
        for (int x = 0; x < r.width; ++x) {
            const int xx = r.x + x;
            if (xx < 0 || xx >= img.width()) continue;
            // The share of the front colour in this column. With the front at 50.3, column 49 gets
            // 1, column 50 gets 0.3 and column 51 gets 0, so the edge moves by less than a pixel.
            const double a = std::clamp(front - x, 0.0, 1.0);
            // A ripple of 3 percent along the bar, its phase taken from the seed, keeps the fill
            // from being perfectly flat.
            const double k = fr * (1.0 + 0.03 * std::sin(x * 0.7 + phase));
            auto ch = [&](int f, int b) {
                return std::clamp(static_cast<int>(std::lround((a * f + (1 - a) * b) * k)), 0, 255);
            };
            line[xx] = qRgb(ch(fc.r, bc.r), ch(fc.g, bc.g), ch(fc.b, bc.b));
        }
    }
}

// The reader's idea of a text pixel, for the kit's own fitting of the name to its ratio.
bool whitish(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Bright and nearly colourless: the name's 246, 246, 244 passes with a spread of 2, while the
    // yellow layer's 232, 198, 44 fails with 188 and the grey layer is too dark.
    return mx > 170 && mx - mn < 70;
}

// Walks the columns from the left and returns the span from the first to the last text column of
// the first group, or 0 if there is none. The bar must lie wholly inside the image, as the pixels
// are read without a bounds check.
int first_group_width(const QImage& img, const cv::Rect& bar) {
    // Rows near the top and bottom edge are left out, 12 percent of the height each but at least 2
    // pixels.
    const int c = std::max(2, static_cast<int>(0.12 * bar.height));
    int first = -1, last = -1;
    for (int x = 0; x < bar.width; ++x) {
        bool any = false;
        for (int y = c; y < bar.height - c && !any; ++y) any = whitish(img.pixel(bar.x + x, bar.y + y));
        if (!any) continue;
        if (first < 0) {
            first = last = x;
        } else if (x - last <= 0.9 * bar.height) {
            last = x;
        } else {
            // A step of more than 0.9 bar heights ends the group. On a bar 40 high that is more
            // than 36 columns, and the split name's title stands 50 away, so the rest of the name
            // isn't counted.
            break;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Indexed by the same font number as in name_paths(): 0 the title face, 1 the gothic one. The
// order must stay in step with it, or the two ways of drawing would use different faces.
const char* const FONT_FILES[2] = {"/usr/share/fonts/truetype/unfonts-core/UnBatangBold.ttf",
                                   "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"};

// The name as stb_truetype's coverage at pixel height 100, in white with the alpha of its ink:
// another rasteriser's letters than Qt's or the templates' FreeType.
struct NameBitmap {
    QImage first, rest;  // ARGB32, white; the rest empty but for the last boss's split name
};

// Sets the glyphs along one baseline by their advances, without kerning, and crops the result to
// its ink on the left and right only. The full height is kept so that two words from one font
// still share a baseline.
QImage word_bitmap(const stbtt_fontinfo& fi, const QString& text) {
    const float scale = stbtt_ScaleForPixelHeight(&fi, 100);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&fi, &asc, &desc, &gap);
    const int base = static_cast<int>(std::ceil(asc * scale)) + 2;
    // stb_truetype gives the descent as a negative number, hence the minus sign.
    const int height = base + static_cast<int>(std::ceil(-desc * scale)) + 2;
    std::vector<std::pair<int, uint>> placed;
    double pen = 0;
    for (uint cp : text.toUcs4()) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&fi, static_cast<int>(cp), &adv, &lsb);
        // Only the placed position is rounded, not the pen, so errors don't add up: advances of
        // 10.4 give 0, 10 and 21 rather than 0, 10 and 20.
        placed.push_back({static_cast<int>(std::lround(pen)), cp});
        pen += adv * scale;
    }
    const int width = static_cast<int>(pen) + 8;
    QImage ink(width, height, QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    // Starting with lo above hi marks the state without ink; the first inked pixel brings them
    // together.
    int lo = width, hi = 0;
    for (const auto& [x, cp] : placed) {
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&fi, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        // A space has an empty box: it moves the pen but has nothing to draw.
        if (gw <= 0 || gh <= 0) continue;
        std::vector<unsigned char> bmp(static_cast<size_t>(gw * gh));
        stbtt_MakeCodepointBitmap(&fi, bmp.data(), gw, gh, gw, scale, scale, static_cast<int>(cp));
        for (int yy = 0; yy < gh; ++yy)
            for (int xx = 0; xx < gw; ++xx) {
                const int px = x + x0 + xx, py = base + y0 + yy;
                const int a = bmp[static_cast<size_t>(yy * gw + xx)];
                if (px < 0 || px >= width || py < 0 || py >= height || a == 0) continue;
                // Where the boxes of neighbouring glyphs overlap, the stronger coverage stays, so
                // a later glyph can't thin out an earlier one.
                ink.setPixel(px, py, qRgba(255, 255, 255, std::max(qAlpha(ink.pixel(px, py)), a)));
                lo = std::min(lo, px);
                hi = std::max(hi, px);
            }
    }
    // A text without ink gives a null image, which paint_bitmap_at() skips.
    return lo > hi ? QImage() : ink.copy(lo, 0, hi - lo + 1, height);
}

// Renders each name once per font and split, then hands out copies, which share their pixels
// through QImage. The lock covers the whole body, since the font data and the memo are both shared
// statics.
NameBitmap name_bitmap(const QString& text, int font, bool split) {
    static std::mutex m;
    static std::map<std::tuple<QString, int, bool>, NameBitmap> memo;
    std::lock_guard<std::mutex> g(m);
    const auto key = std::make_tuple(text, font, split);
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    // stbtt_fontinfo points into the file's bytes instead of copying them, so the data must live
    // as long as the info and must not be changed after the init.
    static QByteArray data[2];
    static stbtt_fontinfo info[2];
    static bool ready[2] = {false, false};
    if (!ready[font]) {
        QFile f(QString::fromUtf8(FONT_FILES[font]));
        if (f.open(QIODevice::ReadOnly)) data[font] = f.readAll();
        ready[font] = !data[font].isEmpty() &&
                      stbtt_InitFont(&info[font],
                                     reinterpret_cast<const unsigned char*>(data[font].constData()), 0) != 0;
    }
    NameBitmap out;
    // This result isn't stored in the memo, and ready stays false, so a later call tries the file
    // again.
    if (!ready[font]) return out;
    if (split) {
        const int sp = text.indexOf(' ');
        out.first = word_bitmap(info[font], text.left(sp));
        out.rest = word_bitmap(info[font], text.mid(sp + 1));
    } else {
        out.first = word_bitmap(info[font], text);
    }
    memo[key] = out;
    return out;
}

void paint_bitmap_at(QPainter& p, const NameBitmap& n, const cv::Rect& bar, double k) {
    // The same left start as in paint_name_at(): on a bar 44 high, 20 + 3 = 23 pixels in. Change
    // both together.
    const double x0 = bar.x + std::round(0.45 * bar.height) + 3;
    // One height serves both words, as word_bitmap() gives the same height for each text of a
    // font.
    const double h = n.first.height() * k;
    const double y0 = bar.y + (bar.height - h) / 2.0;
    const double shadow = std::max(1.0, bar.height / 28.0);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    double x = x0;
    for (const QImage* word : {&n.first, &n.rest}) {
        if (word->isNull()) continue;
        QImage dark = *word;
        {
            QPainter q(&dark);
            // SourceIn keeps the alpha of the letters and replaces their colour, which turns the
            // copy into a shadow of the same shape. The inner scope ends this painter before the
            // copy is drawn.
            q.setCompositionMode(QPainter::CompositionMode_SourceIn);
            q.fillRect(dark.rect(), QColor(22, 14, 30));
        }
        const double w = word->width() * k;
        p.drawImage(QRectF(x + shadow, y0 + shadow, w, h), dark);
        p.drawImage(QRectF(x, y0, w, h), *word);
        x += w + 1.25 * bar.height;  // the title stands apart from the rest of the name
    }
    p.restore();
}

void paint_name_at(QPainter& p, const NamePaths& n, const cv::Rect& bar, double k) {
    const QRectF b1 = n.first.boundingRect();
    const QRectF b2 = n.rest.boundingRect();
    // The bounds of an empty rest are a rectangle at 0, which would pull the centring off, so they
    // only count for a split name.
    const double top = std::min(b1.top(), n.rest.isEmpty() ? b1.top() : b2.top());
    const double bottom = std::max(b1.bottom(), n.rest.isEmpty() ? b1.bottom() : b2.bottom());
    const double x0 = bar.x + std::round(0.45 * bar.height) + 3;
    // y0 is the baseline that puts the middle of the ink on the middle of the bar. Ink from -80 to
    // 10 at k 0.4 has its middle at -14, so the baseline goes 14 pixels below the bar's centre.
    const double y0 = bar.y + bar.height / 2.0 - (top + bottom) / 2.0 * k;
    // White letters with a dark drop shadow.
    const double shadow = std::max(1.0, bar.height / 28.0);
    p.save();
    p.translate(x0 - b1.left() * k, y0);
    p.scale(k, k);
    // Both words get their shadow in the first pass and their white in the second, so no shadow
    // falls on a letter. The save inside the loop undoes the shift for the second word before the
    // next pass.
    for (int pass = 0; pass < 2; ++pass) {
        p.save();
        auto draw = [&](const QPainterPath& path) {
            // The painter is already scaled by k, so lengths meant in pixels are divided by k here
            // and below.
            if (pass == 0)
                p.fillPath(path.translated(shadow / k, shadow / k), QColor(22, 14, 30));
            else {
                // A hair of stroke keeps thin strokes solid white over the red layer too.
                p.fillPath(path, QColor(246, 246, 244));
                p.strokePath(path, QPen(QColor(246, 246, 244), 0.45 / k));
            }
        };
        draw(n.first);
        if (!n.rest.isEmpty()) {
            // Puts the left ink edge of the rest exactly the gap, 1.25 bar heights, after the
            // right ink edge of the first group.
            p.translate(b1.right() - b2.left() + n.gap * bar.height / k, 0);
            draw(n.rest);
        }
        p.restore();
    }
    p.restore();
}

// The scale that gives the name's first group its ratio of the bar's width, fitted on a scratch
// bar; remembered per name, font, drawing and bar size.
double fit_scale(const QString& text, int font, bool split, int how, const cv::Rect& size, double ratio) {
    static std::mutex m;
    static std::map<std::tuple<QString, int, int, int, int>, double> memo;
    // Split and ratio aren't part of the key, so they must follow from the text, font and size. A
    // caller using another ratio for the same key would get the earlier scale back.
    const auto key = std::make_tuple(text, font, how, size.width, size.height);
    {
        // The lock is held for the lookup only, not for the slow fitting. Two threads may fit the
        // same key at once; both reach the same scale, and the second store changes nothing.
        std::lock_guard<std::mutex> g(m);
        if (auto it = memo.find(key); it != memo.end()) return it->second;
    }
    const NamePaths n = name_paths(text, font, split);
    const NameBitmap nb = how == 1 ? name_bitmap(text, font, split) : NameBitmap{};
    const double want = ratio * size.width;
    // The first guess comes from the width at size 100: to get 120 pixels from a name 400 wide, k
    // starts at 0.3. The floor of 1 avoids a division by zero for a name without width.
    double k = want / std::max(1.0, how == 1 ? nb.first.width() : n.first.boundingRect().width());
    const cv::Rect at(0, 0, size.width, size.height);
    // Small letters grow by whole columns, so the steps can swing about the aim: the nearest kept.
    double best_k = k, best_off = 1e9;
    for (int i = 0; i < 10; ++i) {
        QImage img(size.width, size.height, QImage::Format_RGB32);
        // Full health and a fixed seed make the scratch bar the same each time, so the remembered
        // scale doesn't depend on the frame that asked for it first.
        shade_fill(img, at, 100.0, -1, 1);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            if (how == 1)
                paint_bitmap_at(p, nb, at, k);
            else
                paint_name_at(p, n, at, k);
        }
        const int got = first_group_width(img, at);
        // No text pixel was found, so there is no width to correct by, and dividing by it must be
        // avoided.
        if (got <= 0) break;
        if (std::abs(got - want) < best_off) {
            best_off = std::abs(got - want);
            best_k = k;
        }
        if (std::abs(got - want) < 0.5) break;
        // Past the first steps, half steps: a swing between two widths closes in.
        k *= i < 4 ? want / got : std::sqrt(want / got);
    }
    k = best_k;
    std::lock_guard<std::mutex> g(m);
    memo[key] = k;
    return k;
}

// The fit uses only the bar's size; its position matters just for the painting. With how at 1 the
// name comes from stb_truetype's bitmaps, otherwise from Qt's outlines.
void paint_name(QPainter& p, const QString& text, int font, bool split, const cv::Rect& bar, double ratio,
                int how = 0) {
    const double k = fit_scale(text, font, split, how, bar, ratio);
    if (how == 1 && !name_bitmap(text, font, split).first.isNull())
        paint_bitmap_at(p, name_bitmap(text, font, split), bar, k);
    else
        paint_name_at(p, name_paths(text, font, split), bar, k);
}

// Fills the whole rectangle, not just a rim, so it must be painted before shade_fill() covers the
// inside.
void paint_frame_border(QPainter& p, const cv::Rect& r, double s) {
    const int b = std::max(2, static_cast<int>(std::lround(2 * s)));
    p.fillRect(QRect(r.x - b, r.y - b, r.width + 2 * b, r.height + 2 * b), QColor(18, 16, 22));
}

void paint_background(QPainter& p, int w, int h, std::mt19937& rng) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(58, 74, 92));
    g.setColorAt(0.55, QColor(70, 78, 70));
    g.setColorAt(1, QColor(74, 64, 46));
    p.fillRect(0, 0, w, h, g);
    std::uniform_real_distribution<double> u(0, 1);
    const QColor earth[] = {QColor(44, 70, 42), QColor(92, 86, 78), QColor(60, 48, 36), QColor(120, 110, 86),
                            QColor(30, 34, 30)};
    // Pen and brush are set without a save, so they stay on the painter after the return; later
    // painters have to set their own.
    for (int i = 0; i < 14; ++i) {
        p.setBrush(earth[rng() % 5]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(u(rng) * w, h * (0.3 + 0.7 * u(rng)), w * (0.05 + 0.15 * u(rng)),
                             h * (0.04 + 0.12 * u(rng))));
    }
    // The game's own panels: a skill row at the bottom and a chat box at the left.
    p.fillRect(QRectF(w * 0.3, h * 0.93, w * 0.4, h * 0.06), QColor(20, 22, 28));
    for (int i = 0; i < 10; ++i)
        p.fillRect(QRectF(w * (0.305 + 0.039 * i), h * 0.935, w * 0.034, h * 0.05),
                   QColor(60 + rng() % 80, 60 + rng() % 60, 40 + rng() % 40));
    p.fillRect(QRectF(w * 0.01, h * 0.62, w * 0.26, h * 0.28), QColor(14, 16, 20, 200));
}

// With cross set, baselines fall between 1.8 bar heights above the bar's top and 1.1 below it, so
// numbers can run over the name and fill. Otherwise they lie 4 pixels to about 1.6 heights above
// the bar.
void paint_damage(QPainter& p, const cv::Rect& bar, double s, std::mt19937& rng, int n, bool cross, int font,
                  double size) {
    std::uniform_real_distribution<double> u(0, 1);
    const QColor fills[] = {QColor(255, 214, 60), QColor(255, 140, 40), QColor(244, 244, 240)};
    for (int i = 0; i < n; ++i) {
        QPainterPath path;
        const int digits = 3 + static_cast<int>(rng() % 6);
        QString num;
        for (int d = 0; d < digits; ++d) num += QChar('0' + static_cast<int>(rng() % 10));
        path.addText(0, 0,
                     font_px(font == 1 ? fonts().title : fonts().bold,
                             std::max(10, static_cast<int>(bar.height * size * (0.7 + 0.4 * u(rng))))),
                     num);
        const QRectF b = path.boundingRect();
        // The number stays within the bar's width where it fits; one wider than the bar starts
        // within a pixel of the left edge.
        const double x = bar.x + u(rng) * std::max(1.0, bar.width - b.width());
        // Digits have no descent: a baseline above the bar keeps them off it.
        const double y = cross ? bar.y - 1.8 * bar.height + u(rng) * 2.9 * bar.height
                               : bar.y - 4 - u(rng) * 1.6 * bar.height;
        p.save();
        p.translate(x - b.left(), y);
        p.setPen(QPen(QColor(34, 10, 8), std::max(1.5, 2.0 * s)));
        p.setBrush(fills[rng() % 3]);
        p.drawPath(path);
        p.restore();
    }
}

void paint_tooltip(QPainter& p, const cv::Rect& bar, std::mt19937& rng, double size, double alpha,
                   std::optional<double> at) {
    std::uniform_real_distribution<double> u(0, 1);
    // A given position takes no number from the generator, so fixing it also shifts the random
    // values drawn afterwards, such as the panel's height on the bar.
    const double left = at ? *at : 0.45 + 0.35 * u(rng);
    const QRectF r(bar.x + bar.width * left, bar.y + bar.height * (u(rng) - 0.2), bar.width * 0.3 * size,
                   bar.height * 2.4 * size);
    p.fillRect(r, QColor(26, 28, 36, static_cast<int>(std::lround(255 * alpha))));
    // Only the border: a brush left from the background would fill the panel opaque.
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(110, 110, 120));
    p.drawRect(r);
    p.setPen(QColor(236, 236, 236));
    p.setFont(font_px(fonts().gothic, std::max(9, static_cast<int>(bar.height / 2 * size))));
    p.drawText(r.adjusted(6, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
               QString::fromUtf8("낡은 투구 +7\n방어력 212"));
}

void paint_cursor(QPainter& p, const cv::Rect& bar, double s, std::mt19937& rng, int shape,
                  std::optional<cv::Point2d> where) {
    std::uniform_real_distribution<double> u(0, 1);
    // The position is a fraction of the bar, not pixels: 0.06 and 0.25 on a bar of 600 by 44 is 36
    // right and 11 down. It marks the arrow's tip or the top of the other shapes.
    const QPointF at = where ? QPointF(bar.x + where->x * bar.width, bar.y + where->y * bar.height)
                             : QPointF(bar.x + u(rng) * bar.width, bar.y + u(rng) * bar.height);
    // Shape 3 is the plain arrow at 1.8 times the size; the floor of 0.6 keeps cursors at 12
    // pixels or more on small screens.
    const double k = 20 * std::max(0.6, s) * (shape == 3 ? 1.8 : 1.0);
    p.setPen(QPen(Qt::black, std::max(1.0, s)));
    p.setBrush(QColor(250, 250, 250));
    if (shape == 1) {
        // A pointing hand: a finger above a palm.
        QPainterPath hand;
        hand.addRoundedRect(QRectF(at.x() - 0.12 * k, at.y(), 0.24 * k, 0.6 * k), 0.1 * k, 0.1 * k);
        hand.addRoundedRect(QRectF(at.x() - 0.3 * k, at.y() + 0.45 * k, 0.7 * k, 0.55 * k), 0.15 * k,
                            0.15 * k);
        // Joins the two overlapping boxes into one outline; otherwise the pen would draw the
        // finger's edge across the palm.
        p.drawPath(hand.simplified());
    } else if (shape == 2) {
        // A text beam: a thin upright stroke with short bars at its ends.
        const double h = 1.1 * k, bw = 0.35 * k;
        p.setPen(QPen(Qt::black, std::max(2.0, 2.2 * s)));
        p.drawLine(QPointF(at.x(), at.y()), QPointF(at.x(), at.y() + h));
        p.drawLine(QPointF(at.x() - bw / 2, at.y()), QPointF(at.x() + bw / 2, at.y()));
        p.drawLine(QPointF(at.x() - bw / 2, at.y() + h), QPointF(at.x() + bw / 2, at.y() + h));
        // A thinner white line over the black one leaves a dark rim on both sides, so the beam
        // shows on light and dark ground.
        p.setPen(QPen(QColor(250, 250, 250), std::max(1.0, s)));
        p.drawLine(QPointF(at.x(), at.y()), QPointF(at.x(), at.y() + h));
    } else {
        QPolygonF arrow{{0, 0}, {0, 1.0}, {0.27, 0.75}, {0.45, 1.1}, {0.58, 1.04}, {0.4, 0.7}, {0.72, 0.7}};
        for (QPointF& q : arrow) q = at + q * k;
        p.drawPolygon(arrow);
    }
}

// Channels are stored as red, green, blue, not in OpenCV's usual blue-first order. The pixels are
// copied, so the matrix doesn't depend on the image's lifetime.
cv::Mat to_mat(const QImage& img) {
    cv::Mat m(img.height(), img.width(), CV_8UC3);
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        auto* dst = m.ptr<cv::Vec3b>(y);
        for (int x = 0; x < img.width(); ++x)
            dst[x] = {static_cast<uchar>(qRed(src[x])), static_cast<uchar>(qGreen(src[x])),
                      static_cast<uchar>(qBlue(src[x]))};
    }
    return m;
}

}  // namespace

// The width is rounded to an even number and the height follows from the boss's aspect. At 1920 by
// 1080 with ui 1, boss 0 gets 600 by 44 at 660, 842, while boss 2 gets a height of 57.
cv::Rect bar_rect(int width, int height, double ui, int boss) {
    const double s = ui_scale(height, ui);
    const int w = static_cast<int>(std::lround(600 * s / 2.0)) * 2;
    const int h = static_cast<int>(std::lround(w / ASPECT[std::clamp(boss, 0, 3)]));
    return {(width - w) / 2, static_cast<int>(std::lround(height * 0.78)), w, h};
}

Frame render(const Spec& s) {
    Frame out;
    std::mt19937 rng(s.seed);
    const double sc = ui_scale(s.height, s.ui);
    QImage img(s.width, s.height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paint_background(p, s.width, s.height, rng);
    const int boss = std::clamp(s.boss, 0, 3), font = std::clamp(s.font, 0, 1);
    const QString name = QString::fromUtf8(dorzan::FIGHT_BOSSES[static_cast<size_t>(boss)]);
    const double ratio = RATIO[boss][font];
    const cv::Rect bar = bar_rect(s.width, s.height, s.ui, boss);
    // The party bar and the purple panel take the place of the real bar even when s.bar is set,
    // and leave the truth's bar, health and boss at their defaults.
    if (s.decoy == Decoy::party_bar) {
        const int w = bar.width * 11 / 20, h = static_cast<int>(std::lround(w / ASPECT[boss]));
        const cv::Rect r(s.width / 25, static_cast<int>(s.height * 0.6), w, h);
        paint_frame_border(p, r, sc);
        shade_fill(img, r, 100.0, -1, s.seed);
        paint_name(p, name, font, boss == 3, r, ratio);
    } else if (s.decoy == Decoy::purple_panel) {
        const int w = static_cast<int>(s.width * 0.32), h = static_cast<int>(s.height * 0.22);
        const cv::Rect r((s.width - w) / 2, static_cast<int>(s.height * 0.6), w, h);
        shade_fill(img, r, 100.0, 0, s.seed);
        const cv::Rect line(r.x + w / 20, r.y + h / 8, w * 9 / 10, bar.height);
        paint_name(p, name, font, boss == 3, line, ratio * bar.width / line.width);
        p.setPen(QColor(240, 240, 240));
        p.setFont(font_px(fonts().gothic, std::max(9, bar.height / 2)));
        p.drawText(QRectF(r.x + w / 20, r.y + h / 2, w * 0.9, h * 0.4),
                   QString::fromUtf8("토벌 목표 : 1 / 1"));
    } else if (s.bar) {
        paint_frame_border(p, bar, sc);
        shade_fill(img, bar, s.hp, -1, s.seed);
        if (s.decoy == Decoy::untracked)
            paint_name(p, QString::fromUtf8("검은 늑대왕 카르곤"), font, false, bar, 0.2);
        else
            paint_name(p, name, font, boss == 3, bar, ratio, s.name_draw);
        // An untracked boss still has a bar to be found, so the truth gets its place, but neither
        // health nor boss.
        out.truth.bar = bar;
        if (s.decoy == Decoy::none) {
            out.truth.hp = std::max(0.0, s.hp);
            out.truth.boss = boss;
        }
        if (s.damage > 0)
            paint_damage(p, bar, sc, rng, s.damage, s.damage_cross, s.damage_font, s.damage_size);
        if (s.tooltip) paint_tooltip(p, bar, rng, s.tooltip_size, s.tooltip_alpha, s.tooltip_x);
        if (s.cursor) paint_cursor(p, bar, sc, rng, s.cursor_shape, s.cursor_at);
        // Damage numbers that stay above the bar don't count as a cover; only crossing ones do.
        out.truth.occluded = (s.damage > 0 && s.damage_cross) || s.tooltip || s.cursor;
    }
    // The painter must be finished before the pixels are changed and read directly below.
    p.end();
    if (s.dark) {
        out.truth.dark = true;
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            // Keeps 7 percent of each channel, rounded down: the name's 246 becomes 17. The truth
            // still holds the bar and health drawn before.
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb(qRed(line[x]) * 7 / 100, qGreen(line[x]) * 7 / 100, qBlue(line[x]) * 7 / 100);
        }
    }
    out.rgb = to_mat(img);
    return out;
}

// Full for 3 seconds, then a straight fall over 120, so t = 63 gives 50, then 12 seconds at 0. No
// value means that no bar is on screen, which is not the same as 0.
std::optional<double> kit_fight_hp(double t) {
    // Times before the start count as 0, and later ones wrap round to the next fight.
    const double at = std::fmod(std::max(0.0, t), KIT_FIGHT_LOOP);
    if (at < 3) return 100.0;
    if (at < 123) return std::max(0.0, 100.0 - (at - 3) / 120.0 * 100.0);
    if (at < 135) return 0.0;
    return std::nullopt;
}

Spec kit_fight_spec(double t, int width, int height, int boss, int font) {
    Spec s;
    s.width = width;
    s.height = height;
    s.boss = boss;
    s.font = font;
    const auto hp = kit_fight_hp(t);
    s.bar = hp.has_value();
    s.hp = hp.value_or(0.0);
    const double at = std::fmod(std::max(0.0, t), KIT_FIGHT_LOOP);
    s.damage = at >= 3 && at < 123 ? 2 : 0;
    // The seed changes ten times a second of t: 12.31 and 12.38 both give 123 and share their
    // background and placements.
    s.seed = static_cast<unsigned>(t * 10);
    return s;
}

// Expects a spec made by kit_fight_spec() for the same t and changes only its covers; without a
// bar it leaves the spec as it was.
void cover_late(Spec& s, double t) {
    const int sec = static_cast<int>(std::floor(std::fmod(std::max(0.0, t), KIT_FIGHT_LOOP)));
    if (!s.bar) return;
    // At second 95 the health is down to about 23, so crossing numbers cover the bar through the
    // last part of the fall.
    if (sec >= 95 && sec < 123) {
        s.damage = 3;
        s.damage_cross = true;
        s.damage_font = sec % 2;
        // Sizes go round 0.8, 1.05 and 1.3 while the font alternates, so six seconds show each
        // pairing once.
        s.damage_size = 0.8 + 0.25 * (sec % 3);
    } else if (sec >= 123) {
        s.cursor = true;
        s.cursor_shape = sec % 4;
        // Close to the left end, where the name begins: on a bar 600 wide the cursor's point is 36
        // pixels in and the name starts at about 23.
        s.cursor_at = cv::Point2d(0.06, 0.25);
    }
}

}  // namespace barkit
