#pragma once

#include "LargeBuffer.h"

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A byte vector whose resize leaves new bytes as they come: the mask builder writes
// every byte itself, in bands on several threads, and zeroing them first on one
// thread would cost as much again. Its memory takes huge pages where it is large.
template <typename T>
struct TUninitializedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = TUninitializedAllocator<U>;
    };
    using value_type = T;
    TUninitializedAllocator() = default;
    template <typename U>
    TUninitializedAllocator(const TUninitializedAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(tw::allocateLarge(n * sizeof(T))); }
    void deallocate(T *p, std::size_t) noexcept { tw::freeLarge(p); }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void *>(p)) U;
        else
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using TMaskBytes = std::vector<std::uint8_t, TUninitializedAllocator<std::uint8_t>>;

// The two per-pixel masks of one area over the part of the picture it can touch: the
// region's bounding box plus the three pixels the edge rules look at around it, within
// the picture. Rows are box.width() bytes; outside the box both masks are 0.
struct TAreaMasks
{
    // The picture's size.
    int width = 0;
    int height = 0;
    // The pixels the masks hold (null when the area lies outside the picture).
    QRect box;
    // The weight (0..255) with which a recoloured pixel replaces the original one:
    // 255 inside, 0 outside, in between along the softened edge.
    TMaskBytes alpha;
    // 1 for a pixel of the area, 0 otherwise.
    TMaskBytes inside;

    // Picture coordinates.
    std::uint8_t alphaAt(int x, int y) const { return box.contains(x, y) ? alpha[index(x, y)] : 0; }
    std::uint8_t insideAt(int x, int y) const { return box.contains(x, y) ? inside[index(x, y)] : 0; }
    // The masks' row y of the picture (y within the box), from the box's left column.
    const std::uint8_t *alphaRow(int y) const { return alpha.data() + index(box.left(), y); }
    const std::uint8_t *insideRow(int y) const { return inside.data() + index(box.left(), y); }
    bool fits(int w, int h) const noexcept
    {
        const std::size_t n = box.isEmpty() ? 0 : std::size_t(box.width()) * std::size_t(box.height());
        return w == width && h == height && alpha.size() == n && inside.size() == n
            && (n == 0 || QRect(0, 0, w, h).contains(box));
    }

private:
    std::size_t index(int x, int y) const
    {
        return std::size_t(y - box.top()) * std::size_t(box.width()) + std::size_t(x - box.left());
    }
};

// Fills both masks for a width x height picture from the area's region (picture
// pixels), reusing the masks' storage. Pixels of the region outside the picture are
// dropped; the picture's last column and row belong to the area like any other.
// Jagged steps of the edge are softened by alpha ramps along the step and diagonal
// corners by partial weights. Large areas are built in row bands on several threads.
void BuildAreaMask(TAreaMasks &masks, const QRegion &region, int width, int height);

// Calls `span(y, left, right)` (right exclusive) for every row of every rectangle of
// `region` inside rows [top, bottom) and columns [left, right), row band by row band
// as the region holds them. Costs O(log n + rectangles met + rows).
template <typename Span>
void forEachRegionSpan(const QRegion &region, int top, int bottom, int left, int right, Span span)
{
    // A region's rectangles come in bands sorted by top, each band one top and bottom,
    // bands not overlapping: the bottoms rise with the tops.
    const QRect *r = std::lower_bound(region.begin(), region.end(), top,
                                      [](const QRect &rect, int y) { return rect.bottom() < y; });
    for (; r != region.end() && r->top() < bottom; ++r) {
        const int x0 = std::max(r->left(), left), x1 = std::min(r->right() + 1, right);
        if (x0 >= x1)
            continue;
        for (int y = std::max(r->top(), top), y1 = std::min(r->bottom() + 1, bottom); y < y1; ++y)
            span(y, x0, x1);
    }
}
