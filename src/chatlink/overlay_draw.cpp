/*
 * Turns chat rows into a picture and puts it on screen, in one of two forms. Both take the same
 * path: sizes from the text size factor, fonts from the sizes, a width from place(), a layout that
 * wraps the rows, then a second place() call with the real height. The picture form paints one
 * translucent image with halos under the text and reuses it while its signature stays the same.
 * The canvas form repaints on each draw into two stacked windows, a plain fill behind and masked
 * text in front. Wrap results stay in the rows between draws, and the windows hand mouse drags to
 * the overlay.
 */
#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chatlink/overlay_draw.h"
#include "community/guild.h"
#include "hub/app.h"
#include "ui/anim.h"
#include "ui/fonts.h"
#include "ui/json_util.h"

namespace dorzan {

// The other sizes follow from the rounded px, not from the factor itself, so they agree with the
// font really used. For size 1.2, 16.8 becomes px 17, s is 17/14, rh is 32 (from 32.3), lh is 22
// (from 22.95) and foot_band is 18 (from 18.7).
OvlMetrics ovl_metrics(double size, bool canvas) {
    // Zero counts as the normal size; otherwise px would be 0 and the row heights with it.
    if (size == 0) size = 1.0;
    OvlMetrics m;
    m.px = static_cast<int>(std::nearbyint(14 * size));
    m.s = m.px / 14.0;
    m.rh = static_cast<int>(m.px * 1.9);
    m.lh = static_cast<int>(m.px * 1.35);
    m.foot_px = std::max(9, static_cast<int>(m.px * 0.72));
    m.foot_band = static_cast<int>(m.px * 1.1);
    m.nx = 10 + 13 * m.s + 8;
    // The picture form starts names on a whole pixel.
    if (!canvas) m.nx = static_cast<int>(m.nx);
    m.radius = std::max(6, static_cast<int>(10 * m.s));
    // At normal size the canvas pen is 1.4 wide and the picture pen 1; both have a floor of 1.
    m.lw = canvas ? std::max(1.0, 1.4 * m.s) : std::max(1, static_cast<int>(std::nearbyint(1.4 * m.s)));
    m.off = std::max(1, static_cast<int>(std::nearbyint(m.s)));
    return m;
}

// The fade is a straight line: 0.3 s after OVL_FADE_AT the result is (1 + OVL_DIM) / 2. The max
// then holds it at OVL_DIM, as the line itself would go on falling below zero.
double ovl_k(double age) {
    if (age < OVL_FADE_AT) return 1.0;
    return std::max(OVL_DIM, 1 - (age - OVL_FADE_AT) / 0.6 * (1 - OVL_DIM));
}

// The setting is a percentage: 80 gives 0.8 and 100 is cut to 0.95. A setting of 10 gives 0.1, but
// 0.3 in moving mode, so the area being dragged can be seen.
double ovl_alpha(const OverlaySettings& opt, bool moving) {
    double a = std::clamp(opt.alpha / 100.0, 0.0, 0.95);
    if (moving) a = std::max(a, 0.3);
    return a;
}

// Blue marks the user's own rows unless the text is already that blue, in which case yellow does.
// The comparison is on the written colour, ignoring case.
QString ovl_own_colour(const QString& text_colour) {
    return text_colour.compare(QLatin1String("#8cc8ff"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("#ffd35a")
               : QStringLiteral("#8cc8ff");
}

// The whole candidate line is measured at each step instead of summing character widths, so
// kerning counts. With characters 15 wide and avail 40, "abcde" becomes "ab", "cd", "e", because
// three characters would need 45.
QStringList ovl_wrap(const QString& text, double avail, const OvlMeasure& advance) {
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size();) {
        // One character: a surrogate pair stays whole.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n;
        if (!cur.isEmpty() && advance(cur + ch) > avail) {
            lines << cur;
            cur = ch;
        } else {
            cur += ch;
        }
    }
    // The last line is added even when empty, so the result has at least one line; ovl_layout
    // counts on that when it takes size() - 1.
    lines << cur;
    return lines;
}

// The rows are both input and cache: this writes name_w, lines and wrap_key back into them. The
// returned layout has its own copies, so drawing needs no access to the rows.
OvlLayout ovl_layout(std::vector<OverlayRow>& rows, int W, const OvlMetrics& m, bool moving, double now,
                     const OvlMeasure& name_w, const OvlMeasure& text_w, const QString& tag) {
    OvlLayout L;
    L.W = W;
    L.m = m;
    L.moving = moving;
    int body = 0;
    for (OverlayRow& r : rows) {
        // The tag covers width and fonts, not the row's words. Code that changes a row's name or
        // text must also reset its wrap_key, or the old lines stay.
        if (r.wrap_key != tag) {
            r.name_w = r.name.isEmpty() ? 0 : name_w(r.name);
            // The room is what remains after the name, a gap of 8 and a right margin of 10. With W
            // 300, nx 31 and a 60 wide name it is 191. The floor of 40 keeps a long name in a
            // narrow window from forcing one character per line.
            const double avail = std::max(40.0, W - (m.nx + r.name_w + 8) - 10);
            r.lines = ovl_wrap(r.text, avail, text_w);
            r.wrap_key = tag;
        }
        OvlLayout::Row row;
        row.dev = r.dev;
        row.name = r.name;
        row.lines = r.lines;
        row.name_w = r.name_w;
        // Brightness depends on the time, so it is worked out on each call and stays outside the
        // wrap cache. The row's t and now must come from the same clock.
        row.k = ovl_k(now - r.t);
        row.mine = r.mine;
        // The first line takes rh and each further line lh: at px 14, three lines need 26 + 2 * 18
        // = 62.
        row.h = m.rh + (static_cast<int>(r.lines.size()) - 1) * m.lh;
        body += row.h;
        L.rows.push_back(std::move(row));
    }
    // With no rows the box still keeps the height of one, so the footer has a place.
    if (rows.empty()) body = m.rh;
    // Moving mode adds one row height when there are fewer than two rows, to leave something to
    // grab. With none at px 14, body is 26 + 26 = 52 and H is 10 + 52 + 15 + 8 = 85.
    if (moving && rows.size() < 2) body += m.rh * (2 - std::max<int>(1, static_cast<int>(rows.size())));
    L.H = 10 + body + m.foot_band + 8;
    return L;
}

// ---- fonts ----

namespace {

// The family a font file gives, loaded once per file; empty when it does not load.
QString family_of(const QString& path) {
    // Failures are stored too, as an empty family, so a missing file is not tried again for each
    // new size. The table has no lock, so calls belong on the GUI thread.
    static QHash<QString, QString> loaded;
    if (auto it = loaded.constFind(path); it != loaded.constEnd()) return *it;
    QString family;
    if (!path.isEmpty() && QFile::exists(path)) {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0) {
            const QStringList fams = QFontDatabase::applicationFontFamilies(id);
            if (!fams.isEmpty()) family = fams.front();
        }
    }
    loaded.insert(path, family);
    return family;
}

}  // namespace

QFont ovl_font(int px, bool bold) {
    // The font chosen for a size and weight stays for the life of the process, so a file added
    // later has no effect on a key already used.
    static std::map<std::pair<int, bool>, QFont> OVL_FONTS;
    const auto key = std::make_pair(px, bold);
    if (auto it = OVL_FONTS.find(key); it != OVL_FONTS.end()) return it->second;
    const QString windir = qEnvironmentVariable("WINDIR", QStringLiteral("C:\\Windows"));
    const QString win_file =
        QDir(QDir::fromNativeSeparators(windir)).filePath(bold ? "Fonts/malgunbd.ttf" : "Fonts/malgun.ttf");
    QFont f = QGuiApplication::font();
    bool found = false;
    // The first file that gives a family wins; if neither does, f remains the application font set
    // above.
    for (const QString& path : {win_file, res_path(QStringLiteral("NanumGothicBold.ttf"))}) {
        const QString family = family_of(path);
        if (family.isEmpty()) continue;
        f = QFont(family);
        // The shipped file is bold only: it serves both weights as it is.
        f.setBold(bold || path != win_file);
        found = true;
        break;
    }
    if (!found) f.setBold(bold);
    // A pixel size, not a point size, keeps the text in step with the pixel metrics whatever the
    // screen's DPI.
    f.setPixelSize(px);
    f.setKerning(true);
    OVL_FONTS.emplace(key, f);
    return f;
}

// The hint font stays at 10 px and does not follow the text size.
OvlFonts ovl_picture_fonts(const OvlMetrics& m) {
    return {ovl_font(m.px, true), ovl_font(m.px, false), ovl_font(m.foot_px, false), ovl_font(10, false)};
}

OvlFonts ovl_canvas_fonts(const OvlMetrics& m) {
    auto at = [](int px, bool bold) {
        QFont f(font_family());
        f.setPixelSize(px);
        f.setBold(bold);
        return f;
    };
    return {at(m.px, true), at(m.px, false), at(m.foot_px, false), at(10, false)};
}

// ---- pictures ----

QString ovl_footer(const QString& guild) {
    return guild.isEmpty() ? QStringLiteral("도르잔") : QStringLiteral("도르잔 · ") + guild;
}

// The picture is reused while this string is unchanged, so whatever alters the pixels must be part
// of it. The one px stands for the other metrics, since they are derived from it.
QString ovl_signature(const OvlLayout& L, const QString& colour, double a, const QString& guild) {
    QStringList parts{QString::number(L.W),
                      QString::number(L.H),
                      QString::number(L.m.px),
                      colour,
                      QString::number(a, 'f', 4),
                      L.moving ? "1" : "0",
                      guild};
    // Brightness is rounded to 0.01, so a fading row asks for a new picture only at each such step
    // and for none once the fade is over. The two separators keep line breaks and field limits
    // apart, so different rows do not join into the same text.
    for (const OvlLayout::Row& r : L.rows)
        parts << r.dev << r.name << r.lines.join(QChar(0x1e)) << (r.mine ? "1" : "0")
              << QString::number(std::nearbyint(r.k * 100) / 100, 'f', 2);
    return parts.join(QChar(0x1f));
}

namespace {

QColor qcol(const QString& hex) {
    return QColor(hex);
}

// A device with no colour of its own gets the pc colour, just as draw_icon gives it the last
// shape. The strings are static, so the returned reference stays valid.
const QString& icon_colour(const QString& dev) {
    static const QString phone = "#3ec95a", game = "#7fd3a8", dc = "#a8b2ff", pc = "#ffd35a";
    if (dev == QLatin1String("phone")) return phone;
    if (dev == QLatin1String("game")) return game;
    if (dev == QLatin1String("dc")) return dc;
    return pc;
}

// Horizontal sizes scale from a fixed left edge and vertical ones from cy, so a larger icon grows
// to the right and stays centred on the row. At s = 1 the widest shape ends at x = 24, before the
// names at nx = 31.
void draw_icon(QPainter& p, const QString& dev, double cy, double s, double lw, const QColor& c) {
    QPen pen(c, lw);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto rect = [&](double x1, double y1, double x2, double y2) {
        p.drawRect(QRectF(x1, y1, x2 - x1, y2 - y1));
    };
    auto line = [&](double x1, double y1, double x2, double y2) {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    };
    if (dev == QLatin1String("game")) {
        rect(9, cy - 5 * s, 9 + 15 * s, cy + 5 * s);
        line(9 + 3.5 * s, cy, 9 + 6.5 * s, cy);
        line(9 + 5 * s, cy - 1.5 * s, 9 + 5 * s, cy + 1.5 * s);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(9 + 10 * s, cy - s, 2 * s, 2 * s));
    } else if (dev == QLatin1String("dc")) {
        rect(9, cy - 6 * s, 9 + 15 * s, cy + 3 * s);
        const QPointF tail[] = {{9 + 4 * s, cy + 3 * s}, {9 + 3 * s, cy + 6.5 * s}, {9 + 8 * s, cy + 3 * s}};
        p.drawPolyline(tail, 3);
    } else if (dev == QLatin1String("phone")) {
        rect(12, cy - 7 * s, 12 + 8 * s, cy + 7 * s);
        // This small line keeps a 1 px pen at any scale, unlike the outline.
        p.setPen(QPen(c, 1));
        line(12 + 2.5 * s, cy + 4.5 * s, 12 + 5.5 * s, cy + 4.5 * s);
    } else {
        rect(10, cy - 6 * s, 10 + 13 * s, cy + 3 * s);
        line(10 + 6.5 * s, cy + 3 * s, 10 + 6.5 * s, cy + 6 * s);
        line(10 + 3.5 * s, cy + 6.5 * s, 10 + 9.5 * s, cy + 6.5 * s);
    }
}

QString hint_text() {
    return QStringLiteral("끌어서 옮기기 · 모서리로 폭 · ") + QString::fromUtf8(OVL_HOTKEY) +
           QStringLiteral(" 로 다 옮김");
}

// Called last by both forms, so the frame, corner mark and hint lie over the finished picture. The
// picture form draws dashes side by side from each corner; the canvas form leaves the pattern to
// the pen.
void draw_moving(QPainter& p, int W, int H, const QFont& hint_font, bool dashes_as_rect) {
    const QColor c(150, 190, 255);
    QPen pen(c, 2);
    // A square cap would lengthen each dash by 1 px at both ends and shrink the 3 px gaps to 1.
    pen.setCapStyle(Qt::FlatCap);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (dashes_as_rect) {
        pen.setDashPattern({2.0, 1.5});  // 4 px on, 3 px off at width 2
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1, 1, W - 3, H - 3));
    } else {
        p.setPen(pen);
        for (int x0 = 2; x0 < W - 2; x0 += 7) {
            // The last dash is cut at the frame's edge: for W = 20 the dashes run 2-6, 9-13 and
            // 16-18.
            const int x1 = std::min(x0 + 4, W - 2);
            p.drawLine(QPointF(x0, 1.5), QPointF(x1, 1.5));
            p.drawLine(QPointF(x0, H - 1.5), QPointF(x1, H - 1.5));
        }
        for (int y0 = 2; y0 < H - 2; y0 += 7) {
            const int y1 = std::min(y0 + 4, H - 2);
            p.drawLine(QPointF(1.5, y0), QPointF(1.5, y1));
            p.drawLine(QPointF(W - 1.5, y0), QPointF(W - 1.5, y1));
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // A filled triangle with 14 px legs marks the bottom right corner, which the hint names for
    // changing the width.
    const QPointF tri[] = {
        {double(W - 2), double(H - 16)}, {double(W - 2), double(H - 2)}, {double(W - 16), double(H - 2)}};
    p.drawPolygon(tri, 3);
    p.setFont(hint_font);
    p.setPen(c);
    p.drawText(QPointF(10, H - 5), hint_text());
}

// Alpha times (255 - a) / 255, rounded.
inline unsigned char keep(unsigned v, unsigned a) {
    // Adding 127 makes the integer division round: v = 200 and a = 100 give 31127 / 255 = 122,
    // where plain truncation would give 121. The largest sum is 65152, which still fits the 16-bit
    // lanes used below.
    return static_cast<unsigned char>((v * (255 - a) + 127) / 255);
}

}  // namespace

