#include "Regions.h"

#include "LargeBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tw {

namespace {

std::int32_t clampCoordinate(std::int32_t v) noexcept
{
    return std::clamp(v, -kRegionCoordinateLimit, kRegionCoordinateLimit);
}

// Cuts a y-sorted list into maximal runs of whole bands that are banded together, each
// made a region in O(its length); a band that is not banded by itself (overlapping
// rectangles with one top) gives one region per rectangle. The union then has as many
// leaves as runs rather than rectangles.
std::vector<QRegion> bandedRuns(std::span<const QRect> sorted)
{
    std::vector<QRegion> runs;
    const auto flush = [&](std::size_t from, std::size_t to) {
        if (to > from) {
            QRegion region;
            region.setRects(sorted.data() + from, static_cast<int>(to - from));
            runs.push_back(std::move(region));
        }
    };
    std::size_t runStart = 0, prevBand = 0;
    for (std::size_t band = 0; band < sorted.size();) {
        std::size_t end = band + 1;
        while (end < sorted.size() && sorted[end].top() == sorted[band].top())
            ++end;
        if (!isBanded(sorted.subspan(band, end - band))) {
            flush(runStart, band);
            for (std::size_t k = band; k < end; ++k)
                runs.emplace_back(sorted[k]);
            runStart = end;
        } else if (band > runStart && !isBanded(sorted.subspan(prevBand, end - prevBand))) {
            flush(runStart, band);
            runStart = band;
        }
        prevBand = band;
        band = end;
    }
    flush(runStart, sorted.size());
    return runs;
}

// A list whose rectangles come in rows: each row a run of rectangles with one top and
// one bottom, below the row before it, as a banded region scaled or clipped gives.
// Rectangles of a row may overlap, touch or be out of order. Each row's spans are
// merged and a row that repeats the one right above is joined to it, so the region is
// made in O(n) (O(n log n) for rows out of order) with no union. False when the rows
// overlap.
bool setFromRows(QRegion &region, std::span<const QRect> rects)
{
    std::vector<QRect, TLargeAllocator<QRect>> out;
    out.reserve(rects.size());
    std::vector<QRect> row;
    std::size_t prev = 0, prevEnd = 0; // the last band in `out`
    bool any = false;
    int lastBottom = 0;
    for (std::size_t i = 0; i < rects.size();) {
        if (rects[i].isEmpty()) {
            ++i;
            continue;
        }
        const int top = rects[i].top(), bottom = rects[i].bottom();
        if (any && top <= lastBottom)
            return false;
        row.clear();
        std::size_t end = i;
        for (; end < rects.size(); ++end) {
            const QRect &r = rects[end];
            if (r.isEmpty())
                continue;
            if (r.top() != top)
                break;
            if (r.bottom() != bottom)
                return false;
            row.push_back(r);
        }
        if (!std::is_sorted(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); }))
            std::sort(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        // Spans that overlap or touch become one.
        std::size_t merged = 0;
        for (std::size_t k = 1; k < row.size(); ++k) {
            if (qint64(row[k].left()) <= qint64(row[merged].right()) + 1)
                row[merged].setRight(std::max(row[merged].right(), row[k].right()));
            else
                row[++merged] = row[k];
        }
        row.resize(merged + 1);
        const bool same = any && qint64(top) == qint64(lastBottom) + 1 && prevEnd - prev == row.size()
            && std::equal(row.begin(), row.end(), out.begin() + std::ptrdiff_t(prev),
                          [](const QRect &a, const QRect &b) { return a.left() == b.left() && a.right() == b.right(); });
        if (same) {
            for (std::size_t k = prev; k < prevEnd; ++k)
                out[k].setBottom(bottom);
        } else {
            prev = out.size();
            out.insert(out.end(), row.begin(), row.end());
            prevEnd = out.size();
        }
        any = true;
        lastBottom = bottom;
        i = end;
    }
    if (out.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    region.setRects(out.data(), static_cast<int>(out.size()));
    return true;
}

} // namespace

QRegion balancedUnion(std::vector<QRegion> level)
{
    if (level.empty())
        return {};
    while (level.size() > 1) {
        std::size_t out = 0;
        for (std::size_t i = 0; i + 1 < level.size(); i += 2)
            level[out++] = level[i].united(level[i + 1]);
        if (level.size() % 2 == 1)
            level[out++] = std::move(level.back());
        level.resize(out);
    }
    return std::move(level.front());
}

bool setBanded(QRegion &region, std::span<const QRect> rects)
{
    if (rects.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) || !isBanded(rects))
        return false;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return true;
}

ExclusiveRect normalized(ExclusiveRect rect) noexcept
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

