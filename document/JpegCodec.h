#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <cstdint>

// JPEG through libjpeg-turbo: decoding straight into RGB32 pictures, decoding at a
// reduced DCT scale for thumbnails, and encoding without chroma subsampling.
namespace tw::document {

// Pictures larger than this are refused before anything is decoded
// (128 Mi pixels: 512 MiB as RGB32).
inline constexpr qint64 kDefaultPixelLimit = qint64(1) << 27;

struct TJpegInfo
{
    int width = 0;
    int height = 0;
};

// Reads the frame header only. Throws for a stream that is not JPEG and for a picture
// over `pixelLimit`.
TJpegInfo readJpegInfo(QByteArrayView jpeg, qint64 pixelLimit);

// The whole picture as Format_RGB32. A truncated or damaged scan decodes as far as it
// goes (libjpeg's warnings); errors throw.
QImage decodeJpeg(QByteArrayView jpeg, qint64 pixelLimit);

// The picture at the smallest DCT scale (1/8 to 1) whose result still covers `atLeast`
// in both directions; the full size when no reduced scale does.
QImage decodeJpegScaled(QByteArrayView jpeg, QSize atLeast, qint64 pixelLimit);

// Baseline JPEG at `quality` (1..100) with 4:4:4 sampling, so that a picture saved at
// 100 keeps its colour detail.
QByteArray encodeJpeg(const QImage &image, int quality);

} // namespace tw::document
