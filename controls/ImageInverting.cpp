/*
 * Applies the not-xor pen to an RGB32 picture one pixel at a time. The frame and small-ellipse
 * helpers walk an outline and pass each point to NotXorPixel, which does all the clipping against
 * `clip` and the picture bounds.
 */
#include "ImageInverting.h"

void NotXorPixel(QImage &image, int x, int y, const QRect &clip, QRgb pen)
{
    if (!clip.contains(x, y) || !image.rect().contains(x, y))
        return;
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    // Alpha is forced opaque and only the colour bits are inverted; for example, pixel 0xFF102030
    // under the black pen 0 gives ~0x102030 & 0xFFFFFF = 0xEFDFCF, so the result is 0xFFEFDFCF.
    line[x] = 0xFF000000u | (~(line[x] ^ pen) & 0x00FFFFFFu);
}

void NotXorFrame(QImage &image, const QRect &box, const QRect &clip, QRgb pen)
{
    if (box.isEmpty())
        return;
    for (int x = box.left(); x <= box.right(); ++x) {
        NotXorPixel(image, x, box.top(), clip, pen);
        // A box one row high would otherwise hit its row twice and undo itself; the side loop
        // below runs from top+1 to bottom-1, so corners are drawn only by this loop.
        if (box.bottom() != box.top())
            NotXorPixel(image, x, box.bottom(), clip, pen);
    }
    for (int y = box.top() + 1; y < box.bottom(); ++y) {
        NotXorPixel(image, box.left(), y, clip, pen);
        if (box.right() != box.left())
            NotXorPixel(image, box.right(), y, clip, pen);
    }
}

void NotXorSmallEllipse(QImage &image, const QRect &box, const QRect &clip, QRgb pen)
{
    if (box.isEmpty())
        return;
    // Starting at left+1 and stopping before right leaves out the four corner pixels.
    for (int x = box.left() + 1; x < box.right(); ++x) {
        NotXorPixel(image, x, box.top(), clip, pen);
        NotXorPixel(image, x, box.bottom(), clip, pen);
    }
    for (int y = box.top() + 1; y < box.bottom(); ++y) {
        NotXorPixel(image, box.left(), y, clip, pen);
        NotXorPixel(image, box.right(), y, clip, pen);
    }
}
