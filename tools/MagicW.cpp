#include "MagicW.h"

#include "LargeBuffer.h"
#include "ParallelBands.h"
#include "Regions.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A colour is accepted when each component lies in [low, low + span].
struct TAccept
{
    unsigned lowR, lowG, lowB, spanR, spanG, spanB;

    TAccept(QRgb seed, int tolerance)
    {
        const auto range = [tolerance](int c, unsigned &low, unsigned &span) {
            const int lo = std::max(0, c - tolerance);
            const int hi = std::min(255, c + tolerance);
            low = unsigned(lo);
            span = hi >= lo ? unsigned(hi - lo) : 0;
        };
        range(qRed(seed), lowR, spanR);
        range(qGreen(seed), lowG, spanG);
        range(qBlue(seed), lowB, spanB);
    }
    bool operator()(QRgb p) const noexcept
    {
        return ((p >> 16 & 0xFFu) - lowR <= spanR) & ((p >> 8 & 0xFFu) - lowG <= spanG)
            & ((p & 0xFFu) - lowB <= spanB);
    }
};

// Four pixels at a time: a bit per accepted pixel.
struct TAccept4
{
#if defined(__SSE2__)
    __m128i low, span;

    explicit TAccept4(const TAccept &a)
    {
        // Bytes B, G, R, A of each pixel; alpha is always within its range.
        const auto pixel = [](unsigned b, unsigned g, unsigned r, unsigned x) {
            return int(b | g << 8 | r << 16 | x << 24);
        };
        low = _mm_set1_epi32(pixel(a.lowB, a.lowG, a.lowR, 0));
        span = _mm_set1_epi32(pixel(a.spanB, a.spanG, a.spanR, 255));
    }
    // Bit i set when pixel i is accepted.
    unsigned accepted(const QRgb *p) const noexcept
    {
        const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), low);
        const __m128i bytes = _mm_cmpeq_epi8(_mm_max_epu8(d, span), span);
        return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bytes, _mm_set1_epi32(-1)))));
    }
#else
    TAccept one;
    explicit TAccept4(const TAccept &a)
        : one(a)
    {
    }
    unsigned accepted(const QRgb *p) const noexcept
    {
        return unsigned(one(p[0])) | unsigned(one(p[1])) << 1 | unsigned(one(p[2])) << 2 | unsigned(one(p[3])) << 3;
    }
#endif
};

QImage asRgb32(const QImage &picture)
{
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return picture;
    default:
        return picture.convertToFormat(QImage::Format_RGB32);
    }
}

} // namespace

