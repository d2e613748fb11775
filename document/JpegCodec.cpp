#include "JpegCodec.h"

#include "DocumentError.h"
#include "LargeBuffer.h"
#include "PrefaultAhead.h"

#include "Exception.h"
#include "StopScope.h"

#include <turbojpeg.h>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

// What the markers say, read without decoding anything.
struct TMarkerWalk
{
    struct Component
    {
        int id = 0;
        int h = 0;
        int v = 0;
        int scans = 0;
    };
    bool haveFrame = false;
    bool progressive = false;
    int width = 0;
    int height = 0;
    std::vector<Component> components;
    int scans = 0;
    int componentsInFirstScan = 0;
    // Bytes of entropy-coded data in all scans, up to where the data ends.
    qint64 scanBytes = 0;
    bool adobe = false;
};

bool isFrameMarker(unsigned char m)
{
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

int be16(const unsigned char *p)
{
    return (p[0] << 8) | p[1];
}

// Follows the markers as libjpeg meets them, up to EOI or the end of the data, skipping
// the entropy-coded data of each scan. Malformed segments are left to libjpeg's own
// errors: the walk stops there.
TMarkerWalk walkMarkers(QByteArrayView jpeg)
{
    TMarkerWalk walk;
    const unsigned char *const data = bytesOf(jpeg);
    const qsizetype n = jpeg.size();
    if (n < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return walk;
    qsizetype pos = 2;
    for (;;) {
        // Anything before a marker's 0xFF is skipped, as libjpeg does with a warning.
        const void *ff = pos < n ? std::memchr(data + pos, 0xFF, std::size_t(n - pos)) : nullptr;
        if (!ff)
            return walk;
        pos = static_cast<const unsigned char *>(ff) - data;
        while (pos < n && data[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return walk;
        const unsigned char marker = data[pos++];
        if (marker == 0xD9) // EOI
            return walk;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no segment
        if (n - pos < 2)
            return walk;
        const int length = be16(data + pos);
        if (length < 2 || length > n - pos)
            return walk;
        const unsigned char *segment = data + pos + 2;
        const int size = length - 2;
        pos += length;

        if (isFrameMarker(marker) && !walk.haveFrame && size >= 6) {
            walk.haveFrame = true;
            walk.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            walk.height = be16(segment + 1);
            walk.width = be16(segment + 3);
            const int count = segment[5];
            for (int i = 0; i < count && 6 + 3 * i + 2 < size; ++i) {
                const unsigned char *c = segment + 6 + 3 * i;
                walk.components.push_back({c[0], c[1] >> 4, c[1] & 15, 0});
            }
        } else if (marker == 0xDA && size >= 1) { // SOS
            const int count = segment[0];
            if (walk.scans == 0)
                walk.componentsInFirstScan = count;
            ++walk.scans;
            for (int i = 0; i < count && 1 + 2 * i < size; ++i)
                for (TMarkerWalk::Component &c : walk.components)
                    if (c.id == segment[1 + 2 * i])
                        ++c.scans;
            // The scan's data runs to the next marker that is not a restart (RSTn) or
            // a stuffed 0xFF 0x00.
            const qsizetype scanStart = pos;
            for (;;) {
                const void *next = pos < n ? std::memchr(data + pos, 0xFF, std::size_t(n - pos)) : nullptr;
                if (!next) {
                    walk.scanBytes += n - scanStart;
                    return walk;
                }
                pos = static_cast<const unsigned char *>(next) - data;
                qsizetype after = pos + 1;
                while (after < n && data[after] == 0xFF)
                    ++after;
                if (after >= n) {
                    walk.scanBytes += n - scanStart;
                    return walk;
                }
                const unsigned char b = data[after];
                if (b != 0x00 && !(b >= 0xD0 && b <= 0xD7))
                    break; // pos is at the marker's 0xFF
                pos = after + 1;
            }
            walk.scanBytes += pos - scanStart;
        } else if (marker == 0xEE && size >= 12 && std::memcmp(segment, "Adobe", 5) == 0) {
            walk.adobe = true;
        }
    }
}

// libjpeg keeps the whole picture's coefficients when the file is progressive or its
// first scan leaves components out; each component's blocks rounded up to its
// sampling factors.
qint64 coefficientBufferBytes(const TMarkerWalk &walk)
{
    if (!walk.haveFrame || walk.components.empty()
        || !(walk.progressive || walk.componentsInFirstScan < int(walk.components.size())))
        return 0;
    int maxH = 1, maxV = 1;
    for (const TMarkerWalk::Component &c : walk.components) {
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return 0; // libjpeg refuses the sampling itself
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    const auto divUp = [](qint64 a, qint64 b) { return (a + b - 1) / b; };
    qint64 blocks = 0;
    for (const TMarkerWalk::Component &c : walk.components) {
        const qint64 across = divUp(divUp(qint64(walk.width) * c.h, maxH * 8), c.h) * c.h;
        const qint64 down = divUp(divUp(qint64(walk.height) * c.v, maxV * 8), c.v) * c.v;
        blocks += across * down;
    }
    return blocks * 64 * qint64(sizeof(short));
}

// A picture decoded in one pass costs its pixels, however few bytes its scan holds:
// a truncated file claiming a huge frame decodes into a huge grey picture. Every
// 8 x 8 block of the frame takes at least one bit of Huffman code.
bool tooFewScanBytes(const TMarkerWalk &walk)
{
    if (!walk.haveFrame || qint64(walk.width) * walk.height <= kSequentialPixelsFloor)
        return false;
    const qint64 blocks = ((qint64(walk.width) + 7) / 8) * ((qint64(walk.height) + 7) / 8);
    return walk.scanBytes * 8 < blocks;
}

// The frame's size and colour space, as libjpeg reads them.
TJpegInfo readFrame(void *handle, QByteArrayView jpeg)
{
    if (jpeg.isEmpty())
        throw EQORImageError(QStringLiteral("JPEG error: the picture has no data"));
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()), &width,
                            &height, &subsampling, &colourspace) != 0)
        throwJpegError(handle);
    if (width <= 0 || height <= 0)
        throw EQORImageError(QStringLiteral("JPEG error: the picture has no pixels"));
    TJpegInfo info;
    info.width = width;
    info.height = height;
    info.cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    return info;
}

TJpegInfo readHeader(void *handle, QByteArrayView jpeg, qint64 pixelLimit)
{
    TJpegInfo info = readFrame(handle, jpeg);
    const int width = info.width, height = info.height;
    if (qint64(width) * height > pixelLimit)
        throwPictureTooLarge(width, height);

    const TMarkerWalk walk = walkMarkers(jpeg);
    const qint64 coefficients = coefficientBufferBytes(walk);
    if (coefficients > kCoefficientBytesFloor && coefficients / kCoefficientBytesPerFileByte > jpeg.size())
        throwPictureTooLarge(width, height);
    if (coefficients == 0 && tooFewScanBytes(walk))
        throwPictureTooLarge(width, height);
    for (const TMarkerWalk::Component &c : walk.components)
        if (c.scans > kMaxScansPerComponent)
            throwInvalidFormat();

    info.invertedCmyk = info.cmyk && walk.adobe;
    return info;
}

// The frame of a stream checked before as `checked`, read again: the same frame.
TJpegInfo readCheckedHeader(void *handle, QByteArrayView jpeg, const TJpegInfo &checked)
{
    const TJpegInfo frame = readFrame(handle, jpeg);
    if (frame.width != checked.width || frame.height != checked.height || frame.cmyk != checked.cmyk)
        throwInvalidFormat();
    return checked;
}

// CMYK pixels, 4 bytes each, to BGRA in place: each ink darkens its own channel and
// black darkens all three.
void cmykToBgra(QImage &image, bool inverted)
{
    for (int y = 0; y < image.height(); ++y) {
        unsigned char *p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            int c = p[0], m = p[1], ye = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            // c, m, ye, k are now the light each leaves: 255 for no ink.
            p[0] = static_cast<unsigned char>((ye * k + 127) / 255);
            p[1] = static_cast<unsigned char>((m * k + 127) / 255);
            p[2] = static_cast<unsigned char>((c * k + 127) / 255);
            p[3] = 0xFF;
        }
    }
}

constexpr tjscalingfactor kFullScale{1, 1};

// The scan count past which a file is refused while it decodes, as TurboJPEG's own
// limit does: the marker walk stops at the first malformed segment, the decoder does not.
constexpr int kMaxScans = 500;

// libjpeg's error manager, its progress hook and the jump back out of the library: an
// error, a file of too many scans, or a stop asked for by the work's scope
// (tw::stopRequested, read once per row group and once per row of blocks of each scan).
struct TDecodeControl
{
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool stopped = false;
};

TDecodeControl &controlOf(j_common_ptr info)
{
    return *static_cast<TDecodeControl *>(info->client_data);
}

extern "C" void onJpegError(j_common_ptr info)
{
    TDecodeControl &control = controlOf(info);
    (*info->err->format_message)(info, control.message);
    std::longjmp(control.jump, 1);
}

// Damaged data that libjpeg works around is a warning: the picture is still usable, and
// nothing is printed.
extern "C" void onJpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}

