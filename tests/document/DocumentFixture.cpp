/*
 * Builds inputs for the document tests: the raw bytes of a .qor document from a Fixture, a
 * gradient picture, and JPEG streams made in three ways. Qt's JPEG writer makes one kind,
 * markerJpeg assembles another marker by marker, and libjpeg makes the rest with chosen colour
 * spaces and settings. buildDocument writes fixed-width text fields and little-endian 32-bit
 * counts, and optional overrides let a fixture state counts that do not match its data. markerJpeg
 * writes a minimal stream whose size, component count, scan count and progressive mode are set
 * freely, to reach the reader's limits.
 */
#include "DocumentFixture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <functional>

#include <jpeglib.h>

namespace tw::test {

namespace {

// Longer text is cut to size and shorter text is padded with NUL bytes; text of exactly size ends
// without a NUL.
void putField(QByteArray &out, const QByteArray &text, int size)
{
    QByteArray field = text.left(size);
    field.append(size - field.size(), '\0');
    out.append(field);
}

// Four bytes, least significant first.
void putInt(QByteArray &out, std::int32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray buildDocument(const Fixture &f)
{
    QByteArray out;
    // The header fields take 18 + 11 + 9 + 31 + 256 + 3 = 328 bytes, so the JPEG length sits at
    // offset 328 and the JPEG starts at 332.
    putField(out, f.magic, 18);
    putField(out, f.version, 11);
    putField(out, f.date, 9);
    putField(out, f.author, 31);
    putField(out, f.comments, 256);
    out.append(3, '\0');
    // jpegLength, channelCount and rectCount replace the real counts when they are set.
    putInt(out, f.jpegLength.value_or(std::int32_t(f.jpeg.size())));
    out.append(f.jpeg);
    putInt(out, f.channelCount.value_or(std::int32_t(f.channels.size())));
    for (const FixtureChannel &c : f.channels) {
        putField(out, c.name, 31);
        putField(out, c.comments, 256);
        // Record version 1 leaves out the zero byte, sphereID and colour: 287 bytes per channel
        // before its rectangles instead of 296.
        if (f.recordVersion != 1) {
            out.append('\0');
            putInt(out, c.sphereID);
            putInt(out, std::int32_t(c.color));
        }
        putInt(out, c.rectCount.value_or(std::int32_t(c.rects.size())));
        // Every value of each rectangle is written as a 32-bit integer.
        for (const auto &r : c.rects)
            for (std::int32_t v : r)
                putInt(out, v);
    }
    return out;
}

QImage gradientPicture(int width, int height)
{
    // Red rises across to 255, green rises downwards to 255, and blue is 128; max(1, …) keeps a
    // one-pixel side from dividing by zero. For width 40, x = 20 gives 20 × 255 / 39 = 130.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128));
    return image;
}

QByteArray fixtureJpeg(int width, int height, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    // Without Qt's JPEG plugin no fixture can be made, so the run stops here.
    if (!writer.write(gradientPicture(width, height)))
        qFatal("the JPEG writer is missing: %s", qPrintable(writer.errorString()));
    return bytes;
}

namespace {

// The big-endian length counts its own two bytes, so a 65-byte segment is written with length 67.
void putMarker(QByteArray &out, unsigned char marker, const QByteArray &segment)
{
    out.append(char(0xFF));
    out.append(char(marker));
    const int length = int(segment.size()) + 2;
    out.append(char(length >> 8));
    out.append(char(length & 0xFF));
    out.append(segment);
}

void put16(QByteArray &out, int v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

} // namespace

QByteArray markerJpeg(const MarkerJpeg &spec)
{
    QByteArray out("\xFF\xD8", 2);
    putMarker(out, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01')); // DQT 0, all ones

    // Frame header: 8-bit precision, height before width, then for each component its id i + 1,
    // sampling 1 × 1 and quantisation table 0.
    QByteArray frame(1, char(8));
    put16(frame, spec.height);
    put16(frame, spec.width);
    frame.append(char(spec.components));
    for (int i = 0; i < spec.components; ++i)
        frame.append(char(i + 1)).append(char(0x11)).append('\0');
    // C2 marks a progressive frame, C0 a baseline one.
    putMarker(out, spec.progressive ? 0xC2 : 0xC0, frame);

    // DC table 0 and AC table 0, each one symbol 0 (DC difference 0 / end of block)
    // coded as the single bit 0.
    QByteArray tables;
    for (char tableClass : {'\x00', '\x10'})
        tables.append(tableClass).append('\x01').append(QByteArray(15, '\0')).append('\0');
    putMarker(out, 0xC4, tables);

    for (int s = 0; s < spec.scans; ++s) {
        QByteArray scan;
        // Progressive: the DC scan of all components, then AC scans of the first.
        // Sequential: one scan of all, or one scan per component in turn.
        const bool all = spec.progressive ? s == 0 : spec.scans == 1;
        // A sequential stream with more scans than components starts over at the first component:
        // with 3 components and 4 scans, the last scan is component 1 again.
        const int first = spec.progressive ? 0 : s % spec.components;
        const int count = all ? spec.components : 1;
        scan.append(char(count));
        for (int i = 0; i < count; ++i)
            scan.append(char(first + i + 1)).append('\0');
        // The last three bytes are spectral start, spectral end and approximation: 0 to 63 for
        // sequential scans, 0 to 0 for the progressive DC scan, and 1 to 63 for its AC scans.
        if (!spec.progressive)
            scan.append('\0').append(char(63)).append('\0');
        else if (s == 0)
            scan.append('\0').append('\0').append('\0');
        else
            scan.append('\x01').append(char(63)).append('\0');
        putMarker(out, 0xDA, scan);
        out.append('\0'); // eight blocks' worth of zero bits
    }
    out.append("\xFF\xD9", 2);
    return out;
}

namespace {

// libjpeg's encoder writing to memory: `configure` sets the parameters once the
// picture's size and input are set; `rowAt` gives the samples of each row.
QByteArray libjpegCompress(int width, int height, int components, J_COLOR_SPACE input,
                           const std::function<void(jpeg_compress_struct &)> &configure,
                           const std::function<const char *(int)> &rowAt)
{
    // jpeg_std_error's handler ends the process on an error, so a failed encode stops the test run
    // instead of returning.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer; it is copied into the QByteArray and then
    // released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = input;
    // jpeg_set_defaults needs in_color_space set first, and configure runs after it so that its
    // settings are not overwritten.
    jpeg_set_defaults(&cinfo);
    configure(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are handed over one scanline at a time; libjpeg only reads them.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char *>(rowAt(int(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

} // namespace

QByteArray libjpegEncode(const QByteArray &samples, int width, int height, LibjpegKind kind, bool progressive,
                         bool optimizeCoding)
{
    const bool grey = kind == LibjpegKind::Grey;
    // Grey input has one sample per pixel, and every other kind has four, with rows packed without
    // padding.
    const int components = grey ? 1 : 4;
    return libjpegCompress(
        width, height, components, grey ? JCS_GRAYSCALE : JCS_CMYK,
        [&](jpeg_compress_struct &cinfo) {
            // The samples always go in as CMYK; the stream stores YCCK only for YcckAdobe.
            jpeg_set_colorspace(&cinfo, grey ? JCS_GRAYSCALE : kind == LibjpegKind::YcckAdobe ? JCS_YCCK : JCS_CMYK);
            cinfo.write_Adobe_marker = kind == LibjpegKind::CmykAdobe || kind == LibjpegKind::YcckAdobe;
            // A sampling factor of 1 on every component leaves nothing subsampled.
            for (int i = 0; i < cinfo.num_components; ++i)
                cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
            // Quality 100; TRUE keeps the quantiser values within the 8-bit baseline range.
            jpeg_set_quality(&cinfo, 100, TRUE);
            cinfo.optimize_coding = optimizeCoding;
            if (progressive)
                jpeg_simple_progression(&cinfo);
        },
        [&](int y) { return samples.constData() + qsizetype(y) * width * components; });
}

QByteArray libjpegFlat(int width, int height, bool grey, int quality, bool optimizeCoding)
{
    // Every row is the same: one row of samples serves the whole picture.
    const int components = grey ? 1 : 3;
    // All samples are 0x80.
    const QByteArray row(qsizetype(width) * components, '\x80');
    return libjpegCompress(
        width, height, components, grey ? JCS_GRAYSCALE : JCS_RGB,
        [&](jpeg_compress_struct &cinfo) {
            jpeg_set_quality(&cinfo, quality, TRUE);
            cinfo.optimize_coding = optimizeCoding;
        },
        [&](int) { return row.constData(); });
}

} // namespace tw::test
