#include "AreaOutline.h"

#include "Exception.h"
#include "Regions.h"

#include <algorithm>
#include <array>
#include <cmath>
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

std::uint32_t TAreaOutline::appendLine(const std::vector<Word> &up, const std::vector<Word> &middle,
                                       const std::vector<Word> &down)
{
    const std::size_t words = middle.size();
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
}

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

    std::vector<Word> above(words), band(words), below(words);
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

namespace {

// The rectangles of the band of `region` that holds row `y`; empty between bands.
std::span<const QRect> bandAt(const QRegion &region, int y)
{
    const QRect *const begin = region.begin(), *const end = region.end();
    // Bands lie top to bottom; the first rectangle reaching row y starts its band.
    const QRect *first = std::lower_bound(begin, end, y, [](const QRect &r, int row) { return r.bottom() < row; });
    if (first == end || first->top() > y)
        return {};
    const QRect *last = first;
    while (last != end && last->top() == first->top())
        ++last;
    return {first, std::size_t(last - first)};
}

[[noreturn]] void invalidZoom(double zoom)
{
    throw Exception(QStringLiteral("Invalid zoom %1.").arg(zoom));
}

} // namespace

int TZoomedRegion::PictureCoordinate(int workspace, double scale)
{
    if (workspace < 0)
        return -1;
    // trunc(v * scale) <= workspace holds for v below (workspace + 1) / scale; the
    // estimate is set right against the product itself, as the scaling computes it.
    const auto f = [scale](long long v) { return std::trunc(double(v) * scale); };
    long long v = (long long)std::floor((double(workspace) + 1.0) / scale);
    while (v > 0 && f(v) > double(workspace))
        --v;
    while (f(v + 1) <= double(workspace))
        ++v;
    return int(std::min<long long>(v, std::numeric_limits<int>::max()));
}

bool TZoomedRegion::RegionContains(const QRegion &region, QPoint p)
{
    if (!region.boundingRect().contains(p))
        return false;
    const std::span<const QRect> band = bandAt(region, p.y());
    // The last rectangle of the band starting at or left of x.
    const auto after = std::upper_bound(band.begin(), band.end(), p.x(),
                                        [](int x, const QRect &r) { return x < r.left(); });
    return after != band.begin() && std::prev(after)->right() >= p.x();
}

TZoomedRegion::TZoomedRegion(const QRegion &picture, double zoom)
    : m_region(picture)
    , m_zoom(zoom)
    , m_scale(zoom * 0.01)
{
    if (!(m_scale > 0) || !std::isfinite(m_scale))
        invalidZoom(zoom);
    if (picture.isEmpty())
        return;
    const QRect whole = picture.boundingRect();
    // Every scaled edge must stay an int, as the display region's do.
    const double limit = double(std::numeric_limits<int>::max());
    for (const int v : {whole.left(), whole.top(), whole.right() + 1, whole.bottom() + 1}) {
        if (!(std::abs(double(v) * m_scale) < limit))
            invalidZoom(zoom);
    }
    // From 100 % up no rectangle shrinks to nothing (a pixel is at least one pixel wide
    // and high), so the bounds are the picture's bounds scaled; below, rectangles thinner
    // than a zoomed pixel drop out and the bounds are those of the others.
    if (m_scale == 1.0 || m_scale >= 1.0 + 1e-9) {
        m_bounds = QRect(QPoint(scaled(whole.left()), scaled(whole.top())),
                         QPoint(scaled(whole.right() + 1) - 1, scaled(whole.bottom() + 1) - 1));
        return;
    }
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    for (const QRect &r : picture) {
        const int l = scaled(r.left()), rr = scaled(r.right() + 1);
        const int t = scaled(r.top()), b = scaled(r.bottom() + 1);
        if (rr > l && b > t) {
            left = std::min(left, l);
            top = std::min(top, t);
            right = std::max(right, rr - 1);
            bottom = std::max(bottom, b - 1);
        }
    }
    if (left <= right)
        m_bounds = QRect(QPoint(left, top), QPoint(right, bottom));
}

bool TZoomedRegion::contains(QPoint workspace) const
{
    if (!m_bounds.contains(workspace))
        return false;
    return RegionContains(m_region, QPoint(PictureCoordinate(workspace.x(), m_scale),
                                           PictureCoordinate(workspace.y(), m_scale)));
}

TAreaOutline TZoomedRegion::outline(int top, int bottom) const
{
    TAreaOutline outline;
    if (m_bounds.isNull())
        return outline;
    top = std::max(top, m_bounds.top());
    bottom = std::min(bottom, m_bounds.bottom());
    if (top > bottom)
        return outline;
    outline.m_bounds = QRect(m_bounds.left(), top, m_bounds.width(), bottom - top + 1);
    outline.m_rowLine.assign(std::size_t(bottom - top + 1), 0);
    outline.m_lineStart = {0, 0};
    const int origin = m_bounds.left();
    const std::size_t words = std::size_t(m_bounds.width() + 63) / 64;

    // Rows of the zoomed region, by the picture row they show; a few are kept, since a
    // row and its neighbours above and below move on together.
    struct TRow
    {
        int picture = std::numeric_limits<int>::min();
        bool empty = true;
        std::vector<Word> bits;
        std::uint64_t used = 0;
    };
    std::array<TRow, 4> rows;
    std::uint64_t clock = 0;
    const auto rowOf = [&](int y) -> const TRow & {
        ++clock;
        for (TRow &row : rows) {
            if (row.picture == y) {
                row.used = clock;
                return row;
            }
        }
        TRow &row = *std::min_element(rows.begin(), rows.end(),
                                      [](const TRow &a, const TRow &b) { return a.used < b.used; });
        row.picture = y;
        row.used = clock;
        row.bits.assign(words, 0);
        row.empty = true;
        for (const QRect &r : bandAt(m_region, y)) {
            const int l = scaled(r.left()), rr = scaled(r.right() + 1);
            if (rr > l) {
                setRun(row.bits, l - origin, rr - 1 - origin);
                row.empty = false;
            }
        }
        return row;
    };

    int up = PictureCoordinate(top - 1, m_scale), here = PictureCoordinate(top, m_scale);
    int lastUp = 0, lastHere = 0, lastDown = 0;
    std::uint32_t lastLine = 0;
    bool haveLast = false;
    for (int y = top; y <= bottom; ++y) {
        const int down = PictureCoordinate(y + 1, m_scale);
        std::uint32_t &line = outline.m_rowLine[std::size_t(y - top)];
        if (haveLast && up == lastUp && here == lastHere && down == lastDown) {
            line = lastLine;
        } else {
            const TRow &middle = rowOf(here);
            if (middle.empty) {
                line = 0;
            } else {
                // Four rows are kept and only the least recently used one is made again:
                // the three asked for last stay in place.
                const TRow &above = rowOf(up);
                const TRow &below = rowOf(down);
                line = outline.appendLine(above.bits, middle.bits, below.bits);
            }
            lastUp = up;
            lastHere = here;
            lastDown = down;
            lastLine = line;
            haveLast = true;
        }
        up = here;
        here = down;
    }
    outline.m_index.shrink_to_fit();
    outline.m_bits.shrink_to_fit();
    return outline;
}