extern "C" void onJpegProgress(j_common_ptr info)
{
    TDecodeControl &control = controlOf(info);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        std::snprintf(control.message, sizeof control.message, "Progressive JPEG image has more than %d scans",
                      kMaxScans);
        std::longjmp(control.jump, 1);
    }
    if (tw::stopRequested()) {
        control.stopped = true;
        std::longjmp(control.jump, 1);
    }
}

// A decompressor with the control above. Its steps run through run(): libjpeg leaves
// them by a jump, so they create nothing that needs destroying.
class TDecompressor
{
public:
    TDecompressor()
    {
        m_info.err = jpeg_std_error(&m_control.errors);
        m_control.errors.error_exit = onJpegError;
        m_control.errors.emit_message = onJpegMessage;
        m_control.progress.progress_monitor = onJpegProgress;
        m_info.client_data = &m_control;
        // jpeg_create_decompress reports a failure through error_exit too.
        if (setjmp(m_control.jump) != 0)
            throw EQORImageError(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(m_control.message)));
        jpeg_create_decompress(&m_info);
        m_info.progress = &m_control.progress;
    }
    ~TDecompressor() { jpeg_destroy_decompress(&m_info); }
    TDecompressor(const TDecompressor &) = delete;
    TDecompressor &operator=(const TDecompressor &) = delete;

    jpeg_decompress_struct &info() noexcept { return m_info; }

    // Runs `step`; a jump out of libjpeg throws instead: EAbort when the work was asked
    // to stop, else the library's message.
    template<typename Step>
    void run(Step step)
    {
        if (setjmp(m_control.jump) != 0) {
            if (m_control.stopped)
                throw EAbort();
            throw EQORImageError(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(m_control.message)));
        }
        step();
    }