// Text goes into a layer of its own because the halos are made from its alpha alone. The order is
// background, wide halo, near halo, text, then the moving marks, which therefore get no halo. A
// bad size or failed allocation throws.
QImage ovl_picture(const OvlLayout& L, const QString& colour, double a, const QString& guild,
                   const OvlFonts& f) {
    const int W = L.W, H = L.H;
    if (W <= 0 || H <= 0 || W > 8192 || H > 8192) throw std::runtime_error("picture size");
    const OvlMetrics& m = L.m;
    QImage out(W, H, QImage::Format_ARGB32_Premultiplied);
    QImage txt(W, H, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || txt.isNull()) throw std::runtime_error("picture memory");
    out.fill(Qt::transparent);
    txt.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are reached directly below;
        // the text layer is handled the same way.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bgc = qcol(OVL_BG);
        bgc.setAlpha(static_cast<int>(255 * a));
        p.setPen(Qt::NoPen);
        p.setBrush(bgc);
        p.drawRoundedRect(QRectF(0, 0, W, H), m.radius, m.radius);
    }
    // One strength serves the halos of the whole picture, taken from the brightest row. With no
    // rows it is 1, so the footer keeps a full halo.
    double brightest = L.rows.empty() ? 1.0 : 0.0;
    {
        QPainter p(&txt);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF nm(f.name), tm(f.text);
        // Half of ascent minus descent puts the middle of the text box on cy: with ascent 12 and
        // descent 4 the baseline is 4 below cy and the box runs from cy - 8 to cy + 8.
        const double name_mid = (nm.ascent() - nm.descent()) / 2, text_mid = (tm.ascent() - tm.descent()) / 2;
        int yy = 8;
        for (const OvlLayout::Row& r : L.rows) {
            brightest = std::max(brightest, r.k);
            // This is the centre of the row's first line; wrapped lines follow at steps of lh. The
            // division is on integers, so rh 33 gives 16.
            const double cy = yy + m.rh / 2;
            draw_icon(p, r.dev, cy, m.s, m.lw, qcol(ovl_mix(icon_colour(r.dev), OVL_BG, r.k)));
            const QString name_c = ovl_mix(r.mine ? ovl_own_colour(colour) : colour, OVL_BG, r.k);
            p.setPen(qcol(name_c));
            p.setFont(f.name);
            p.drawText(QPointF(m.nx, cy + name_mid), r.name);
            p.setPen(qcol(ovl_mix(colour, OVL_BG, r.k)));
            p.setFont(f.text);
            // Must match the offset that ovl_layout subtracts for avail, or the lines would pass
            // the right margin.
            const double tx = m.nx + r.name_w + 8;
            for (int i = 0; i < r.lines.size(); ++i)
                p.drawText(QPointF(tx, cy + i * m.lh + text_mid), r.lines[i]);
            yy += r.h;
        }
        p.setFont(f.foot);
        p.setPen(QColor(122, 130, 156));
        const QString foot = ovl_footer(guild);
        p.drawText(QPointF(W - 8 - QFontMetricsF(f.foot).horizontalAdvance(foot), H - 5), foot);
    }

    // The halos: the text layer's alpha, widened and blurred, as black under the text.
    const double s1 = std::max(1.0, m.s);
    cv::Mat A(H, W, CV_8U);
    for (int y = 0; y < H; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(txt.constScanLine(y));
        auto* dst = A.ptr<unsigned char>(y);
        for (int x = 0; x < W; ++x) dst[x] = static_cast<unsigned char>(qAlpha(src[x]));
    }
    cv::Mat wide, near_;
    // An empty kernel means a 3 x 3 square, so the shape grows by one pixel on each side before
    // the blur.
    cv::dilate(A, wide, cv::Mat());
    // A zero Size lets OpenCV work out the kernel from sigma.
    cv::GaussianBlur(wide, wide, cv::Size(0, 0), 1.6 * s1);
    cv::GaussianBlur(A, near_, cv::Size(0, 0), 0.7 * s1);
    const int off = m.off;
    // Halo alpha per blurred value, for this picture's brightest row.
    unsigned char wide_a[256], near_a[256];
    for (int v = 0; v < 256; ++v) {
        // The gain makes the halo's core flat before it is scaled down: at full brightness 100
        // becomes 135 and then 121, while from 189 up the result is 229, so the halo is never
        // fully opaque. The tables avoid floating point per pixel.
        wide_a[v] = static_cast<unsigned char>(std::min(255.0, v * 1.35) * 0.9 * brightest);
        near_a[v] = static_cast<unsigned char>(std::min(255.0, v * 1.1) * 0.85 * brightest);
    }
    auto under = [](unsigned char* px, unsigned a) {  // black at alpha a, source over
        // Premultiplied black adds nothing to the colours, so they just shrink. Alpha gains a:
        // from 204 with a = 121 it becomes 121 + 107 = 228. The index 3 for alpha relies on
        // little-endian pixel order.
        for (int c = 0; c < 3; ++c) px[c] = keep(px[c], a);
        px[3] = static_cast<unsigned char>(a + keep(px[3], a));
    };
    for (int y = 0; y < H; ++y) {
        auto* o = reinterpret_cast<unsigned char*>(out.scanLine(y));
        const auto* t = reinterpret_cast<const unsigned char*>(txt.constScanLine(y));
        const auto* wv = wide.ptr<unsigned char>(y);
        // The near halo is shifted right and down by off, like a drop shadow: pixel (x, y) reads
        // (x - off, y - off). The first off rows have no source.
        const unsigned char* nv = y - off >= 0 ? near_.ptr<unsigned char>(y - off) : nullptr;
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, the same sums in 16-bit lanes. A zero halo leaves a pixel as it is
        // (keep(v, 0) is v), so only the text needs a mask.
        const __m128i zero = _mm_setzero_si128(), c127 = _mm_set1_epi16(127), c255 = _mm_set1_epi16(255),
                      one = _mm_set1_epi16(1), alpha_lane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        // keep(v, a) for eight lanes: (v * (255 - a) + 127) / 255, the division exact below 65,536.
        const auto keep8 = [&](__m128i v, __m128i a) {
            // The low 16 bits of the product are enough, because the sum is at most 65152 and must
            // be read as unsigned.
            const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, _mm_sub_epi16(c255, a)), c127);
            // Computes (x + 1 + (x >> 8)) >> 8, which equals x / 255 here: 31127 gives 31249 >> 8
            // = 122, as in keep.
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        };
        const auto under8 = [&](__m128i px, __m128i a) {
            // The mask adds a to lanes 3 and 7 only, the alpha of the two pixels.
            return _mm_add_epi16(keep8(px, a), _mm_and_si128(a, alpha_lane));
        };
        const auto spread = [](unsigned a0, unsigned a1) {
            // The arguments run from the highest lane down, so a0 lands on the first pixel.
            return _mm_set_epi16(short(a1), short(a1), short(a1), short(a1), short(a0), short(a0), short(a0),
                                 short(a0));
        };
        // Stops when fewer than four pixels remain; x carries on into the plain loop, which
        // finishes the row.
        for (; x + 4 <= W; x += 4) {
            unsigned aw[4], an[4], ta[4];
            for (int i = 0; i < 4; ++i) {
                aw[i] = wide_a[wv[x + i]];
                an[i] = nv && x + i >= off ? near_a[nv[x + i - off]] : 0;
                ta[i] = t[(x + i) * 4 + 3];
            }
            // Groups with neither halo nor text keep the background as painted, which covers most
            // of a sparse picture cheaply.
            if (!(aw[0] | aw[1] | aw[2] | aw[3] | an[0] | an[1] | an[2] | an[3] | ta[0] | ta[1] | ta[2] |
                  ta[3]))
                continue;
            unsigned char* px = o + x * 4;
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
            const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x * 4));
            __m128i lo = _mm_unpacklo_epi8(src, zero), hi = _mm_unpackhi_epi8(src, zero);
            // Wide first, then near, as in the plain loop: each step rounds, so another order
            // could give slightly different bytes.
            lo = under8(lo, spread(aw[0], aw[1]));
            hi = under8(hi, spread(aw[2], aw[3]));
            lo = under8(lo, spread(an[0], an[1]));
            hi = under8(hi, spread(an[2], an[3]));
            const __m128i tl = _mm_unpacklo_epi8(tv, zero), th = _mm_unpackhi_epi8(tv, zero);
            // A sum can reach 510, which a signed lane holds; the min brings it back to 255.
            const __m128i wl = _mm_min_epi16(_mm_add_epi16(tl, keep8(lo, spread(ta[0], ta[1]))), c255);
            const __m128i wh = _mm_min_epi16(_mm_add_epi16(th, keep8(hi, spread(ta[2], ta[3]))), c255);
            // Where the text is clear, the halos' result stands.
            const __m128i has_text =
                _mm_set_epi32(ta[3] ? -1 : 0, ta[2] ? -1 : 0, ta[1] ? -1 : 0, ta[0] ? -1 : 0);
            const __m128i halo = _mm_packus_epi16(lo, hi), text = _mm_packus_epi16(wl, wh);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px),
                             _mm_or_si128(_mm_and_si128(has_text, text), _mm_andnot_si128(has_text, halo)));
        }
