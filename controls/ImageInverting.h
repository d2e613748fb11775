#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

// The controls' inverting pens on an RGB32 picture. A pixel under a not-xor pen of
// colour `pen` becomes ~(pixel ^ pen): a black pen inverts it, and drawing the same
// figure twice gives back what was there. Pixels outside `clip` (and the picture) are
// left alone.

// One pixel.
void NotXorPixel(QImage &image, int x, int y, const QRect &clip, QRgb pen = 0);
// The one-pixel outline of `box` (inclusive corners), each pixel once.
void NotXorFrame(QImage &image, const QRect &box, const QRect &clip, QRgb pen = 0);
// The outline of a small ellipse filling `box` (inclusive): the frame without its corners.
void NotXorSmallEllipse(QImage &image, const QRect &box, const QRect &clip, QRgb pen = 0);
