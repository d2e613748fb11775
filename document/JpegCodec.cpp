#include "JpegCodec.h"

#include "DocumentError.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>

namespace tw::document {

namespace {

struct HandleDeleter
{
    void operator()(void *handle) const noexcept { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

struct BufferDeleter
{
    void operator()(unsigned char *buffer) const noexcept { tjFree(buffer); }
};

Handle newDecompressor()
{
    Handle h(tjInitDecompress());
    if (!h)
        throw EQORImageError(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(tjGetErrorStr2(nullptr))));
    return h;
}

[[noreturn]] void throwJpegError(void *handle)
{
    throw EQORImageError(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(tjGetErrorStr2(handle))));
}

const unsigned char *bytesOf(QByteArrayView jpeg)
{
    return reinterpret_cast<const unsigned char *>(jpeg.data());
}

// Damaged data that libjpeg worked around is a warning; the picture is still usable.
bool failed(void *handle, int result)
{
    return result != 0 && tjGetErrorCode(handle) != TJERR_WARNING;
}

TJpegInfo readHeader(void *handle, QByteArrayView jpeg, qint64 pixelLimit)
{
    if (jpeg.isEmpty())
        throw EQORImageError(QStringLiteral("JPEG error: the picture has no data"));
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()), &width,
                            &height, &subsampling, &colourspace) != 0)
        throwJpegError(handle);
    if (width <= 0 || height <= 0)
        throw EQORImageError(QStringLiteral("JPEG error: the picture has no pixels"));
    if (qint64(width) * height > pixelLimit)
        throw EQORImageError(QStringLiteral("The picture is too large to open: %1 x %2 pixels.")
                                 .arg(width)
                                 .arg(height));
    return {width, height};
}

QImage decodeInto(void *handle, QByteArrayView jpeg, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EQORImageError(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.")
                                 .arg(width)
                                 .arg(height));
    // BGRA in memory is Format_RGB32 on a little-endian machine; libjpeg sets the
    // fourth byte to 0xFF as RGB32 requires.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const int result = tjDecompress2(handle, bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()),
                                     image.bits(), width, int(image.bytesPerLine()), height, TJPF_BGRA,
                                     TJFLAG_LIMITSCANS);
    if (failed(handle, result))
        throwJpegError(handle);
    return image;
}

} // namespace

TJpegInfo readJpegInfo(QByteArrayView jpeg, qint64 pixelLimit)
{
    const Handle handle = newDecompressor();
    return readHeader(handle.get(), jpeg, pixelLimit);
}

QImage decodeJpeg(QByteArrayView jpeg, qint64 pixelLimit)
{
    const Handle handle = newDecompressor();
    const TJpegInfo info = readHeader(handle.get(), jpeg, pixelLimit);
    return decodeInto(handle.get(), jpeg, info.width, info.height);
}

QImage decodeJpegScaled(QByteArrayView jpeg, QSize atLeast, qint64 pixelLimit)
{
    const Handle handle = newDecompressor();
    const TJpegInfo info = readHeader(handle.get(), jpeg, pixelLimit);
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    int bestWidth = info.width, bestHeight = info.height;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const int w = TJSCALED(info.width, f);
        const int h = TJSCALED(info.height, f);
        if (w >= atLeast.width() && h >= atLeast.height() && qint64(w) * h < qint64(bestWidth) * bestHeight) {
            bestWidth = w;
            bestHeight = h;
        }
    }
    return decodeInto(handle.get(), jpeg, bestWidth, bestHeight);
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    const QImage source = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    Handle handle(tjInitCompress());
    if (!handle)
        throwJpegError(nullptr);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle.get(), source.constBits(), source.width(), int(source.bytesPerLine()),
                                   source.height(), TJPF_BGRX, &out, &size, TJSAMP_444,
                                   std::clamp(quality, 1, 100), 0);
    const std::unique_ptr<unsigned char, BufferDeleter> owned(out);
    if (result != 0)
        throwJpegError(handle.get());
    if (size > static_cast<unsigned long>(INT_MAX))
        throw EQORImageError(QStringLiteral("JPEG error: the compressed picture is too large"));
    return QByteArray(reinterpret_cast<const char *>(out), qsizetype(size));
}

} // namespace tw::document