#endif
        // Handles the row's remaining pixels, or the entire row without SSE2. A change to the
        // blending must be made in both loops, or the right edge will differ from the rest.
        for (; x < W; ++x) {
            unsigned char* px = o + x * 4;
            if (const unsigned aw = wide_a[wv[x]]) under(px, aw);
            if (nv && x >= off)
                if (const unsigned an = near_a[nv[x - off]]) under(px, an);
            const unsigned ta = t[x * 4 + 3];
            if (ta)
                for (int c = 0; c < 4; ++c)
                    px[c] =
                        static_cast<unsigned char>(std::min(255u, unsigned(t[x * 4 + c]) + keep(px[c], ta)));
        }
    }
    if (L.moving) {
        QPainter p(&out);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw_moving(p, W, H, f.hint, false);
    }
    return out;
}

// The image is opaque and filled with OVL_KEY, the colour that draw_canvas later cuts out of the
// window. There are no halos and no background here; the second window supplies the fill.
QImage ovl_canvas_picture(const OvlLayout& L, const QString& colour, const QString& guild,
                          const OvlFonts& f) {
    // At least 1 x 1, because a painter cannot start on an empty image. ovl_picture throws in the
    // same case.
    const int W = std::max(1, L.W), H = std::max(1, L.H);
    const OvlMetrics& m = L.m;
    QImage out(W, H, QImage::Format_RGB32);
    out.fill(qcol(OVL_KEY));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF nm(f.name), tm(f.text), fm(f.foot);
    int yy = 8;
    for (const OvlLayout::Row& r : L.rows) {
        const double cy = yy + m.rh / 2;
        draw_icon(p, r.dev, cy, m.s, m.lw, qcol(ovl_mix(icon_colour(r.dev), OVL_BG, r.k)));
        p.setFont(f.name);
        p.setPen(qcol(ovl_mix(r.mine ? ovl_own_colour(colour) : colour, OVL_BG, r.k)));
        p.drawText(QPointF(m.nx, cy - nm.height() / 2 + nm.ascent()), r.name);
        const double tx = r.name.isEmpty() ? m.nx + 60 : m.nx + r.name_w + 8;
        // Lines are placed by their top edge here, one pixel below centring, and the ascent is
        // added when drawing.
        const double top = cy - m.lh / 2 + 1;
        p.setFont(f.text);
        p.setPen(qcol(ovl_mix(colour, OVL_BG, r.k)));
        for (int i = 0; i < r.lines.size(); ++i)
            p.drawText(QPointF(tx, top + i * m.lh + tm.ascent()), r.lines[i]);
        yy += r.h;
    }
    p.setFont(f.foot);
    p.setPen(qcol("#5d6580"));
    const QString foot = ovl_footer(guild);
    // The descent is taken off so that letters with tails end 5 px above the bottom, not the
    // baseline.
    p.drawText(QPointF(W - 8 - fm.horizontalAdvance(foot), H - 5 - fm.descent()), foot);
    if (L.moving) draw_moving(p, W, H, f.hint, true);
    return out;
}

