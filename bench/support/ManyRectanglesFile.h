#pragma once

// A document of a photograph-like picture whose areas share many one-pixel rectangles,
// every other pixel along the rows as a wand click on a rough wall leaves them: either
// dealt out in turn, so that every area spreads over the picture, or in bands, each
// area taking the next run of them as a surface of the picture would. Written byte by
// byte from the file format, a block of rectangles at a time, so that a document of
// hundreds of megabytes is never held whole.

#include "JpegCodec.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace tw::bench {

inline QImage speckledPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x / 7 + y / 13) & 0xFF, (y / 5) & 0xFF, (x ^ y) & 0x7F);
    }
    return picture;
}

enum class TSpeckles { Dealt, Banded };

// `areas` areas sharing `rects` rectangles on `jpeg`, a picture of `width` x `height`;
// false when the file cannot be written.
inline bool writeSpeckledDocument(const QString &path, const QByteArray &jpeg, int width, int height, int areas,
                                  qint64 rects, TSpeckles layout = TSpeckles::Dealt)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto putInt = [](QByteArray &out, qint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    QByteArray out(332, '\0');
    out.replace(0, 17, "QOR Systems Image");
    out.replace(18, 3, "2.0");
    out.replace(29, 8, "15122026");
    qToLittleEndian(qint32(jpeg.size()), out.data() + 328);
    out.append(jpeg);
    putInt(out, areas);
    const qint64 perRow = width / 2;
    for (int a = 0; a < areas; ++a) {
        QByteArray record(296, '\0');
        const QByteArray name = "S" + QByteArray::number(a);
        record.replace(0, name.size(), name);
        qToLittleEndian(qint32(-1), record.data() + 288);
        qToLittleEndian(qint32(0x1FFFFFFF), record.data() + 292);
        out.append(record);
        const qint64 count = rects / areas + (a < rects % areas ? 1 : 0);
        putInt(out, qint32(count));
        for (qint64 r = 0; r < count; ++r) {
            const qint64 g = layout == TSpeckles::Dealt ? r * areas + a : a * (rects / areas) + r;
            const int x = int(g % perRow) * 2, y = int(g / perRow % height);
            putInt(out, x);
            putInt(out, y);
            putInt(out, x + 1);
            putInt(out, y + 1);
            if (out.size() >= (1 << 20)) {
                if (file.write(out) != out.size())
                    return false;
                out.clear();
            }
        }
    }
    return file.write(out) == out.size() && file.flush();
}

inline bool writeSpeckledDocument(const QString &path, int width, int height, int areas, qint64 rects,
                                  TSpeckles layout = TSpeckles::Dealt)
{
    return writeSpeckledDocument(path, tw::document::encodeJpeg(speckledPicture(width, height), 90), width, height,
                                 areas, rects, layout);
}

} // namespace tw::bench