TMagicW::TFill TMagicW::Fill(const QImage &source, int x, int y, int tolerance, QRgb seed)
{
    TFill fill;
    const QImage picture = asRgb32(source);
    const int w = picture.width();
    const int h = picture.height();
    fill.width = w;
    fill.height = h;
    if (x < 0 || y < 0 || x >= w || y >= h || tolerance < 0)
        return fill;
    const uchar *const bits = picture.constBits();
    const qsizetype bpl = picture.bytesPerLine();
    const TAccept accept(seed, tolerance);
    const TAccept4 accept4(accept);

    // Per row, one bit per pixel: open (accepted and not yet marked) and marked. A row's
    // open bits are worked out the first time the fill reaches it, so a small patch
    // stays cheap; runs are then found and marked a 64-pixel word at a time, whatever
    // the grain of the picture.
    const int words = (w + 63) / 64;
    std::vector<std::uint64_t> open(std::size_t(words) * std::size_t(h));
    std::vector<std::uint64_t> marked(std::size_t(words) * std::size_t(h));
    std::vector<std::uint8_t> rowReady(std::size_t(h), 0);
    const auto openRow = [&](int ry) -> std::uint64_t * {
        std::uint64_t *const o = open.data() + std::size_t(ry) * std::size_t(words);
        if (rowReady[std::size_t(ry)])
            return o;
        rowReady[std::size_t(ry)] = 1;
        const auto *p = reinterpret_cast<const QRgb *>(bits + ry * bpl);
        int px = 0;
        for (int k = 0; k < words; ++k) {
            std::uint64_t v = 0;
            const int end = std::min(w, px + 64);
            int bit = 0;
            for (; px + 4 <= end; px += 4, bit += 4)
                v |= std::uint64_t(accept4.accepted(p + px)) << bit;
            for (; px < end; ++px, ++bit)
                v |= std::uint64_t(accept(p[px])) << bit;
            o[k] = v;
        }
        return o;
    };
    // The first open pixel of [from, to] (to inclusive), or -1.
    const auto nextOpen = [](const std::uint64_t *o, int from, int to) {
        int k = from >> 6;
        std::uint64_t v = o[k] & (~std::uint64_t(0) << (from & 63));
        const int last = to >> 6;
        while (true) {
            if (v) {
                const int px = (k << 6) + std::countr_zero(v);
                return px <= to ? px : -1;
            }
            if (++k > last)
                return -1;
            v = o[k];
        }
    };
    // The last pixel of the open run through px. Bits past the row's end are closed,
    // so only a row of whole words can run to its last word's end.
    const auto runEnd = [w, words](const std::uint64_t *o, int px) {
        int k = px >> 6;
        std::uint64_t closed = ~o[k] & (~std::uint64_t(0) << (px & 63));
        while (!closed) {
            if (++k == words)
                return w - 1;
            closed = ~o[k];
        }
        return (k << 6) + std::countr_zero(closed) - 1;
    };
    // The first pixel of the open run through px.
    const auto runStart = [](const std::uint64_t *o, int px) {
        int k = px >> 6;
        std::uint64_t closed = ~o[k] << (63 - (px & 63));
        if (closed)
            return px - std::countl_zero(closed) + 1;
        while (k > 0) {
            closed = ~o[--k];
            if (closed)
                return (k << 6) + 63 - std::countl_zero(closed) + 1;
        }
        return 0;
    };

    // Marked runs whose neighbouring rows are still to be scanned: row y holds
    // [xl, xr]; it was found from row y - dy, whose run was [pl, pr] (pl > pr: none).
    struct TSpan
    {
        int y, xl, xr, dy, pl, pr;
    };
    std::vector<TSpan> pending;
    pending.reserve(1024);
    int minX = w, maxX = -1, minY = h, maxY = -1;
    std::int64_t count = 0;
    // Marks every open run of row `ry` that touches [l, r] and queues it.
    const auto scan = [&](int ry, int l, int r, int dy, int pl, int pr) {
        if (ry < 0 || ry >= h || l > r)
            return;
        std::uint64_t *const o = openRow(ry);
        std::uint64_t *const m = marked.data() + std::size_t(ry) * std::size_t(words);
        for (int px = nextOpen(o, l, r); px >= 0; px = px + 2 <= r ? nextOpen(o, px + 2, r) : -1) {
            const int xl = runStart(o, px), xr = runEnd(o, px);
            // The run's bits move from open to marked.
            for (int k = xl >> 6; k <= xr >> 6; ++k) {
                std::uint64_t run = ~std::uint64_t(0);
                if (k == xl >> 6)
                    run &= ~std::uint64_t(0) << (xl & 63);
                if (k == xr >> 6)
                    run &= ~std::uint64_t(0) >> (63 - (xr & 63));
                o[k] &= ~run;
                m[k] |= run;
            }
            count += xr - xl + 1;
            minX = std::min(minX, xl);
            maxX = std::max(maxX, xr);
            minY = std::min(minY, ry);
            maxY = std::max(maxY, ry);
            pending.push_back({ry, xl, xr, dy, pl, pr});
            px = xr; // xr + 1 is closed or outside
        }
    };

    // The seed is not marked for itself: only its accepted neighbours start the fill.
    const QPoint neighbours[4] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const QPoint n : neighbours) {
        if (n.x() >= 0 && n.x() < w)
            scan(n.y(), n.x(), n.x(), 1, 1, 0);
    }
    while (!pending.empty()) {
        const TSpan s = pending.back();
        pending.pop_back();
        // Onwards: the whole run. Back towards the parent row: only beyond the
        // parent's run, which is marked already.
        scan(s.y + s.dy, s.xl, s.xr, s.dy, s.xl, s.xr);
        if (s.pl > s.pr) {
            scan(s.y - s.dy, s.xl, s.xr, -s.dy, s.xl, s.xr);
        } else {
            scan(s.y - s.dy, s.xl, std::min(s.xr, s.pl - 1), -s.dy, s.xl, s.xr);
            scan(s.y - s.dy, std::max(s.xl, s.pr + 1), s.xr, -s.dy, s.xl, s.xr);
        }
    }
    fill.bits = std::move(marked);
    fill.count = count;
    if (count > 0)
        fill.bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return fill;
}