QByteArray ovl_premul_bytes(const QImage& img) {
    const int W = img.width(), H = img.height();
    // Widening W first keeps the product out of int range trouble. The buffer may start
    // uninitialized because both paths write each byte, with no padding between rows.
    QByteArray out(static_cast<qsizetype>(W) * H * 4, Qt::Uninitialized);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // These colours already contain their alpha, so they are just put in B, G, R, A order.
    if (img.format() == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < H; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < W; ++x, dst += 4) {
                dst[0] = static_cast<unsigned char>(qBlue(row[x]));
                dst[1] = static_cast<unsigned char>(qGreen(row[x]));
                dst[2] = static_cast<unsigned char>(qRed(row[x]));
                dst[3] = static_cast<unsigned char>(qAlpha(row[x]));
            }
        }
        return out;
    }
    // Other formats go through straight ARGB, and the product is truncated: 200 at alpha 128
    // becomes 100. An opaque format gets alpha 255 and keeps its colours.
    const QImage straight = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        for (int x = 0; x < W; ++x, dst += 4) {
            const unsigned a = qAlpha(row[x]);
            dst[0] = static_cast<unsigned char>(qBlue(row[x]) * a / 255);
            dst[1] = static_cast<unsigned char>(qGreen(row[x]) * a / 255);
            dst[2] = static_cast<unsigned char>(qRed(row[x]) * a / 255);
            dst[3] = static_cast<unsigned char>(a);
        }
    }
    return out;
}

