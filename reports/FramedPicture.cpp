/*
 * Scales a picture to fit inside a one-pixel white margin of a new bitmap, keeping its
 * proportions, and centres it. A grey frame is then drawn around it. A null source, or a size with
 * no room inside the margin, gives the plain white bitmap.
 */
#include "FramedPicture.h"

#include <QPainter>

QImage FramedPicture(const QImage &source, QSize size)
{
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // GDI rectangle (1, 1, width - 1, height - 1): right and bottom exclusive.
    const int boxW = size.width() - 2;
    const int boxH = size.height() - 2;
    if (source.isNull() || boxW <= 0 || boxH <= 0)
        return bitmap;
    int w = boxW;
    int h = boxH;
    // The sides are compared by cross-multiplication in 64 bits to avoid both division and
    // overflow. Example: size 102×52 gives a 100×50 box. A 400×100 source gives 400×50 > 100×100,
    // so h = 100×100/400 = 25, and the target is (1, 13, 100, 25).
    if (qint64(source.width()) * boxH > qint64(source.height()) * boxW)
        h = int(qint64(source.height()) * boxW / source.width());
    else
        w = int(qint64(source.width()) * boxH / source.height());
    const QRect target(1 + (boxW - w) / 2, 1 + (boxH - h) / 2, std::max(w, 1), std::max(h, 1));
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, source);
    // Grown by one pixel on every side and clipped to the bitmap.
    const QRect frame = target.adjusted(-1, -1, 1, 1) & bitmap.rect();
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    return bitmap;
}
