#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <cstdint>

// JPEG through libjpeg-turbo: decoding straight into RGB32 pictures (CMYK ones
// converted), decoding at a reduced DCT scale for thumbnails, and encoding without
// chroma subsampling. Decoding stops with EAbort between row groups, and between the
// rows of blocks of each scan, once the thread's tw::TStopScope asks for it.
//
// Before anything is decoded the markers are walked, so that a small hostile file
// cannot make the decoder spend seconds and gigabytes: a picture decoded in several
// scans keeps all its DCT coefficients in memory (128 bytes per 8 x 8 block of each
// component) and visits them once per scan.
namespace tw::document {

// Pictures larger than this are refused before anything is decoded
// (128 Mi pixels: 512 MiB as RGB32).
inline constexpr qint64 kDefaultPixelLimit = qint64(1) << 27;

// Scans that may include one component. Encoders' progressions put each component in
// 6 scans (libjpeg's scripts) to about 8 (those that optimise the split); a sequential
// file has one. Past this the file is refused as not valid, which bounds decoding to
// this many passes over the coefficients.
inline constexpr int kMaxScansPerComponent = 16;

// A coefficient buffer this large is always accepted ...
inline constexpr qint64 kCoefficientBytesFloor = qint64(64) << 20;
// ... a larger one needs at least one byte of file per this many bytes of buffer.
// Every block is coded in the first DC scan with at least one Huffman code of one bit
// or more, so a complete file has a byte per 8 blocks or more: 1024 bytes of buffer;
// twice that leaves room for the padding of partial MCUs. Beyond it the picture counts
// as too large. (Arithmetic coding, rare in practice, is held to the same measure.)
inline constexpr qint64 kCoefficientBytesPerFileByte = 2048;

// A picture decoded in one pass (baseline and other sequential files) larger than
// this (4 Mi pixels: 16 MiB as RGB32) needs at least one bit of scan data per 8 x 8
// block of its frame. Huffman coding spends at least two bits on each block, one for
// its DC difference and one for its end of block, so every complete file has them;
// beyond that floor a shorter file counts as too large. (Arithmetic coding can code a
// flat picture in less; it is rare, and held to the same measure.)
inline constexpr qint64 kSequentialPixelsFloor = qint64(4) << 20;

// What readJpegInfo found: the size, and how the pixels are stored.
struct TJpegInfo
{
    int width = 0;
    int height = 0;
    bool cmyk = false;
    bool invertedCmyk = false; // CMYK stored inverted (an Adobe marker)
};

// Reads the frame header and walks the markers. Throws for a stream that is not JPEG,
// EPictureTooLargeError for a picture over `pixelLimit`, one whose coefficients are
// out of all proportion to its bytes or one decoded in one pass whose scans are too
// short for its frame, and the invalid-format error for one with more
// scans than kMaxScansPerComponent.
TJpegInfo readJpegInfo(QByteArrayView jpeg, qint64 pixelLimit);

// The whole picture as Format_RGB32. A truncated or damaged scan decodes as far as it
// goes (libjpeg's warnings); errors throw. CMYK is converted as ink on white; with an
// Adobe marker (APP14) its values are stored inverted, as Adobe's programs write them.
QImage decodeJpeg(QByteArrayView jpeg, qint64 pixelLimit);
// The same for a stream readJpegInfo has checked and described as `checked`: its
// markers are not walked again. A stream whose frame is not of that size throws.
QImage decodeJpeg(QByteArrayView jpeg, const TJpegInfo &checked);

// The picture at the smallest DCT scale (1/8 to 1) whose result still covers `atLeast`
// in both directions; the full size when no reduced scale does.
QImage decodeJpegScaled(QByteArrayView jpeg, QSize atLeast, qint64 pixelLimit);
QImage decodeJpegScaled(QByteArrayView jpeg, QSize atLeast, const TJpegInfo &checked);

// The size decodeJpegScaled decodes a picture of `picture` pixels at.
QSize jpegScaledSize(QSize picture, QSize atLeast);

// The memory decodeJpegScaled holds besides the stream: the pixels at the DCT scale and
// the coefficients libjpeg keeps of a picture decoded in several scans. Judged from the
// markers before the first scan, so `head` may end anywhere after it; a picture whose
// first scan `head` does not reach counts as decoded in several. -1 when `head` holds
// no frame header.
qint64 jpegScaledDecodeBytes(QByteArrayView head, QSize atLeast);

// Baseline JPEG at `quality` (1..100) with 4:4:4 sampling, so that a picture saved at
// 100 keeps its colour detail.
QByteArray encodeJpeg(const QImage &image, int quality);

} // namespace tw::document
