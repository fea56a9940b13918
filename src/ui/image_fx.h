#pragma once
// Filters of the medal and glow pictures. They work on premultiplied RGBA, so transparent pixels
// never bleed dark fringes into blurred or turned edges.
#include <QImage>
#include <QPointF>
#include <QSize>

namespace dorzan {

// Gaussian blur; radius is the sigma in pixels. Outside the picture counts as transparent.
QImage gaussian_blur(const QImage& src, double radius);

// Unsharp mask: adds percent of (picture - blurred picture) to every channel whose difference is
// at least threshold (out of 255).
QImage unsharp_mask(const QImage& src, double radius, int percent, int threshold);

// Turns the picture by degrees (counter-clockwise on screen) about centre, bicubic, same size.
QImage rotate_bicubic(const QImage& src, double degrees, QPointF centre);

// The shared antialiased resize, with colour kept within alpha where the kernel overshoots.
QImage resize_alpha(const QImage& src, QSize size);

}  // namespace dorzan
