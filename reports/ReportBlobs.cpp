#include "ReportBlobs.h"

#include <QBuffer>

QByteArray BitmapBlob(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

QImage SolidSwatch(TColor colour)
{
    QImage swatch(8, 8, QImage::Format_RGB32);
    swatch.fill(QColor::fromRgb(colour.toQRgb()));
    return swatch;
}