private:
    jpeg_decompress_struct m_info{};
    TDecodeControl m_control;
};

QImage decodeInto(QByteArrayView jpeg, const TJpegInfo &header, tjscalingfactor scale)
{
    TDecompressor decompressor;
    jpeg_decompress_struct &info = decompressor.info();
    decompressor.run([&] {
        jpeg_mem_src(&info, bytesOf(jpeg), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        // BGRA in memory is Format_RGB32 on a little-endian machine; libjpeg sets the
        // fourth byte to 0xFF as RGB32 requires. CMYK takes the same 4 bytes a pixel and
        // is converted where it lies.
        info.out_color_space = header.cmyk ? JCS_CMYK : JCS_EXT_BGRA;
        info.scale_num = unsigned(scale.num);
        info.scale_denom = unsigned(scale.denom);
        jpeg_calc_output_dimensions(&info);
    });
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    if (info.output_components != 4)
        throwInvalidFormat();
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    if (width != TJSCALED(header.width, scale) || height != TJSCALED(header.height, scale))
        throwInvalidFormat();

    const auto noMemory = [&] {
        return EQORImageError(
            QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(width).arg(height));
    };
    // The decoder writes every pixel into fresh memory: a photograph's worth of pages
    // faulted one by one costs more than the decoding itself, so the picture takes
    // huge pages where the kernel grants them.
    const qsizetype line = qsizetype(width) * 4;
    void *memory = nullptr;
    try {
        memory = tw::allocateLarge(std::size_t(line) * std::size_t(height));
    } catch (const std::bad_alloc &) {
        throw noMemory();
    }
    QImage image(static_cast<uchar *>(memory), width, height, line, QImage::Format_RGB32,
                 [](void *m) { tw::freeLarge(m); }, memory);
    if (image.isNull()) {
        tw::freeLarge(memory);
        throw noMemory();
    }
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = image.scanLine(y);
    const tw::TPrefaultAhead prefault(image.bits(), std::size_t(image.sizeInBytes()));
    decompressor.run([&] {
        // A picture of several scans is read whole here, one row of blocks of one scan
        // per step; then its rows come out a row group per step.
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows.data() + info.output_scanline, info.output_height - info.output_scanline);
        jpeg_finish_decompress(&info);
    });
    if (header.cmyk)
        cmykToBgra(image, header.invertedCmyk);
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
    const TJpegInfo header = readJpegInfo(jpeg, pixelLimit);
    return decodeInto(jpeg, header, kFullScale);
}