// ---- the two forms ----

QString GameChatOverlay::guild_name() const {
    const QJsonObject* g = guild_record(app);
    return g ? str(*g, "name") : QString();
}

namespace {
// The canvas flag is needed because nx is unrounded in that form, so the same width and font can
// leave a different room for text.
QString wrap_tag(int W, const OvlFonts& f, bool canvas) {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(W)
        .arg(f.text.family())
        .arg(f.text.pixelSize())
        .arg(canvas ? 1 : 0);
}
}  // namespace

// Draws the picture form. Problems with the picture, the window or the push are thrown to the
// caller, unlike in draw_canvas.
void GameChatOverlay::draw_ulw() {
    const OvlMetrics m = ovl_metrics(opt.size);
    const OvlFonts f = ovl_picture_fonts(m);
    // The height is unknown until the rows are wrapped, so 100 is a placeholder and only the width
    // is used.
    const int W = place(width_now(), 100).w;
    const QFontMetricsF nm(f.name), tm(f.text);
    OvlLayout L = ovl_layout(
        rows, W, m, moving, now(), [&](const QString& s) { return nm.horizontalAdvance(s); },
        [&](const QString& s) { return tm.horizontalAdvance(s); }, wrap_tag(W, f, false));
    const OvlBox b = place(W, L.H);
    L.W = b.w;
    box = b;
    const double a = ovl_alpha(opt, moving);
    const QString guild = guild_name();
    const QString sig = ovl_signature(L, opt.color, a, guild);
    // The position is not in the signature, so dragging the window pushes the same picture again
    // without repainting it.
    if (sig != ulw_cache.sig) {
        QImage pic = ovl_picture(L, opt.color, a, guild, f);
        ulw_cache.bytes = platform().is_windows() ? ovl_premul_bytes(pic) : QByteArray();
        ulw_cache.pic = std::move(pic);
        // The signature is stored last: if painting throws, the cache still describes the old
        // picture.
        ulw_cache.sig = sig;
    }
    if (!bg) throw std::runtime_error("no window");
    if (!shown) {
        bg->setGeometry(b.x, b.y, b.w, b.h);
        bg->show();
        shown = true;
        ovl_click_through(bg, !moving);
    }
    if (platform().is_windows()) {
        // The native handle is looked up once per window. A null one is stored as well, so later
        // draws throw too while that entry stays.
        auto it = hwnds.find(bg.data());
        if (it == hwnds.end()) it = hwnds.emplace(bg.data(), hwnd_of(bg)).first;
        if (!it->second) throw std::runtime_error("hwnd_of");
        QString err;
        // The buffer is read as b.w x b.h pixels but was painted as L.W x L.H, so place() has to
        // return the height it was given. L.W was set from b.w above for the same reason.
        if (!platform().push_layered(it->second,
                                     reinterpret_cast<const unsigned char*>(ulw_cache.bytes.constData()), b.w,
                                     b.h, b.x, b.y, &err))
            throw std::runtime_error(err.toStdString());
    } else {
        if (bg->geometry() != QRect(b.x, b.y, b.w, b.h)) bg->setGeometry(b.x, b.y, b.w, b.h);
        bg->set_picture(ulw_cache.pic);
    }
    if (platform().window_services()) bg->raise();  // only a desktop has anything to be above
}

