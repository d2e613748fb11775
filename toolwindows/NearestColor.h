#pragma once

#include "Color.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

// The colour window's searches for a colour on a picture: the sphere texture's nearest,
// darker and lighter colours and the gradient picture's nearest pixel.
namespace NearestColor {

struct TTexel
{
    QPoint position;
    TColor color;
};

// The texel nearest to `color` by 30 dR² + 59 dG² + 11 dB², over x from 0 to width - 2
// (outer) and y from 0 to height - 2 (inner); the first minimum in that order wins.
// None only for a texture narrower or lower than two pixels.
std::optional<TTexel> FindNearest(const QImage &texture, TColor color);

// From the nearest texel, walking its row in steps of 10 to the left (darker) or the
// right (lighter): the first texel that differs from `color`; `color` itself when the
// walk leaves the texture first. None without a texture to search.
std::optional<TColor> FindDarker(const QImage &texture, TColor color);
std::optional<TColor> FindLighter(const QImage &texture, TColor color);

// The pixel of `picture` nearest to `color` by the integer part of the Euclidean
// distance of the bytes, x outer and y inner, the first minimum winning; none for an
// empty picture.
std::optional<QPoint> NearestPixel(const QImage &picture, TColor color);

// The control pixel that shows picture pixel `p` when a picture of `pictureSize` is
// stretched into `drawing` (inclusive rectangle): the one whose centre samples it.
QPoint ControlPixel(QPoint p, QSize pictureSize, const QRect &drawing);

} // namespace NearestColor
