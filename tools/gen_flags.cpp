// Draws the 48 flag-style medal pictures (party size 1-4 x boss 0-3 x rank 1-3, 72 x 72, transparent)
// and the resource list that embeds them. Run by the build: gen_flags <output folder>.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>
#include <QTransform>
#include <cmath>
#include <cstdio>

#include "ui/medal_colors.h"

using namespace dorzan;

namespace {

// Paints small pictures from vector shapes and lists them for Qt's resource compiler. main loops
// over party size, boss and rank; draw_flag turns boss and rank into a Look, the colour set passed
// down to the shape routines, and picks the drawing by size. Those routines build paths and hand
// them to cloth and metal, which do most of the painting, and later shapes cover the joints of
// earlier ones, so the call order matters. Coordinates are written out for a 72-unit square with y
// growing downwards, so changing SIDE alone would resize the canvas but not the drawing.
constexpr int SIDE = 72;

QColor rgb(const MedalRgb& c, int alpha = 255) {
    return QColor(c.r, c.g, c.b, alpha);
}

// Below 1.0 the factor darkens by scaling; from 1.0 up it moves each channel towards white by the
// part above 1. A channel of 100 becomes 62 at 0.62, and 100 + 155 * 0.35, rounded to 154, at
// 1.35.
QColor shade(const MedalRgb& c, double f) {
    auto ch = [f](int v) {
        return std::clamp(int(std::lround(f >= 1.0 ? v + (255 - v) * (f - 1.0) : v * f)), 0, 255);
    };
    return QColor(ch(c.r), ch(c.g), ch(c.b));
}

struct Look {
    MedalRgb gem;
    MedalMetal metal;
};

// A cloth field: gem gradient, dark edge, then the metal trim inside it.
void cloth(QPainter& p, const QPainterPath& path, const Look& k, QPointF from, QPointF to) {
    QLinearGradient grad(from, to);
    grad.setColorAt(0.0, shade(k.gem, 1.35));
    grad.setColorAt(0.45, rgb(k.gem));
    grad.setColorAt(1.0, shade(k.gem, 0.62));
    p.setBrush(grad);
    p.setPen(QPen(rgb(k.metal.edge), 4.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    // Without this the second drawPath would fill the shape again and cover the inner half of the
    // dark edge.
    p.setBrush(Qt::NoBrush);
    // Both strokes are centred on the same path, so the 2.2 trim leaves (4.6 - 2.2) / 2 = 1.2 of
    // dark edge showing on either side of it.
    p.setPen(QPen(rgb(k.metal.fill), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// A metal rod or part: fill with a highlight gradient and a dark outline.
void metal(QPainter& p, const QPainterPath& path, const Look& k, QPointF from, QPointF to,
           double edge = 1.4) {
    // The gradient runs along from-to, so rods pass two points with equal y to be shaded across
    // their width, not along their length.
    QLinearGradient grad(from, to);
    grad.setColorAt(0.0, rgb(k.metal.highlight));
    grad.setColorAt(0.5, rgb(k.metal.fill));
    grad.setColorAt(1.0, shade(k.metal.fill, 0.78));
    p.setBrush(grad);
    p.setPen(QPen(rgb(k.metal.edge), edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// A closed polygon as a path.
QPainterPath closed(std::initializer_list<QPointF> pts) {
    QPainterPath path;
    path.addPolygon(QPolygonF(pts));
    // Joins the last point back to the first, so callers need not repeat it and that corner gets a
    // round join like the others.
    path.closeSubpath();
    return path;
}

QPainterPath star(QPointF c, double outer, double inner) {
    QPolygonF pts;
    for (int i = 0; i < 10; ++i) {
        // Starts at -90 degrees, which is straight up here, and steps by 36 degrees; even points
        // are the five tips and odd ones the notches between them.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2) ? inner : outer;
        pts << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(pts);
    path.closeSubpath();
    return path;
}

void badge_star(QPainter& p, QPointF c, double r, const Look& k) {
    metal(p, star(c, r, r * 0.45), k, c - QPointF(r, r), c + QPointF(r, r), 1.2);
}

// Takes two opposite corners, not a corner with a width and height.
QPainterPath rect_path(double x0, double y0, double x1, double y1) {
    QPainterPath path;
    path.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return path;
}

QPainterPath ball(QPointF c, double r) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

// 1: a flag on a pole.
void draw_pole_flag(QPainter& p, const Look& k) {
    QPainterPath flag;
    flag.moveTo(18, 12);
    flag.cubicTo(31, 5, 46, 19, 64, 11);
    flag.lineTo(56, 27);
    flag.lineTo(64, 43);
    flag.cubicTo(46, 51, 31, 37, 18, 44);
    flag.closeSubpath();
    cloth(p, flag, k, {18, 10}, {60, 46});
    badge_star(p, {37, 27.5}, 9.5, k);
    // Drawn after the cloth so that the pole, whose right side is at x = 18, hides the outer half
    // of the flag's edge there; the ball and foot then cover the pole's ends.
    metal(p, rect_path(12.5, 9, 18, 64), k, {12.5, 0}, {18, 0});
    metal(p, ball({15.25, 7}, 4.6), k, {11, 3}, {19, 11});
    const QPainterPath foot = closed({{7, 68}, {9.5, 62.5}, {21, 62.5}, {23.5, 68}});
    metal(p, foot, k, {7, 62}, {23, 68});
}

// One spear standing upright about (36, 40) with its pennant to the given side (+1 right, -1 left).
void spear(QPainter& p, const Look& k, qreal side) {
    const QPainterPath pennant =
        closed({{36, 15}, {36 + side * 24, 18}, {36 + side * 16, 24.5}, {36 + side * 24, 31}, {36, 34}});
    cloth(p, pennant, k, {36, 14}, {36.0 + side * 24, 34});
    // The pennant starts at x = 36, the middle of the rod, so the rod has to come after it to hide
    // the attached edge.
    metal(p, rect_path(34.2, 14, 37.8, 70), k, {34.2, 0}, {37.8, 0}, 1.2);
    const QPainterPath head = closed({{36, -1}, {41, 9}, {36, 16}, {31, 9}});
    metal(p, head, k, {31, 0}, {41, 16}, 1.3);
}

// 2: crossed spears with pennants.
void draw_crossed_spears(QPainter& p, const Look& k) {
    for (int side : {-1, 1}) {
        // Each spear needs a fresh transform; without save and restore the second would be turned
        // and scaled on top of the first.
        p.save();
        p.translate(36, 42);
        p.rotate(side * 28);
        p.scale(0.95, 0.95);
        // Points go through these calls in reverse order: (36, 42) moves to the origin, then comes
        // scaling, turning and moving back. The spear tip at (36, -1), above the canvas as
        // written, lands near (55.2, 5.9) for side 1.
        p.translate(-36, -42);
        spear(p, k, side);
        p.restore();
    }
    metal(p, ball({36, 42}, 4.2), k, {32, 38}, {40, 46}, 1.2);
}

// 3: a winged standard.
void draw_winged_standard(QPainter& p, const Look& k) {
    for (int side : {-1, 1}) {
        QTransform m;
        // Mirrors about the centre line, x to 72 - x, so the wing root at 46 goes to 26. The
        // gradient points are mapped as well, which keeps the highlight on the matching part of
        // both wings.
        if (side < 0) m = QTransform(-1, 0, 0, 1, 72, 0);
        QPainterPath wing;
        wing.moveTo(46, 20);
        wing.cubicTo(54, 12, 62, 8, 70, 7);
        wing.cubicTo(69, 14, 66, 18, 63, 21);
        wing.quadTo(66, 24, 62, 28);
        wing.quadTo(64, 31, 58, 35);
        wing.quadTo(58, 39, 52, 40);
        wing.lineTo(46, 38);
        wing.closeSubpath();
        metal(p, m.map(wing), k, m.map(QPointF(46, 8)), m.map(QPointF(66, 40)), 1.3);
        p.setPen(QPen(rgb(k.metal.edge), 1.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawLine(m.map(QLineF(47, 26, 61, 20)));
        p.drawLine(m.map(QLineF(47, 31, 59, 28)));
        p.drawLine(m.map(QLineF(47, 35, 54, 35)));
    }
    metal(p, rect_path(33.8, 40, 38.2, 68), k, {33.8, 0}, {38.2, 0}, 1.2);
    const QPainterPath field = closed({{25, 13}, {47, 13}, {47, 38}, {36, 48}, {25, 38}});
    // Covers the inner ends of both wings and the top of the pole, so it must follow them.
    cloth(p, field, k, {25, 12}, {47, 48});
    badge_star(p, {36, 28}, 7.2, k);
    const QPainterPath tip = closed({{36, 1}, {40, 8}, {36, 12}, {32, 8}});
    metal(p, tip, k, {32, 1}, {40, 12}, 1.2);
    metal(p, ball({36, 69}, 2.6), k, {33, 66}, {39, 72}, 1.0);
}

// 4: a banner hanging from a cross bar.
void draw_hanging_banner(QPainter& p, const Look& k) {
    p.setPen(QPen(rgb(k.metal.edge), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{13, 10}, {36, 2}, {59, 10}}));
    // A thinner light line over the same points turns the first stroke into a dark outline, 0.7
    // wide on each side.
    p.setPen(QPen(rgb(k.metal.fill), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{13, 10}, {36, 2}, {59, 10}}));
    const QPainterPath banner = closed({{15, 11}, {57, 11}, {57, 68}, {36, 56}, {15, 68}});
    cloth(p, banner, k, {15, 10}, {57, 66});
    const QPainterPath inner = closed({{20.5, 16}, {51.5, 16}, {51.5, 59}, {36, 50}, {20.5, 59}});
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgb(k.metal.fill, 200), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(inner);
    badge_star(p, {36, 32}, 10, k);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(8, 8, 56, 5.5), 2.5, 2.5);
    // Painted late to hide the cord's ends and the banner's top edge; the two balls then cap the
    // bar.
    metal(p, bar, k, {0, 8}, {0, 13.5}, 1.2);
    metal(p, ball({7, 10.75}, 3.8), k, {3, 7}, {11, 14}, 1.2);
    metal(p, ball({65, 10.75}, 3.8), k, {61, 7}, {69, 14}, 1.2);
}

// boss indexes RANK_GEM directly, so the caller must keep it in range; main passes 0 to 3. A size
// other than 1, 2 or 3 gets the hanging banner.
QImage draw_flag(int size, int boss, int rank) {
    QImage img(SIDE, SIDE, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const Look k{RANK_GEM[boss].rgb, rank_metal(rank)};
    switch (size) {
        case 1:
            draw_pole_flag(p, k);
            break;
        case 2:
            draw_crossed_spears(p, k);
            break;
        case 3:
            draw_winged_standard(p, k);
            break;
        default:
            draw_hanging_banner(p, k);
            break;
    }
    // Painting has to be finished before the image is read for the conversion, which also turns
    // premultiplied colour into plain RGBA.
    p.end();
    return img.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_flags <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates missing parent folders and succeeds if the folder is already there, so
    // repeated runs work.
    if (!QDir().mkpath(out + "/medals")) {
        std::fprintf(stderr, "gen_flags: cannot make %s/medals\n", argv[1]);
        return 1;
    }
    QString qrc = "<RCC>\n  <qresource prefix=\"/\">\n";
    for (int size = 1; size <= 4; ++size)
        for (int boss = 0; boss < 4; ++boss)
            for (int rank = 1; rank <= 3; ++rank) {
                // Size, boss and rank become one digit each: size 1, boss 0, rank 3 gives
                // medals/103.png. The same relative name goes into the list, which lies in the
                // output folder, so the entries resolve from there.
                const QString name = QString("medals/%1%2%3.png").arg(size).arg(boss).arg(rank);
                if (!draw_flag(size, boss, rank).save(out + "/" + name, "PNG")) {
                    std::fprintf(stderr, "gen_flags: cannot write %s\n", qPrintable(name));
                    return 1;
                }
                qrc += "    <file>" + name + "</file>\n";
            }
    qrc += "  </qresource>\n</RCC>\n";
    // Written last, so a picture that fails to save ends the run before the list is touched.
    QFile f(out + "/medals.qrc");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "gen_flags: cannot write medals.qrc\n");
        return 1;
    }
    return 0;
}
