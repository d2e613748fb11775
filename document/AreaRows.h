#pragma once

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <utility>
#include <vector>

// An area's two masks as BuildAreaMask makes them, given row by row instead of held
// whole: a row's inside pixels and full weights come from the region's rectangles, and
// only the pixels the edge rules soften are kept. Those lie next to the ends of the
// rows' spans, so the work follows the outline, not the bounding box. Built in row
// bands on several threads; rows may be read from any thread.
class TAreaRows
{
public:
    // The area `region` (picture pixels, those outside the picture dropped) on a
    // width x height picture.
    TAreaRows(const QRegion &region, int width, int height);

    // The pixels the masks cover, as TAreaMasks::box; null when none.
    QRect box() const noexcept { return m_box; }

    // Row y of the picture (within box()), from the box's left column: box().width()
    // bytes each, the same bytes as TAreaMasks::alphaRow(y) and insideRow(y).
    void row(int y, std::uint8_t *alpha, std::uint8_t *inside) const;

private:
    // A pixel the edge rules gave a weight of its own; x in box columns.
    struct TSoftened
    {
        std::int32_t x;
        std::uint8_t weight;
    };

    // Calls span(left, right) (box columns, right exclusive) for the region's spans on
    // box row `y`, left to right.
    template <typename Span>
    void forEachSpan(int y, const Span &span) const;
    // Whether box pixel (x, y) belongs to the area.
    std::uint8_t insideAt(int x, int y) const;
    void fillInside(int y, std::uint8_t *inside) const;

    QRegion m_region;
    QRect m_box;
    // Per box row, the region's rectangles on it: indices [first, last) into m_region.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_rects;
    // Per box row, [first, last) of m_softened, by x.
    std::vector<std::pair<std::size_t, std::size_t>> m_softenedRows;
    std::vector<TSoftened> m_softened;
};