QRect toQRect(const ExclusiveRect &rect) noexcept
{
    const std::int32_t l = clampCoordinate(rect.left);
    const std::int32_t t = clampCoordinate(rect.top);
    const std::int32_t r = clampCoordinate(rect.right);
    const std::int32_t b = clampCoordinate(rect.bottom);
    if (r <= l || b <= t)
        return {};
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

ExclusiveRect toExclusiveRect(const QRect &rect) noexcept
{
    if (rect.isEmpty())
        return {rect.left(), rect.top(), rect.left(), rect.top()};
    // An inclusive edge at INT_MAX has no exclusive counterpart: it stays at INT_MAX.
    const auto after = [](int inclusive) {
        return inclusive == std::numeric_limits<int>::max() ? inclusive : inclusive + 1;
    };
    return {rect.left(), rect.top(), after(rect.right()), after(rect.bottom())};
}

bool isBanded(std::span<const QRect> rects) noexcept
{
    std::size_t prev = 0, prevEnd = 0; // the previous band [prev, prevEnd), none at first
    std::size_t band = 0;
    while (band < rects.size()) {
        const QRect &first = rects[band];
        if (first.isEmpty())
            return false;
        std::size_t end = band + 1;
        for (; end < rects.size() && rects[end].top() == first.top(); ++end) {
            const QRect &r = rects[end];
            // Abutting rectangles would be one wider rectangle in canonical form.
            if (r.isEmpty() || r.bottom() != first.bottom() || r.left() <= qint64(rects[end - 1].right()) + 1)
                return false;
        }
        if (prevEnd > prev) {
            const QRect &above = rects[prev];
            if (first.top() <= above.bottom())
                return false;
            // A touching band with the same spans would have been merged into the one
            // above by Qt, and equality with Qt-built regions would fail.
            if (qint64(first.top()) == qint64(above.bottom()) + 1 && end - band == prevEnd - prev) {
                bool same = true;
                for (std::size_t k = 0; k < end - band && same; ++k)
                    same = rects[prev + k].left() == rects[band + k].left()
                        && rects[prev + k].right() == rects[band + k].right();
                if (same)
                    return false;
            }
        }
        prev = band;
        prevEnd = end;
        band = end;
    }
    return true;
}

QRegion regionFromRects(std::span<const QRect> rects)
{
    if (rects.empty())
        return {};
    if (QRegion region; setBanded(region, rects))
        return region;
    if (QRegion region; setFromRows(region, rects))
        return region;
    // Sorting by top keeps the partners of each union close together, so the
    // intermediate regions stay small bands instead of interleaving across the picture.
    std::vector<QRect> sorted;
    sorted.reserve(rects.size());
    for (const QRect &r : rects)
        if (!r.isEmpty())
            sorted.push_back(r);
    std::sort(sorted.begin(), sorted.end(), [](const QRect &x, const QRect &y) {
        return x.top() != y.top() ? x.top() < y.top() : x.left() < y.left();
    });
    // A banded list in another order (rectangles gathered from several places) is
    // banded once sorted.
    if (QRegion region; setBanded(region, sorted))
        return region;
    return balancedUnion(bandedRuns(sorted));
}

QRegion regionFromRects(std::span<const ExclusiveRect> rects)
{
    std::vector<QRect> converted;
    converted.reserve(rects.size());
    for (const ExclusiveRect &r : rects)
        converted.push_back(toQRect(normalized(r)));
    return regionFromRects(std::span<const QRect>(converted));
}

std::vector<ExclusiveRect> rectsFromRegion(const QRegion &region)
{
    std::vector<ExclusiveRect> out;
    out.reserve(static_cast<std::size_t>(region.rectCount()));
    for (const QRect &r : region)
        out.push_back(toExclusiveRect(r));
    return out;
}

void rasterizeRegion(const QRegion &region, const QRect &frame, std::uint8_t *mask,
                     std::ptrdiff_t stride, std::uint8_t value)
{
    if (frame.isEmpty())
        return;
    for (const QRect &r : region) {
        const QRect clipped = r.intersected(frame);
        if (clipped.isEmpty())
            continue;
        const std::ptrdiff_t x0 = clipped.left() - frame.left();
        const std::size_t n = static_cast<std::size_t>(clipped.width());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y - frame.top()) * stride;
            std::memset(mask + row + x0, value, n);
        }
    }
}

std::vector<std::uint8_t> regionMask(const QRegion &region, int width, int height,
                                     std::uint8_t value)
{
    if (width <= 0 || height <= 0)
        return {};
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    rasterizeRegion(region, QRect(0, 0, width, height), mask.data(), width, value);
    return mask;
}

} // namespace tw
