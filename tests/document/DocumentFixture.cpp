#include "DocumentFixture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace tw::test {

namespace {

void putField(QByteArray &out, const QByteArray &text, int size)
{
    QByteArray field = text.left(size);
    field.append(size - field.size(), '\0');
    out.append(field);
}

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
    putField(out, f.magic, 18);
    putField(out, f.version, 11);
    putField(out, f.date, 9);
    putField(out, f.author, 31);
    putField(out, f.comments, 256);
    out.append(3, '\0');
    putInt(out, f.jpegLength.value_or(std::int32_t(f.jpeg.size())));
    out.append(f.jpeg);
    putInt(out, f.channelCount.value_or(std::int32_t(f.channels.size())));
    for (const FixtureChannel &c : f.channels) {
        putField(out, c.name, 31);
        putField(out, c.comments, 256);
        if (f.recordVersion != 1) {
            out.append('\0');
            putInt(out, c.sphereID);
            putInt(out, std::int32_t(c.color));
        }
        putInt(out, c.rectCount.value_or(std::int32_t(c.rects.size())));
        for (const auto &r : c.rects)
            for (std::int32_t v : r)
                putInt(out, v);
    }
    return out;
}

QImage gradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128));
    return image;
}

QByteArray fixtureJpeg(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(gradientPicture(width, height)))
        qFatal("the JPEG writer is missing: %s", qPrintable(writer.errorString()));
    return bytes;
}

} // namespace tw::test
