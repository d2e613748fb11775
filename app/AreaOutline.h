#pragma once

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The edge pixels of a region (those with a horizontal or vertical neighbour outside
// it) as rows of 64-pixel words, keeping only the words that hold some. Consecutive rows
// that are alike share one line, so a region zoomed in costs little more than at 100 %:
// a band of the region gives at most its top, middle and bottom lines.
//
// Built once from the region and then read row by row, it lets a paint touch only the
// edge pixels inside the exposed rectangle, however many rectangles the region has.
class TAreaOutline
{
public:
    // The words of one row: word index[i] (counted in 64-pixel steps from bounds().left())
    // has bit k set for each edge pixel at bounds().left() + 64 * index[i] + k.
    struct TWords
    {
        const std::uint32_t *index = nullptr;
        const std::uint64_t *bits = nullptr;
        std::size_t count = 0;
    };

    TAreaOutline() = default;
    // The outline of `region` moved by `shift`.
    TAreaOutline(const QRegion &region, QPoint shift);

    bool isEmpty() const noexcept { return m_bounds.isEmpty(); }
    // Bounding box of the edge pixels, the region's own; null when empty.
    const QRect &bounds() const noexcept { return m_bounds; }

    // Row `y` of the bounds; none outside them.
    TWords row(int y) const noexcept
    {
        if (y < m_bounds.top() || y > m_bounds.bottom())
            return {};
        const std::uint32_t line = m_rowLine[std::size_t(y - m_bounds.top())];
        const std::uint32_t start = m_lineStart[line];
        return {m_index.data() + start, m_bits.data() + start, std::size_t(m_lineStart[line + 1] - start)};
    }

    // Calls fn(y, left, right) for each horizontal run of edge pixels inside `within`,
    // clipped to it, row by row from the top.
    template <typename Fn>
    void forEachRun(const QRect &within, Fn fn) const;

    // The edge pixels inside `within`.
    QRegion regionWithin(const QRect &within) const;

    // What the outline holds, in bytes.
    std::size_t memoryBytes() const noexcept;

private:
    QRect m_bounds;
    std::vector<std::uint32_t> m_rowLine;   // per row of the bounds, the line it shows
    std::vector<std::uint32_t> m_lineStart; // per line, its first word; one more at the end
    std::vector<std::uint32_t> m_index;
    std::vector<std::uint64_t> m_bits;
};

template <typename Fn>
void TAreaOutline::forEachRun(const QRect &within, Fn fn) const
{
    const QRect part = within & m_bounds;
    if (part.isEmpty())
        return;
    const int origin = m_bounds.left();
    const int first = part.left() - origin, last = part.right() - origin; // pixels from the origin
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const TWords words = row(y);
        int runStart = -1, runEnd = -2;
        for (std::size_t i = 0; i < words.count; ++i) {
            const int base = int(words.index[i]) * 64;
            if (base + 63 < first)
                continue;
            if (base > last)
                break;
            std::uint64_t bits = words.bits[i];
            while (bits != 0) {
                const int k = __builtin_ctzll(bits);
                // The run of ones from bit k.
                const std::uint64_t from = bits >> k;
                const int length = from == ~std::uint64_t(0) ? 64 - k : __builtin_ctzll(~from);
                const int start = std::max(base + k, first), end = std::min(base + k + length - 1, last);
                bits = k + length >= 64 ? 0 : bits & (~std::uint64_t(0) << (k + length));
                if (start > end)
                    continue;
                if (start == runEnd + 1) {
                    runEnd = end;
                } else {
                    if (runStart >= 0)
                        fn(y, origin + runStart, origin + runEnd);
                    runStart = start;
                    runEnd = end;
                }
            }
        }
        if (runStart >= 0)
            fn(y, origin + runStart, origin + runEnd);
    }
}