QImage decodeJpeg(QByteArrayView jpeg, const TJpegInfo &checked)
{
    const Handle handle = newDecompressor();
    const TJpegInfo header = readCheckedHeader(handle.get(), jpeg, checked);
    return decodeInto(jpeg, header, kFullScale);
}

namespace {

// The smallest DCT scale whose result still covers `atLeast`; the full one when none does.
tjscalingfactor scaleFor(QSize picture, QSize atLeast)
{
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    tjscalingfactor best = kFullScale;
    qint64 bestPixels = qint64(picture.width()) * picture.height();
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const int w = TJSCALED(picture.width(), f);
        const int h = TJSCALED(picture.height(), f);
        if (w >= atLeast.width() && h >= atLeast.height() && qint64(w) * h < bestPixels) {
            best = f;
            bestPixels = qint64(w) * h;
        }
    }
    return best;
}

QImage decodeScaled(QByteArrayView jpeg, QSize atLeast, const TJpegInfo &info)
{
    return decodeInto(jpeg, info, scaleFor(QSize(info.width, info.height), atLeast));
}

} // namespace

QSize jpegScaledSize(QSize picture, QSize atLeast)
{
    const tjscalingfactor f = scaleFor(picture, atLeast);
    return QSize(TJSCALED(picture.width(), f), TJSCALED(picture.height(), f));
}

qint64 jpegScaledDecodeBytes(QByteArrayView head, QSize atLeast)
{
    TMarkerWalk walk = walkMarkers(head);
    if (!walk.haveFrame || walk.width <= 0 || walk.height <= 0)
        return -1;
    // Before its first scan is seen, a picture counts as one kept whole.
    if (walk.scans == 0)
        walk.progressive = true;
    const QSize scaled = jpegScaledSize(QSize(walk.width, walk.height), atLeast);
    return qint64(scaled.width()) * scaled.height() * 4 + coefficientBufferBytes(walk);
}

QImage decodeJpegScaled(QByteArrayView jpeg, QSize atLeast, qint64 pixelLimit)
{
    return decodeScaled(jpeg, atLeast, readJpegInfo(jpeg, pixelLimit));
}

QImage decodeJpegScaled(QByteArrayView jpeg, QSize atLeast, const TJpegInfo &checked)
{
    const Handle handle = newDecompressor();
    return decodeScaled(jpeg, atLeast, readCheckedHeader(handle.get(), jpeg, checked));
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
