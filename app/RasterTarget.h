#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>

#include <optional>

class QPainter;

// The picture a painter draws on, when setting its pixels directly gives exactly what
// the painter's own fills and blits would: Qt spends microseconds on each call and tens
// of nanoseconds on each rectangle, and an area's frame is thousands of one-pixel ones.
// That is a raster engine on a 32-bit image of its own, moved by whole pixels only, at
// full opacity, drawing over, without a clip of the painter's.
struct TRasterTarget
{
    uchar *bits = nullptr;
    qsizetype bytesPerLine = 0;
    QPoint origin; // the painter's (0, 0) in the image
    QRegion clip;  // the image's pixels the painter may change
    QRect clipBounds;

    QRgb *line(int y) const { return reinterpret_cast<QRgb *>(bits + y * bytesPerLine); }
};

// Whether the painter puts pixels down as they are: no clip of its own, full opacity,
// drawing over.
bool PaintsPlainly(const QPainter &canvas);
// The painter's picture, when it is such a one.
std::optional<TRasterTarget> RasterTargetOf(const QPainter &canvas);
