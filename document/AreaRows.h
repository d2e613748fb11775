#pragma once

#include <QRect>
#include <QRegion>

#include <algorithm>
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
    // Rows point into the object's own storage.
    TAreaRows(const TAreaRows &) = delete;
    TAreaRows &operator=(const TAreaRows &) = delete;

    // The pixels the masks cover, as TAreaMasks::box; null when none.
    QRect box() const noexcept { return m_box; }

    // Row y of the picture (within box()), from the box's left column: box().width()
    // bytes each, the same bytes as TAreaMasks::alphaRow(y) and insideRow(y).
    void row(int y, std::uint8_t *alpha, std::uint8_t *inside) const;

    // The same row as pieces, left to right: piece(left, right, weight, inside) for
    // box columns [left, right) of one weight and one inside byte, for every pixel of
    // the row but those with both 0. Neighbouring pieces may have the same weight.
    template <typename Piece>
    void forEachPiece(int y, const Piece &piece) const;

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
    // Per row band, its softened pixels by row and x; per box row, its own [first, last)
    // of them.
    std::vector<std::vector<TSoftened>> m_softened;
    std::vector<std::pair<const TSoftened *, const TSoftened *>> m_softenedRows;
};

template <typename Span>
void TAreaRows::forEachSpan(int y, const Span &span) const
{
    const auto [first, last] = m_rects[std::size_t(y)];
    const QRect *const rects = m_region.begin();
    const int left = m_box.left(), right = m_box.right() + 1;
    for (std::int32_t k = first; k < last; ++k) {
        const int l = std::max(rects[k].left(), left), r = std::min(rects[k].right() + 1, right);
        if (l < r)
            span(l - left, r - left);
    }
}

template <typename Piece>
void TAreaRows::forEachPiece(int y, const Piece &piece) const
{
    const int r = y - m_box.top();
    auto [k, end] = m_softenedRows[std::size_t(r)];
    forEachSpan(r, [&](int left, int right) {
        // Softened pixels outside the area, before the span.
        for (; k < end && k->x < left; ++k) {
            if (k->weight != 0)
                piece(k->x, k->x + 1, k->weight, std::uint8_t(0));
        }
        int x = left;
        for (; k < end && k->x < right; ++k) {
            const int at = k->x;
            if (at > x)
                piece(x, at, std::uint8_t(255), std::uint8_t(1));
            piece(at, at + 1, k->weight, std::uint8_t(1));
            x = at + 1;
        }
        if (x < right)
            piece(x, right, std::uint8_t(255), std::uint8_t(1));
    });
    for (; k < end; ++k) {
        if (k->weight != 0)
            piece(k->x, k->x + 1, k->weight, std::uint8_t(0));
    }
}
