/*
 * Measures the luminance of an area and rewrites its pixels in a chosen colour. Analyze must run
 * first: it stores the region and fills Peak, SecondPeak, HasSecondPeak and Level70 from a
 * histogram of the inside pixels. Recolor then turns those fields, through referenceLuminance,
 * into a 256-entry table. For each pixel, the alpha weight picks the table entry, a blend with the
 * original, or no change. Both entry points check the picture format and the mask size first and
 * throw Exception on a mismatch.
 */
#include "Colorizer.h"

#include "AreaMask.h"
#include "Exception.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace {

void requirePicture(const QImage &image, const char *role)
{
    if (image.format() != QImage::Format_RGB32)
        throw Exception(QStringLiteral("The %1 picture is not a 32-bit RGB picture.").arg(QLatin1String(role)));
}

void requireMasks(const TAreaMasks &masks, const QImage &picture)
{
    if (!masks.fits(picture.width(), picture.height()))
        throw Exception(QStringLiteral("The area masks (%1 x %2) do not fit the picture (%3 x %4).")
                            .arg(masks.width)
                            .arg(masks.height)
                            .arg(picture.width())
                            .arg(picture.height()));
}

inline int luminanceOf(QRgb p) noexcept
{
    return colorizeLuminance(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

} // namespace

void TColorizer::Analyze(const QRegion &region, const QImage &original, const TAreaMasks &masks)
{
    requirePicture(original, "original");
    requireMasks(masks, original);
    Region = region;

    std::array<std::array<std::int64_t, 256>, 4> partial{};
    // Clipping to the picture and to the masks' box keeps the insideRow pointers and the masks.box
    // column offsets in range.
    const QRect box = region.boundingRect().intersected(original.rect()).intersected(masks.box);
    if (!box.isEmpty()) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(original.constScanLine(y));
            const std::uint8_t *in = masks.insideRow(y);
            // Four histograms so that runs of equal luminance do not wait on one counter.
            for (int x = box.left(); x <= box.right(); ++x) {
                // Only inside pixels are counted; edge pixels with a weight but an inside byte of
                // 0 stay out of the statistics.
                if (in[x - masks.box.left()])
                    ++partial[std::size_t(x & 3)][std::size_t(luminanceOf(line[x]))];
            }
        }
    }
    std::array<std::int64_t, 256> histogram{};
    for (const auto &p : partial)
        for (std::size_t i = 0; i < 256; ++i)
            histogram[i] += p[i];
    analyzeHistogram(histogram);
}

void TColorizer::analyzeHistogram(const std::array<std::int64_t, 256> &h)
{
    std::int64_t n = 0;
    for (const std::int64_t c : h)
        n += c;

    // The first level whose running total reaches 7/10 of the pixels, compared exactly.
    Level70 = 0;
    std::int64_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += h[std::size_t(i)];
        // With n = 100, the first level whose running total reaches 70 qualifies; with no inside
        // pixels n is 0, so level 0 qualifies at once.
        if (10 * sum >= 7 * n) {
            Level70 = i;
            break;
        }
    }

    // A 25-bin moving average away from both ends.
    std::array<std::int64_t, 256> s{};
    for (int i = 0; i < 256; ++i) {
        // Bins 0..12 and 244..255 keep their raw counts, because a 12-bin window on each side
        // would run off the array.
        if (i <= 12 || i >= 244) {
            s[std::size_t(i)] = h[std::size_t(i)];
            continue;
        }
        std::int64_t window = 0;
        for (int k = i - 12; k <= i + 12; ++k)
            window += h[std::size_t(k)];
        s[std::size_t(i)] = window / 25;
    }

    // Starting at 1 means a bin must exceed 1 to become the peak, so for an empty or very sparse
    // area Peak stays 1.
    Peak = 1;
    std::int64_t highest = 1;
    for (int i = 0; i < 256; ++i) {
        if (s[std::size_t(i)] > highest) {
            highest = s[std::size_t(i)];
            Peak = i;
        }
    }

    std::array<std::int64_t, 255> d{};
    for (int i = 0; i < 255; ++i) {
        if (i <= Peak) {
            // Slopes at or left of the peak are forced negative, so the search starts on the
            // lighter side; slopes of magnitude 1 or less count as flat.
            d[std::size_t(i)] = -200;
            continue;
        }
        const std::int64_t slope = s[std::size_t(i) + 1] - s[std::size_t(i)];
        d[std::size_t(i)] = std::llabs(slope) <= 1 ? 0 : slope;
    }

    SecondPeak = 0;
    HasSecondPeak = false;
    if (Peak < 252) {
        // The first level with three rising slopes before it and four non-rising ones from it
        // (l..l+3) is the second peak; stopping at 251 keeps l+3 inside d's 255 entries.
        for (int l = Peak + 3; l <= 251; ++l) {
            const auto at = [&](int k) { return d[std::size_t(k)]; };
            if (at(l - 3) > 0 && at(l - 2) > 0 && at(l - 1) > 0 && at(l) <= 0 && at(l + 1) <= 0
                && at(l + 2) <= 0 && at(l + 3) <= 0) {
                HasSecondPeak = true;
                SecondPeak = l;
                break;
            }
        }
    }
}

