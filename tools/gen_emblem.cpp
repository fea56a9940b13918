// Draws the emblem picture at build time: a trefoil knot as a woven band with dark opaque
// outlines and a white opaque inside on a transparent square. Usage: gen_emblem OUT.png [SIDE]
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int SAMPLES = 2400;

QPointF knot_at(double t) {
    return {std::sin(t) + 2.0 * std::sin(2.0 * t), std::cos(t) - 2.0 * std::cos(2.0 * t)};
}

struct Crossing {
    double t;  // curve parameter of this passage
    int id;    // which crossing it belongs to
};

// Parameter of the intersection of segments p0-p1 and q0-q1, if any (as fractions on each).
bool seg_cross(QPointF p0, QPointF p1, QPointF q0, QPointF q1, double& a, double& b) {
    const QPointF r = p1 - p0, s = q1 - q0;
    const double den = r.x() * s.y() - r.y() * s.x();
    if (std::abs(den) < 1e-12) return false;
    const QPointF d = q0 - p0;
    a = (d.x() * s.y() - d.y() * s.x()) / den;
    b = (d.x() * r.y() - d.y() * r.x()) / den;
    return a >= 0 && a < 1 && b >= 0 && b < 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_emblem OUT.png [SIDE]\n");
        return 2;
    }
    const int side = argc > 2 ? std::max(64, std::atoi(argv[2])) : 1024;
    const double two_pi = 2.0 * M_PI;

    std::vector<QPointF> raw(SAMPLES + 1);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int i = 0; i <= SAMPLES; ++i) {
        raw[i] = knot_at(two_pi * i / SAMPLES);
        x0 = std::min(x0, raw[i].x()), x1 = std::max(x1, raw[i].x());
        y0 = std::min(y0, raw[i].y()), y1 = std::max(y1, raw[i].y());
    }
    const double band = side * 0.095, edge = side * 0.0135;
    const double margin = side * 0.03 + band / 2;
    const double scale = (side - 2 * margin) / std::max(x1 - x0, y1 - y0);
    const double ox = (side - (x1 - x0) * scale) / 2 - x0 * scale;
    const double oy = (side - (y1 - y0) * scale) / 2 - y0 * scale;
    std::vector<QPointF> pts(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) pts[i] = {raw[i].x() * scale + ox, raw[i].y() * scale + oy};

    // Every self-crossing of the closed curve, found on the sampled polyline.
    std::vector<Crossing> passes;
    int ids = 0;
    for (int i = 0; i < SAMPLES; ++i)
        for (int j = i + 2; j < SAMPLES; ++j) {
            if (i == 0 && j == SAMPLES - 1) continue;
            double a, b;
            if (!seg_cross(pts[i], pts[i + 1], pts[j], pts[j + 1], a, b)) continue;
            passes.push_back({(i + a) / SAMPLES, ids});
            passes.push_back({(j + b) / SAMPLES, ids});
            ++ids;
        }
    std::sort(passes.begin(), passes.end(), [](const Crossing& l, const Crossing& r) { return l.t < r.t; });

    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dark(18, 20, 30), white(255, 255, 255);
    auto stroke = [&](const QPainterPath& outline, const QPainterPath& inside) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(dark, band, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(outline);
        p.setPen(QPen(white, band - 2 * edge, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(inside);
    };
    auto polyline = [&](int from, int to) {
        QPainterPath path(pts[from]);
        for (int i = from; i != to;) {
            i = (i + 1) % SAMPLES;
            path.lineTo(pts[i]);
        }
        return path;
    };
    QPainterPath whole(pts[0]);
    for (int i = 1; i <= SAMPLES; ++i) whole.lineTo(pts[i]);
    whole.closeSubpath();
    stroke(whole, whole);

    // Alternate over and under along the curve: redraw each over-passage on top of the band.
    const double reach = band * 1.3;
    for (size_t k = 0; k < passes.size(); k += 2) {
        const int centre = int(std::lround(passes[k].t * SAMPLES)) % SAMPLES;
        int lo = centre, hi = centre;
        double run = 0;
        while (run < reach) {
            const int prev = (lo - 1 + SAMPLES) % SAMPLES;
            const QPointF d = pts[lo] - pts[prev];
            run += std::hypot(d.x(), d.y());
            lo = prev;
        }
        run = 0;
        while (run < reach) {
            const int next = (hi + 1) % SAMPLES;
            const QPointF d = pts[next] - pts[hi];
            run += std::hypot(d.x(), d.y());
            hi = next;
        }
        // The white runs a little past the dark ends, so their antialiased edges leave no seam.
        stroke(polyline((lo + 4) % SAMPLES, (hi - 4 + SAMPLES) % SAMPLES), polyline(lo, hi));
    }
    p.end();
    if (!img.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "gen_emblem: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
