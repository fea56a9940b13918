#pragma once
// The rounded rectangle every card, pill and button body is drawn with: a closed polygon of twelve
// points smoothed as a quadratic spline, so the edges stay straight and each corner is one quadratic
// curve from r/2 before the corner to r/2 after it (the corner being its control point).
#include <QColor>
#include <QPainterPath>
#include <QString>

class QPainter;

namespace dorzan {

// The shape alone, in widget coordinates.
QPainterPath round_rect_path(double x0, double y0, double x1, double y1, double r);
// Fills (and outlines, when outline is given) the shape on p; returns the shape.
QPainterPath round_rect(QPainter& p, double x0, double y0, double x1, double y1, double r, const QString& fill,
                        const QString& outline = {}, double width = 1.0);

}  // namespace dorzan
