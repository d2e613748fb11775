#pragma once

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <span>
#include <vector>

// The one place where the rectangles of files and of GDI (right and bottom exclusive)
// meet Qt's inclusive QRect, and where rectangle lists become regions and masks.
namespace tw {

// A rectangle as documents store it: right and bottom are exclusive.
struct ExclusiveRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const ExclusiveRect &, const ExclusiveRect &) = default;
};

// Coordinates beyond this are clamped on the way to Qt: QRect and QRegion compute
// widths and heights in int and overflow on rectangles spanning most of its range.
inline constexpr std::int32_t kRegionCoordinateLimit = 1 << 29;

// Left/right and top/bottom swapped where they are the wrong way round.
ExclusiveRect normalized(ExclusiveRect rect) noexcept;

// The inclusive QRect covering the same pixels (a null QRect for an empty rectangle),
// clamped to +-kRegionCoordinateLimit.
QRect toQRect(const ExclusiveRect &rect) noexcept;
ExclusiveRect toExclusiveRect(const QRect &rect) noexcept;

// True when the rectangles already form a region in Qt's canonical y-x banded form:
// non-empty, bands sorted by top with one top and bottom each, rectangles in a band
// sorted by x with gaps between them, no band overlapping the previous one and no
// touching band repeating the previous one's spans. Such a list is taken as is.
bool isBanded(std::span<const QRect> rects) noexcept;

// Sets `region` to a banded list as it is, in O(n); false (region untouched) when the
// list is not banded.
bool setBanded(QRegion &region, std::span<const QRect> rects);

// The union of the rectangles: O(n) for a banded list, O(n log n) for a banded list in
// another order, else a balanced union of the y-sorted rectangles. Empty rectangles
// add nothing.
QRegion regionFromRects(std::span<const QRect> rects);
QRegion regionFromRects(std::span<const ExclusiveRect> rects);

// The union of the regions, pairwise up a balanced tree: each rectangle takes part in
// log2(n) unions of regions of similar size, instead of n unions into one ever-growing
// region.
QRegion balancedUnion(std::vector<QRegion> regions);

// The region's rectangles (non-overlapping, y-x banded) as files store them.
std::vector<ExclusiveRect> rectsFromRegion(const QRegion &region);

// Writes `value` into a row-major byte mask for every pixel of the region inside
// `frame`; mask byte (0, 0) is frame.topLeft(), rows are `stride` bytes apart.
// Bytes outside the region are left alone. Costs O(pixels inside), not O(frame).
void rasterizeRegion(const QRegion &region, const QRect &frame, std::uint8_t *mask,
                     std::ptrdiff_t stride, std::uint8_t value);

// A zero-filled width x height row-major mask with `value` where the region lies.
std::vector<std::uint8_t> regionMask(const QRegion &region, int width, int height,
                                     std::uint8_t value = 1);

} // namespace tw