// Draws the canvas form. Opacity is set on the background window alone, so the text in front stays
// solid at any setting.
void GameChatOverlay::draw_canvas() {
    const OvlMetrics m = ovl_metrics(opt.size, true);
    const OvlFonts f = ovl_canvas_fonts(m);
    const int W = place(width_now(), 100).w;
    const QFontMetricsF nm(f.name), tm(f.text);
    OvlLayout L = ovl_layout(
        rows, W, m, moving, now(), [&](const QString& s) { return nm.horizontalAdvance(s); },
        [&](const QString& s) { return tm.horizontalAdvance(s); }, wrap_tag(W, f, true));
    const OvlBox b = place(W, L.H);
    L.W = b.w;
    box = b;
    // The rows and box are already up to date at this point; without both windows there is just
    // nothing to show.
    if (!bg || !fg) return;
    const QRect g(b.x, b.y, b.w, b.h);
    if (bg->geometry() != g) bg->setGeometry(g);
    if (fg->geometry() != g) fg->setGeometry(g);
    if (const double a = ovl_alpha(opt, moving); a != bg->windowOpacity()) bg->setWindowOpacity(a);
    bg->set_fill();
    const QImage pic = ovl_canvas_picture(L, opt.color, guild_name(), f);
    // Removes the pixels that equal OVL_KEY exactly, so edge pixels blended with it remain part of
    // the window. The mask is rebuilt with each new picture, since it has to fit that picture's
    // text.
    fg->setMask(QBitmap::fromImage(pic.createMaskFromColor(QColor(OVL_KEY).rgb(), Qt::MaskInColor)));
    fg->set_picture(pic);
    if (!shown) {
        bg->show();
        fg->show();
        shown = true;
        // The guard becomes null if the window is destroyed within the 30 ms, and style() is then
        // not called.
        QPointer<OvlWindow> guard(bg);
        after(bg, 30, [this, guard] {
            if (guard) style();
        });
    }
    if (platform().window_services()) {
        // The background is raised first so that the text window ends up above it.
        bg->raise();
        fg->raise();
    }
}