int TColorizer::referenceLuminance() const noexcept
{
    // A Peak of 0 becomes 1, so RecolorTable never divides by 0. The result is raised to at least
    // Level70: Peak 80 with Level70 120 gives 120.
    int ref = Peak == 0 ? 1 : Peak;
    if (HasSecondPeak && SecondPeak != 0)
        ref = SecondPeak;
    return std::max(ref, Level70);
}

std::array<std::uint32_t, 256> TColorizer::RecolorTable(TColor color) const
{
    // The recoloured pixel depends on the luminance alone: channel x Y / Ref, exactly,
    // limited to 255 (f = Y x (255 / Ref) / 255 without its rounding, so Y = Ref gives
    // the colour itself).
    const int ref = referenceLuminance();
    std::array<QRgb, 256> recoloured{};
    for (int y = 0; y < 256; ++y) {
        // With ref 128 and a channel of 200, luminance 128 gives 200, and luminance 255 gives 398,
        // limited to 255.
        const auto channel = [&](int c) { return QRgb(std::min(255, c * y / ref)); };
        recoloured[std::size_t(y)] =
            0xFF000000u | (channel(color.red()) << 16) | (channel(color.green()) << 8) | channel(color.blue());
    }
    return recoloured;
}

void TColorizer::Recolor(const QImage &original, QImage &target, const TAreaMasks &masks, TColor color) const
{
    requirePicture(original, "original");
    requirePicture(target, "target");
    if (target.size() != original.size())
        throw Exception(QStringLiteral("The target picture is not the size of the original."));
    requireMasks(masks, original);

    // A margin of two pixels reaches edge pixels with a weight that lie just outside the region's
    // bounding rectangle.
    const QRect box = Region.boundingRect().adjusted(-2, -2, 2, 2).intersected(original.rect()).intersected(masks.box);
    if (box.isEmpty())
        return;

    if (color == clNone) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto *src = reinterpret_cast<const QRgb *>(original.constScanLine(y));
            auto *dst = reinterpret_cast<QRgb *>(target.scanLine(y));
            const std::uint8_t *in = masks.insideRow(y);
            const std::uint8_t *a = masks.alphaRow(y);
            for (int x = box.left(); x <= box.right(); ++x) {
                // A pixel gets the original back if it is inside or has any edge weight.
                if (in[x - masks.box.left()] | a[x - masks.box.left()])
                    dst[x] = src[x];
            }
        }
        return;
    }

    const std::array<QRgb, 256> recoloured = RecolorTable(color);

    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(original.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(target.scanLine(y));
        const std::uint8_t *a = masks.alphaRow(y);
        for (int x = box.left(); x <= box.right(); ++x) {
            const unsigned weight = a[x - masks.box.left()];
            // Weight 0 leaves the target pixel as it was; 255 takes the table entry whole, without
            // the per-channel blend.
            if (weight == 0)
                continue;
            const QRgb p = src[x];
            const QRgb n = recoloured[std::size_t(luminanceOf(p))];
            dst[x] = weight == 255 ? n : colorizeBlend(p, n, weight);
        }
    }
}
