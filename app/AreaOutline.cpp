#include "AreaOutline.h"

#include "Regions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

namespace {

using Word = std::uint64_t;
constexpr Word kAll = ~Word(0);

// Sets pixels `left`..`right` (inclusive, counted from the row's first pixel).
void setRun(std::vector<Word> &row, int left, int right)
{
    const int wl = left >> 6, wr = right >> 6;
    const Word head = kAll << (left & 63), tail = kAll >> (63 - (right & 63));
    if (wl == wr) {
        row[std::size_t(wl)] |= head & tail;
        return;
    }
    row[std::size_t(wl)] |= head;
    for (int w = wl + 1; w < wr; ++w)
        row[std::size_t(w)] = kAll;
    row[std::size_t(wr)] |= tail;
}

} // namespace

TAreaOutline::TAreaOutline(const QRegion &region, QPoint shift)
{
    if (region.isEmpty())
        return;
    m_bounds = region.boundingRect().translated(shift);
    const int origin = m_bounds.left();
    const std::size_t words = std::size_t(m_bounds.width() + 63) / 64;
    m_rowLine.assign(std::size_t(m_bounds.height()), 0);
    // Line 0 is the empty one, for rows between bands.
    m_lineStart = {0, 0};

    std::vector<Word> above(words), band(words), below(words), line(words);
    const std::vector<Word> none(words);
    const QRect *const end = region.end();
    // The band starting at `from`: its pixels into `row`, the rectangle after it returned.
    const auto rasterize = [&](const QRect *from, std::vector<Word> &row) {
        std::fill(row.begin(), row.end(), 0);
        const QRect *r = from;
        for (; r != end && r->top() == from->top(); ++r)
            setRun(row, r->left() + shift.x() - origin, r->right() + shift.x() - origin);
        return r;
    };
    // The edge pixels of a row of `middle` between `up` and `down`, appended as a line
    // unless it repeats the last one; its number.
    const auto appendLine = [&](const std::vector<Word> &up, const std::vector<Word> &middle,
                          const std::vector<Word> &down) -> std::uint32_t {
        const std::size_t start = m_index.size();
        for (std::size_t w = 0; w < words; ++w) {
            const Word in = middle[w];
            if (in == 0)
                continue;
            // Neighbours to the left and the right, across word boundaries.
            const Word left = (in << 1) | (w > 0 ? middle[w - 1] >> 63 : 0);
            const Word right = (in >> 1) | (w + 1 < words ? middle[w + 1] << 63 : 0);
            const Word edge = in & ~(up[w] & down[w] & left & right);
            if (edge != 0) {
                m_index.push_back(std::uint32_t(w));
                m_bits.push_back(edge);
            }
        }
        const std::size_t count = m_index.size() - start;
        const std::uint32_t last = std::uint32_t(m_lineStart.size() - 2);
        const std::size_t lastStart = m_lineStart[last], lastCount = start - lastStart;
        if (count == lastCount
            && std::memcmp(m_index.data() + start, m_index.data() + lastStart, count * sizeof(std::uint32_t)) == 0
            && std::memcmp(m_bits.data() + start, m_bits.data() + lastStart, count * sizeof(Word)) == 0) {
            m_index.resize(start);
            m_bits.resize(start);
            return last;
        }
        m_lineStart.push_back(std::uint32_t(m_index.size()));
        return last + 1;
    };

    const QRect *r = region.begin();
    const QRect *next = rasterize(r, band);
    int previousBottom = std::numeric_limits<int>::min(); // of the band above, shifted
    while (r != end) {
        const int top = r->top() + shift.y(), bottom = r->bottom() + shift.y();
        const bool belowTouches = next != end && next->top() + shift.y() == bottom + 1;
        const QRect *after = next != end ? rasterize(next, below) : end;
        const std::vector<Word> &up = previousBottom == top - 1 ? above : none;
        const std::vector<Word> &down = belowTouches ? below : none;
        const auto row = [&](int y) -> std::uint32_t & { return m_rowLine[std::size_t(y - m_bounds.top())]; };
        if (top == bottom) {
            row(top) = appendLine(up, band, down);
        } else {
            row(top) = appendLine(up, band, band);
            if (bottom - top > 1) {
                const std::uint32_t middle = appendLine(band, band, band);
                for (int y = top + 1; y < bottom; ++y)
                    row(y) = middle;
            }
            row(bottom) = appendLine(band, band, down);
        }
        previousBottom = bottom;
        std::swap(above, band);
        std::swap(band, below);
        r = next;
        next = after;
    }
    m_index.shrink_to_fit();
    m_bits.shrink_to_fit();
}

QRegion TAreaOutline::regionWithin(const QRect &within) const
{
    // Row by row; a row with the runs of the row above makes that band one taller, so
    // the region comes out in Qt's own banded form.
    std::vector<QRect> rects;
    std::size_t bandStart = 0, rowStart = 0;
    int rowY = std::numeric_limits<int>::min();
    const auto endRow = [&] {
        const std::size_t count = rects.size() - rowStart, bandCount = rowStart - bandStart;
        const bool repeats = count == bandCount && rowStart > 0 && rects[bandStart].bottom() == rowY - 1
                             && std::equal(rects.begin() + std::ptrdiff_t(rowStart), rects.end(),
                                           rects.begin() + std::ptrdiff_t(bandStart),
                                           [](const QRect &a, const QRect &b) {
                                               return a.left() == b.left() && a.right() == b.right();
                                           });
        if (repeats) {
            rects.resize(rowStart);
            for (std::size_t i = bandStart; i < rowStart; ++i)
                rects[i].setBottom(rowY);
        } else {
            bandStart = rowStart;
        }
        rowStart = rects.size();
    };
    forEachRun(within, [&](int y, int left, int right) {
        if (y != rowY && rowY != std::numeric_limits<int>::min())
            endRow();
        rowY = y;
        rects.emplace_back(left, y, right - left + 1, 1);
    });
    if (!rects.empty())
        endRow();
    return tw::regionFromRects(std::span<const QRect>(rects));
}

std::size_t TAreaOutline::memoryBytes() const noexcept
{
    return sizeof(*this) + m_rowLine.capacity() * sizeof(std::uint32_t)
           + m_lineStart.capacity() * sizeof(std::uint32_t) + m_index.capacity() * sizeof(std::uint32_t)
           + m_bits.capacity() * sizeof(Word);
}
