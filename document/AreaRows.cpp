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
    std::vector<std::vector<Write>> written(static_cast<std::size_t>(bands));
    tw::forEachBand(0, bands, 1, [&](int firstBand, int lastBand) {
        std::vector<std::uint8_t> rows;
        std::vector<int> seen(static_cast<std::size_t>(bw), -1);
        for (int b = firstBand; b < lastBand; ++b) {
            const int top = int((long long)bh * b / bands), bottom = int((long long)bh * (b + 1) / bands);
            const int from = std::max(0, top - 1), to = std::min(bh, bottom + 1);
            rows.resize(std::size_t(to - from) * std::size_t(bw));
            for (int y = from; y < to; ++y)
                fillInside(y, rows.data() + std::size_t(y - from) * std::size_t(bw));
            const auto held = [&](int x, int y) { return rows[std::size_t(y - from) * std::size_t(bw) + std::size_t(x)]; };
            const auto in = [&](int x, int y) -> std::uint8_t { return y >= from && y < to ? held(x, y) : insideAt(x, y); };
            std::vector<Write> &out = written[std::size_t(b)];
            // Events lie on the box's inner pixels, as in the whole-mask builder.
            for (int y = std::max(top, 1), last = std::min(bottom, bh - 1); y < last; ++y) {
                const auto event = [&](int x) {
                    if (x < 1 || x >= bw - 1 || seen[std::size_t(x)] == y)
                        return;
                    seen[std::size_t(x)] = y;
                    const std::uint64_t order = (std::uint64_t(x) << 32) | (std::uint64_t(y) << 1);
                    tw::edge::applyRule(tw::edge::neighbourhood(held, x, y), x, y, bw, bh, in,
                                        [&](int wx, int wy, std::uint8_t weight, int ramp) {
                                            out.push_back({wy, wx, order | std::uint64_t(ramp), weight});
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

    // The writes by row, then per row by column with the last one of each kept.
    std::vector<std::size_t> start(std::size_t(bh) + 1, 0);
    for (const auto &band : written)
        for (const Write &w : band)
            ++start[std::size_t(w.y) + 1];
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<Write> byRow(start.back());
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const auto &band : written)
            for (const Write &w : band)
                byRow[next[std::size_t(w.y)]++] = w;
    }
    written.clear();
    m_softened.resize(byRow.size());
    m_softenedRows.resize(std::size_t(bh));
    tw::forEachBand(0, bh, 64, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            Write *const a = byRow.data() + start[std::size_t(y)], *const b = byRow.data() + start[std::size_t(y) + 1];
            std::sort(a, b, [](const Write &l, const Write &r) { return l.x != r.x ? l.x < r.x : l.order < r.order; });
            std::size_t kept = start[std::size_t(y)];
            for (const Write *w = a; w != b; ++w) {
                if (w + 1 != b && (w + 1)->x == w->x)
                    continue;
                m_softened[kept++] = {w->x, w->weight};
            }
            m_softenedRows[std::size_t(y)] = {start[std::size_t(y)], kept};
        }
    });
}

void TAreaRows::row(int y, std::uint8_t *alpha, std::uint8_t *inside) const
{
    const int bw = m_box.width();
    const int r = y - m_box.top();
    fillInside(r, inside);
    std::memset(alpha, 0, std::size_t(bw));
    forEachSpan(r, [&](int left, int right) { std::memset(alpha + left, 255, std::size_t(right - left)); });
    const auto [first, last] = m_softenedRows[std::size_t(r)];
    for (std::size_t k = first; k < last; ++k)
        alpha[m_softened[k].x] = m_softened[k].weight;
}
