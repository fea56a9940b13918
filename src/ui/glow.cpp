/*
 * Renders a nickname as a white, outlined text with a coloured halo and wraps it in a label.
 * name_label asks glow_color whether the nickname earns a colour, then glow_text for the picture,
 * and falls back to a plain text label when either gives nothing. Finished pictures are kept in
 * the hub's glow_imgs, so the hub is changed by drawing. The text is painted as glyph outlines
 * from a font file, not through the installed font families.
 */
#include "ui/glow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <cmath>

#include "ui/image_fx.h"
#include "ui/image_ops.h"
#include "ui/json_util.h"
#include "ui/medal_state.h"
#include "ui/widgets.h"

namespace dorzan {

QStringList glow_font_dirs() {
    const QString windows = qEnvironmentVariable("WINDIR", QStringLiteral("C:\\Windows"));
    return {QDir(windows).filePath("Fonts")};
}

std::optional<QString> glow_color(const MedalState& hub, const QString& nick) {
    const std::optional<Crown> c = crown_of(hub, nick);
    if (!c || inum(*c, "size") != 1 || inum(*c, "rank") != 1) return std::nullopt;
    // Just an explicit false stops the glow here; an entry without the key passes.
    if (c->value("fresh") == QJsonValue(false)) return std::nullopt;
    const MedalRgb* gem = rank_gem(str(*c, "boss").toUtf8().constData());
    if (!gem) return std::nullopt;
    return QColor(gem->r, gem->g, gem->b).name();
}

std::optional<QString> glow_font_file(bool bold) {
    // Bold text falls back to the regular file when a folder has no bold one.
    const QStringList names = bold ? QStringList{"malgunbd.ttf", "malgun.ttf"} : QStringList{"malgun.ttf"};
    for (const QString& dir : glow_font_dirs())
        for (const QString& name : names) {
            const QString path = QDir(dir).filePath(name);
            if (QFileInfo(path).isFile()) return path;
        }
    return std::nullopt;
}

namespace {

std::optional<QColor> hex_colour(const QString& text) {
    // QColor also accepts colour names and other digit counts, so the pattern narrows the input to
    // a hash and six digits.
    static const QRegularExpression re("^#[0-9a-fA-F]{6}$");
    if (!re.match(text).hasMatch()) return std::nullopt;
    return QColor(text);
}

double screen_dpi() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

// The text as one outline, its origin on the baseline at the left edge.
QPainterPath text_path(const QRawFont& font, const QString& text) {
    QPainterPath path;
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    double x = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Each glyph outline starts at its own origin and is moved by the sum of the advances
        // before it.
        path.addPath(font.pathForGlyph(glyphs[i]).translated(x, 0));
        x += advances.value(i).x();
    }
    return path;
}

void draw_outlined(QImage& img, const QPainterPath& path, QPointF origin, const QColor& fill,
                   const QColor& edge, double outline) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(origin);
    // A stroke is centred on the path, so the pen is twice the outline's width. Its inner half is
    // covered by the fill that follows, which is why the fill comes second.
    p.setPen(QPen(edge, 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

}  // namespace

std::optional<QPixmap> glow_text(MedalState& hub, const QString& text, int size, bool bold,
                                 const QString& colour, const QString& background) {
    // The key holds the five arguments that shape the picture. Failures are not stored, so a later
    // call tries again.
    const GlowKey key{text, size, bold, colour, background};
    const auto hit = hub.glow_imgs.constFind(key);
    if (hit != hub.glow_imgs.constEnd()) return *hit;
    const std::optional<QString> file = glow_font_file(bold);
    if (!file) return std::nullopt;

    // Drawn at three times the size and reduced, so the outline and the glow stay smooth.
    constexpr int k = 3;
    // A 10 point text at 96 dpi gives 13.3, rounded to 13 pixels, and the font is opened at 39.
    // Very small sizes are held at 8 before the factor.
    const int px = std::max(8, int(std::nearbyint(size * screen_dpi() / 72.0)));
    const QRawFont font(*file, px * k);
    const std::optional<QColor> glow = hex_colour(colour);
    // A background that does not start with a hash becomes the dark default, while a malformed one
    // that does makes the call return nothing.
    const std::optional<QColor> base_colour = hex_colour(background.startsWith('#') ? background : "#0c0e16");
    if (!font.isValid() || !glow || !base_colour) return std::nullopt;

    const QPainterPath path = text_path(font, text);
    const QRectF box = path.boundingRect();
    const int left = int(std::floor(box.left())), right = int(std::ceil(box.right()));
    const int ascent = int(std::ceil(font.ascent())), descent = int(std::ceil(font.descent()));
    // Nine working pixels leave three around the finished text for the outline and part of the
    // halo.
    constexpr int pad = 3 * k;
    const int width = right - left + 2 * pad, height = ascent + descent + 2 * pad;
    // A side under k would reduce to zero pixels; the upper limits bound the memory for the two
    // images.
    if (width < k || height < k || width > 16384 || height > 4096) return std::nullopt;
    // An outline from 2.4 to 80.2 gives left 2 and right 81, a width of 79 + 18 = 97 and an origin
    // at x = 7, so the leftmost ink starts right after the padding.
    const QPointF origin(pad - left, pad + ascent);

    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage base(width, height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull() || base.isNull()) return std::nullopt;
    layer.fill(Qt::transparent);
    draw_outlined(layer, path, origin, *glow, *glow, 2 * k);
    layer = gaussian_blur(layer, 2.2 * k);
    base.fill(*base_colour);
    {
        // Painting the halo twice strengthens it: where the blurred layer has an alpha of 0.5, the
        // two passes together cover 0.75.
        QPainter p(&base);
        p.drawImage(0, 0, layer);
        p.drawImage(0, 0, layer);
    }
    draw_outlined(base, path, origin, Qt::white, *glow, k);
    // The division drops the remainder, so a working width of 97 becomes 32.
    const QImage small = resize_aa(base, QSize(width / k, height / k));
    if (small.isNull()) return std::nullopt;
    const QPixmap pm = QPixmap::fromImage(small);
    if (pm.isNull()) return std::nullopt;
    hub.glow_imgs.insert(key, pm);
    return pm;
}

QLabel* name_label(MedalState& hub, QWidget* parent, const QString& nick, const QString& text, int size,
                   bool bold, const QString& bg, const QString& fg) {
    const QString back = bg.isEmpty() ? bg_of(parent) : bg;
    if (const std::optional<QString> colour = glow_color(hub, nick))
        if (const std::optional<QPixmap> pm = glow_text(hub, text, size, bold, *colour, back)) {
            auto* l = new QLabel(parent);
            l->setPixmap(*pm);
            set_bg(l, back);
            return l;
        }
    return label(parent, text, fg.isEmpty() ? SILVER : fg, size, bold, back);
}

}  // namespace dorzan