// ---- windows ----

OvlWindow::OvlWindow(GameChatOverlay* ov, QWidget* owner, bool is_bg)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus |
                         (platform().is_windows() ? Qt::WindowFlags() : Qt::X11BypassWindowManagerHint)),
      ov_(ov),
      bg_(is_bg) {
    setObjectName(is_bg ? QStringLiteral("ovl_bg") : QStringLiteral("ovl_fg"));
    setWindowTitle(QStringLiteral("도르잔 게임 위 채팅창"));
    // Together with the window flags and the focus policy, this leaves the keyboard with the game
    // when the overlay appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Off Windows the picture form is a translucent window painted with the picture.
    if (is_bg && ov->ulw && !platform().is_windows()) setAttribute(Qt::WA_TranslucentBackground);
    // Safe to skip the system's erase, as paintEvent covers the area itself; it also avoids a
    // flash between pictures.
    setAttribute(Qt::WA_NoSystemBackground);
}

void OvlWindow::set_picture(const QImage& pic) {
    // Copies of a QImage share one cache key until changed, so an unchanged cached picture costs
    // no repaint.
    if (use_pic_ && pic.cacheKey() == pic_.cacheKey()) return;
    pic_ = pic;
    use_pic_ = true;
    update();
}

void OvlWindow::set_fill() {
    // Already a plain fill, so there is nothing to repaint; draw_canvas calls this on each draw.
    if (!use_pic_ && pic_.isNull()) return;
    use_pic_ = false;
    pic_ = QImage();
    update();
}

void OvlWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode replaces the old pixels together with their alpha. Blending would let the
    // previous picture show through a translucent window.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (use_pic_)
        p.drawImage(0, 0, pic_);
    else
        p.fillRect(rect(), QColor(OVL_BG));
}

void OvlWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        ov_->drag_start(e->position().toPoint(), e->globalPosition().toPoint(), bg_);
}

void OvlWindow::mouseMoveEvent(QMouseEvent* e) {
    // Move events carry no single button, so the held buttons are tested. The position is global
    // because local coordinates shift while the window follows the mouse.
    if (e->buttons() & Qt::LeftButton) ov_->drag_move(e->globalPosition().toPoint());
}

void OvlWindow::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing another button leaves the drag running.
    if (e->button() == Qt::LeftButton) ov_->drag_end();
}

}  // namespace dorzan
