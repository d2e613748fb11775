/*
 * Searches textures and pictures for colours: FindNearest finds the closest texel by a weighted
 * RGB distance, FindDarker and FindLighter step along that texel's row, and NearestPixel and
 * ControlPixel relate a colour, a picture pixel and a point of the drawing. Every scan first
 * converts to 32-bit RGB so each scan line can be read as QRgb values.
 */
#include "NearestColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace NearestColor {

namespace {

TColor texelColor(const QImage &image, int x, int y)
{
    return TColor::fromQRgb(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
}

QImage rgb32(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// With x = 25 and step -10, texels 25 and 15 are tested; at 5 the next step would leave the image,
// so color is returned.
std::optional<TColor> walk(const QImage &texture, TColor color, int step)
{
    const std::optional<TTexel> nearest = FindNearest(texture, color);
    if (!nearest)
        return std::nullopt;
    const QImage image = rgb32(texture);
    const int y = nearest->position.y();
    int x = nearest->position.x();
    // The nearest texel itself is tested first: a colour not on the texture gives it.
    while (step < 0 ? x + step >= 0 : image.width() > x + step) {
        const TColor here = texelColor(image, x, y);
        if (here != color)
            return here;
        x += step;
    }
    return color;
}

} // namespace

std::optional<TTexel> FindNearest(const QImage &texture, TColor color)
{
    // x runs only to width - 2 and y to height - 2.
    if (texture.width() < 2 || texture.height() < 2)
        return std::nullopt;
    const QImage image = rgb32(texture);
    const int r = color.red(), g = color.green(), b = color.blue();
    // Above the largest possible distance, 100 x 255², so the first texel always counts.
    std::int64_t best = std::int64_t(100) * 255 * 255 + 1;
    TTexel found;
    for (int x = 0; x <= image.width() - 2; ++x) {
        for (int y = 0; y <= image.height() - 2; ++y) {
            const QRgb p = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
            const int dr = qRed(p) - r, dg = qGreen(p) - g, db = qBlue(p) - b;
            // Strict < keeps the first texel in column-by-column order among equal distances.
            const std::int64_t d = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
            if (d < best) {
                best = d;
                found = {QPoint(x, y), TColor::fromQRgb(p)};
            }
        }
    }
    return found;
}

std::optional<TColor> FindDarker(const QImage &texture, TColor color)
{
    return walk(texture, color, -10);
}

std::optional<TColor> FindLighter(const QImage &texture, TColor color)
{
    return walk(texture, color, 10);
}

std::optional<QPoint> NearestPixel(const QImage &picture, TColor color)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage image = rgb32(picture);
    const int r = color.red(), g = color.green(), b = color.blue();
    // Above the largest distance, 255 x sqrt(3) = 441.
    int best = 1000;
    QPoint found;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
            const int dr = qRed(p) - r, dg = qGreen(p) - g, db = qBlue(p) - b;
            // Truncated to an int, so distances of 3.2 and 3.9 tie and the pixel found first is
            // kept.
            const int d = int(std::sqrt(double(dr * dr + dg * dg + db * db)));
            if (d < best) {
                best = d;
                found = QPoint(x, y);
            }
        }
    }
    return found;
}

QPoint ControlPixel(QPoint p, QSize pictureSize, const QRect &drawing)
{
    // An empty picture or drawing maps every pixel to the drawing's top-left corner.
    if (pictureSize.isEmpty() || drawing.isEmpty())
        return drawing.topLeft();
    const auto axis = [](int i, int pictureExtent, int start, int extent) {
        // The centre of texel i lands at (i + 0.5) x extent / pictureExtent.
        const qint64 at = (qint64(2 * i + 1) * extent) / (qint64(2) * pictureExtent);
        // With 4 texels over a drawing 100 wide starting at 10, texel 1 gives 300 / 8 = 37, so 47;
        // the min keeps a texel past the picture on the drawing's last pixel.
        return start + int(std::min<qint64>(at, extent - 1));
    };
    return {axis(p.x(), pictureSize.width(), drawing.left(), drawing.width()),
            axis(p.y(), pictureSize.height(), drawing.top(), drawing.height())};
}

} // namespace NearestColor
