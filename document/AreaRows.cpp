#include "AreaRows.h"

#include "AreaEdgeRules.h"
#include "Exception.h"
#include "ParallelBands.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows per band of the search for softened pixels.
constexpr int kRowsPerBand = 32;

// A weight an edge rule writes, with the rank of its write among all of them (the
// event's column, then its row, then the ramp): where several reach one pixel, the
// last one in that order holds, as in the whole-mask builder's column-by-column pass.
struct Write
{
    std::int32_t y;
    std::int32_t x;
    std::uint64_t order;
    std::uint8_t weight;
};

} // namespace

std::uint8_t TAreaRows::insideAt(int x, int y) const
{
    const auto [first, last] = m_rects[std::size_t(y)];
    const QRect *const rects = m_region.begin();
    const int px = x + m_box.left();
    const QRect *const r = std::lower_bound(rects + first, rects + last, px,
                                            [](const QRect &rect, int v) { return rect.right() < v; });
    return r != rects + last && r->left() <= px ? 1 : 0;
}

void TAreaRows::fillInside(int y, std::uint8_t *inside) const
{
    std::memset(inside, 0, std::size_t(m_box.width()));
    forEachSpan(y, [&](int l, int r) { std::memset(inside + l, 1, std::size_t(r - l)); });
}

TAreaRows::TAreaRows(const QRegion &region, int width, int height)
    : m_region(region)
{
    if (width < 0 || height < 0)
        throw Exception(QStringLiteral("Invalid picture size %1 x %2.").arg(width).arg(height));
    const QRect box = region.boundingRect().adjusted(-3, -3, 3, 3).intersected(QRect(0, 0, width, height));
    if (box.isEmpty())
        return;
    m_box = box;
    const int bw = box.width(), bh = box.height();

    // A region's rectangles come in bands, each one top and bottom, sorted by top.
    m_rects.assign(std::size_t(bh), {0, 0});
    const QRect *const rects = m_region.begin(), *const end = m_region.end();
    for (const QRect *r = rects; r != end;) {
        const QRect *band = r + 1;
        while (band != end && band->top() == r->top())
            ++band;
        for (int y = std::max(r->top(), box.top()), last = std::min(r->bottom(), box.bottom()); y <= last; ++y)
            m_rects[std::size_t(y - box.top())] = {std::int32_t(r - rects), std::int32_t(band - rects)};
        r = band;
    }

    // A neighbourhood an edge rule answers always holds a step within one of its rows
    // (checked over all 512), so only pixels next to the end of a span on the row or
    // the rows beside it can ask for one. Each band keeps the inside of its rows (and
    // one either side) at hand; a ramp along a column that leaves them asks the region.
    const int bands = std::max(1, bh / kRowsPerBand);
    const auto bandRows = [&](int b) {
        return std::pair{int((long long)bh * b / bands), int((long long)bh * (b + 1) / bands)};
    };
    // Per band, the writes to its own rows and those to other bands' rows (from ramps
    // along columns).
    std::vector<std::vector<Write>> own(static_cast<std::size_t>(bands)), foreign(static_cast<std::size_t>(bands));
    tw::forEachBand(0, bands, 1, [&](int firstBand, int lastBand) {
        std::vector<std::uint8_t> rows;
        std::vector<int> seen(static_cast<std::size_t>(bw), -1);
        for (int b = firstBand; b < lastBand; ++b) {
            const auto [top, bottom] = bandRows(b);
            const int from = std::max(0, top - 1), to = std::min(bh, bottom + 1);
            rows.resize(std::size_t(to - from) * std::size_t(bw));
            for (int y = from; y < to; ++y)
                fillInside(y, rows.data() + std::size_t(y - from) * std::size_t(bw));
            const auto held = [&](int x, int y) { return rows[std::size_t(y - from) * std::size_t(bw) + std::size_t(x)]; };
            const auto in = [&](int x, int y) -> std::uint8_t { return y >= from && y < to ? held(x, y) : insideAt(x, y); };
            std::vector<Write> &mine = own[std::size_t(b)], &others = foreign[std::size_t(b)];
            // Events lie on the box's inner pixels, as in the whole-mask builder.
            for (int y = std::max(top, 1), last = std::min(bottom, bh - 1); y < last; ++y) {
                const auto event = [&](int x) {
                    if (x < 1 || x >= bw - 1 || seen[std::size_t(x)] == y)
                        return;
                    seen[std::size_t(x)] = y;
                    const std::uint64_t order = (std::uint64_t(x) << 32) | (std::uint64_t(y) << 1);
                    tw::edge::applyRule(tw::edge::neighbourhood(held, x, y), x, y, bw, bh, in,
                                        [&](int wx, int wy, std::uint8_t weight, int ramp) {
                                            (wy >= top && wy < bottom ? mine : others)
                                                .push_back({wy, wx, order | std::uint64_t(ramp), weight});
                                        });
                };
                for (int near = y - 1; near <= y + 1; ++near) {
                    forEachSpan(near, [&](int l, int r) {
                        event(l - 1);
                        event(l);
                        event(r - 1);
                        event(r);
                    });
                }
            }
        }
    });

    // Each band's writes, with those other bands made to its rows, by row and column;
    // of several to one pixel the last is kept.
    std::vector<Write> across;
    for (const auto &band : foreign)
        across.insert(across.end(), band.begin(), band.end());
    std::sort(across.begin(), across.end(), [](const Write &l, const Write &r) { return l.y < r.y; });
    m_softened.resize(std::size_t(bands));
    m_softenedRows.assign(std::size_t(bh), {nullptr, nullptr});
    tw::forEachBand(0, bands, 1, [&](int firstBand, int lastBand) {
        for (int b = firstBand; b < lastBand; ++b) {
            const auto [top, bottom] = bandRows(b);
            std::vector<Write> &writes = own[std::size_t(b)];
            const auto from = std::lower_bound(across.begin(), across.end(), top, [](const Write &w, int y) { return w.y < y; });
            const auto to = std::lower_bound(from, across.end(), bottom, [](const Write &w, int y) { return w.y < y; });
            writes.insert(writes.end(), from, to);
            std::sort(writes.begin(), writes.end(), [](const Write &l, const Write &r) {
                return l.y != r.y ? l.y < r.y : l.x != r.x ? l.x < r.x : l.order < r.order;
            });
            // Never outgrown, so that the rows' ranges can point into it.
            std::vector<TSoftened> &kept = m_softened[std::size_t(b)];
            kept.reserve(writes.size());
            for (std::size_t k = 0; k < writes.size(); ++k) {
                const Write &w = writes[k];
                if (k + 1 < writes.size() && writes[k + 1].y == w.y && writes[k + 1].x == w.x)
                    continue;
                kept.push_back({w.x, w.weight});
                auto &range = m_softenedRows[std::size_t(w.y)];
                if (!range.first)
                    range.first = &kept.back();
                range.second = &kept.back() + 1;
            }
        }
    });
}

void TAreaRows::row(int y, std::uint8_t *alpha, std::uint8_t *inside) const
{
    std::memset(alpha, 0, std::size_t(m_box.width()));
    std::memset(inside, 0, std::size_t(m_box.width()));
    forEachPiece(y, [&](int left, int right, std::uint8_t weight, std::uint8_t in) {
        std::memset(alpha + left, weight, std::size_t(right - left));
        std::memset(inside + left, in, std::size_t(right - left));
    });
}
