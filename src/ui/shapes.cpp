/*
 * Builds a rounded rectangle from quadratic curves and paints it with an optional fill and
 * outline. The painter's state is restored afterwards and the path is returned for further use.
 */
#include "ui/shapes.h"

#include <QPainter>
#include <array>

namespace dorzan {

QPainterPath round_rect_path(double x0, double y0, double x1, double y1, double r) {
    // Clockwise control points: each corner itself plus the points r before and after it.
    const std::array<QPointF, 12> pts = {{{x0 + r, y0}, {x1 - r, y0}, {x1, y0}, {x1, y0 + r},
                                          {x1, y1 - r}, {x1, y1}, {x1 - r, y1}, {x0 + r, y1},
                                          {x0, y1}, {x0, y1 - r}, {x0, y0 + r}, {x0, y0}}};
    auto mid = [](QPointF a, QPointF b) { return (a + b) / 2.0; };
    QPainterPath path;
    // Curves run between the midpoints of neighbouring points, so they join smoothly. With r 10
    // the curve at a corner starts 5 before it and ends 5 past it; the modulo leads the last one
    // back to the start.
    path.moveTo(mid(pts[11], pts[0]));
    for (size_t i = 0; i < pts.size(); ++i) path.quadTo(pts[i], mid(pts[i], pts[(i + 1) % pts.size()]));
    path.closeSubpath();
    return path;
}

QPainterPath round_rect(QPainter& p, double x0, double y0, double x1, double y1, double r, const QString& fill,
                        const QString& outline, double width) {
    QPainterPath path = round_rect_path(x0, y0, x1, y1, r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // An empty outline or a width of 0 needs NoPen, because Qt draws a pen of width 0 as a
    // one-pixel line.
    if (!outline.isEmpty() && width > 0)
        p.setPen(QPen(QColor(outline), width));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(fill.isEmpty() ? QBrush(Qt::NoBrush) : QBrush(QColor(fill)));
    p.drawPath(path);
    p.restore();
    return path;
}

}  // namespace dorzan