QRegion TMagicW::RegionOf(const TFill &fill)
{
    if (fill.count == 0)
        return QRegion();
    // Built straight in Qt's banded form, with no union: a band is a run of identical
    // rows, and gives one rectangle per run of its first row, in x order. First each
    // row's runs are counted and compared with the row above (rows independently, in
    // parallel); the counts of the rows that start a band then place every band's
    // rectangles in one list of the exact size, which the bands fill in parallel.
    const QRect b = fill.bounds;
    const int firstWord = b.left() >> 6, lastWord = b.right() >> 6;
    const int rows = b.height();
    constexpr int kGrain = 64;
    // Per row: its runs when it starts a band, else -1.
    std::vector<qint64> place(std::size_t(rows) + 1, 0);
    tw::forEachBand(0, rows, kGrain, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const std::uint64_t *m = fill.row(b.top() + i);
            if (i > 0 && std::equal(m + firstWord, m + lastWord + 1, fill.row(b.top() + i - 1) + firstWord)) {
                place[std::size_t(i)] = -1;
                continue;
            }
            // A run starts at a marked bit whose left neighbour is clear.
            qint64 runs = 0;
            std::uint64_t before = 0;
            for (int k = firstWord; k <= lastWord; ++k) {
                runs += std::popcount(m[k] & ~(m[k] << 1 | before));
                before = m[k] >> 63;
            }
            place[std::size_t(i)] = runs;
        }
    });
    // Each band start's first rectangle; the end holds the total.
    qint64 total = 0;
    for (int i = 0; i < rows; ++i) {
        const qint64 runs = place[std::size_t(i)];
        if (runs >= 0) {
            place[std::size_t(i)] = total;
            total += runs;
        }
    }
    place[std::size_t(rows)] = total;
    if (total > std::numeric_limits<int>::max())
        throw std::length_error("The magic wand's region has too many rectangles.");
    // Each slot is written once below, by the band that owns it.
    const std::unique_ptr<void, void (*)(void *) noexcept> buffer(
        tw::allocateLarge(std::max<std::size_t>(1, std::size_t(total)) * sizeof(QRect)), tw::freeLarge);
    auto *const rects = static_cast<QRect *>(buffer.get());
    tw::forEachBand(0, rows, kGrain, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            if (place[std::size_t(i)] < 0)
                continue;
            int end = i + 1;
            while (end < rows && place[std::size_t(end)] < 0)
                ++end;
            const int top = b.top() + i, bottom = b.top() + end - 1;
            QRect *out = rects + place[std::size_t(i)];
            const std::uint64_t *m = fill.row(top);
            // An edge is a bit that differs from the one on its left. Nothing is marked
            // left of the bounds, so the bit before the first word is clear.
            std::uint64_t before = 0;
            int left = 0;
            bool inside = false;
            for (int k = firstWord; k <= lastWord; ++k) {
                for (std::uint64_t changes = m[k] ^ (m[k] << 1 | before); changes; changes &= changes - 1) {
                    const int x = (k << 6) + std::countr_zero(changes);
                    if (!inside)
                        left = x;
                    else
                        new (out++) QRect(QPoint(left, top), QPoint(x - 1, bottom));
                    inside = !inside;
                }
                before = m[k] >> 63;
            }
            if (inside)
                new (out++) QRect(QPoint(left, top), QPoint(b.right(), bottom));
        }
    });
    // Banded by construction: taken as it is.
    QRegion region;
    region.setRects(rects, int(total));
    return region;
}

std::optional<QRegion> TMagicW::Run(const QImage &picture, int x, int y, int tolerance, QRgb seed)
{
    const TFill fill = Fill(picture, x, y, tolerance, seed);
    if (fill.count == 0)
        return std::nullopt;
    return RegionOf(fill);
}
