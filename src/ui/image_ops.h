#pragma once
// Raster operations on pictures with alpha. Everything works on premultiplied RGBA internally, so
// that transparent pixels never bleed dark fringes into resized or blurred edges.
#include <QImage>
#include <QPointF>

namespace dorzan {

// Lanczos-3 resize whose kernel widens with the reduction factor, so 320 px down to 16 px does not
// alias. Returns a premultiplied ARGB picture; a null picture for an empty source or target size.
QImage resize_aa(const QImage& src, int width, int height);

// Gaussian blur; radius is the sigma in pixels. Outside the picture counts as transparent.
QImage gaussian_blur(const QImage& src, double radius);

// Unsharp mask: adds percent of (picture - blurred picture) to every channel whose difference is
// at least threshold (out of 255).
QImage unsharp_mask(const QImage& src, double radius, int percent, int threshold);

// Turns the picture by degrees (counter-clockwise on screen) about centre, bicubic, same size.
QImage rotate_bicubic(const QImage& src, double degrees, QPointF centre);

}  // namespace dorzan
