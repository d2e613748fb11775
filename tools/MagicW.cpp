#include "MagicW.h"

#include "Regions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

    // Per row, one bit per pixel: accepted, and accepted and not yet marked. A row's
    // bits are worked out the first time the fill reaches it, so a small patch stays
    // cheap; runs are then found and marked a 64-pixel word at a time, whatever the
    // grain of the picture. At the end the accepted bits keep only the marked ones.
    const int words = (w + 63) / 64;
    std::vector<std::uint64_t> accepted(std::size_t(words) * std::size_t(h));
    std::vector<std::uint64_t> open(std::size_t(words) * std::size_t(h));
    std::vector<std::uint8_t> rowReady(std::size_t(h), 0);
    const auto openRow = [&](int ry) -> std::uint64_t * {
        const std::size_t first = std::size_t(ry) * std::size_t(words);
        std::uint64_t *o = open.data() + first;
        if (rowReady[std::size_t(ry)])
            return o;
        rowReady[std::size_t(ry)] = 1;
        const auto *p = reinterpret_cast<const QRgb *>(bits + ry * bpl);
        std::uint64_t *a = accepted.data() + first;
        int px = 0;
        for (int k = 0; k < words; ++k) {
            std::uint64_t v = 0;
            const int end = std::min(w, px + 64);
            int bit = 0;
            for (; px + 4 <= end; px += 4, bit += 4)
                v |= std::uint64_t(accept4.accepted(p + px)) << bit;
            for (; px < end; ++px, ++bit)
                v |= std::uint64_t(accept(p[px])) << bit;
            a[k] = v;
            o[k] = v;
        }
        return o;
    };
    const auto isOpen = [](const std::uint64_t *o, int px) { return (o[px >> 6] >> (px & 63)) & 1u; };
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
    // The last pixel of the open run through px.
    const auto runEnd = [w](const std::uint64_t *o, int px) {
        int k = px >> 6;
        // Closed bits from px on, within this word.
        std::uint64_t closed = ~o[k] & (~std::uint64_t(0) << (px & 63));
        while (!closed) {
            if (((k + 1) << 6) >= w)
                return w - 1;
            closed = ~o[++k];
        }
        return std::min(w - 1, (k << 6) + std::countr_zero(closed) - 1);
    };
    // The first pixel of the open run through px.
    const auto runStart = [](const std::uint64_t *o, int px) {
        int k = px >> 6;
        // Closed bits up to px, within this word.
        const int shift = 63 - (px & 63);
        std::uint64_t closed = (~o[k] << shift);
        if (closed)
            return px - std::countl_zero(closed) + 1;
        while (k > 0) {
            closed = ~o[--k];
            if (closed)
                return (k << 6) + 63 - std::countl_zero(closed) + 1;
        }
        return 0;
    };
    // Marks [xl, xr] as taken.
    const auto close = [](std::uint64_t *o, int xl, int xr) {
        const int k0 = xl >> 6, k1 = xr >> 6;
        const std::uint64_t head = ~std::uint64_t(0) << (xl & 63);
        const std::uint64_t tail = ~std::uint64_t(0) >> (63 - (xr & 63));
        if (k0 == k1) {
            o[k0] &= ~(head & tail);
            return;
        }
        o[k0] &= ~head;
        for (int k = k0 + 1; k < k1; ++k)
            o[k] = 0;
        o[k1] &= ~tail;
    };

    // Marked runs whose neighbouring rows are still to be scanned: row y holds
    // [xl, xr]; it was found from row y - dy, whose run was [pl, pr] (pl > pr: none).
    struct TSpan
    {
        int y, xl, xr, dy, pl, pr;
    };
    std::vector<TSpan> pending;
    pending.reserve(1024);
    // The open run of row `ry` through the open pixel `x`, marked.
    const auto markRun = [&](std::uint64_t *o, int x, int &xl, int &xr) {
        xl = runStart(o, x);
        xr = runEnd(o, x);
        close(o, xl, xr);
    };
    // Marks every run of row `ry` that touches [l, r] and queues it.
    const auto scan = [&](int ry, int l, int r, int dy, int pl, int pr) {
        if (ry < 0 || ry >= h || l > r)
            return;
        std::uint64_t *o = openRow(ry);
        for (int px = nextOpen(o, l, r); px >= 0; px = px + 2 <= r ? nextOpen(o, px + 2, r) : -1) {
            int xl, xr;
            markRun(o, px, xl, xr);
            pending.push_back({ry, xl, xr, dy, pl, pr});
            px = xr; // xr + 1 is closed or outside
        }
    };

    // The seed is not marked for itself: only its accepted neighbours start the fill.
    const QPoint neighbours[4] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const QPoint n : neighbours) {
        if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h)
            continue;
        std::uint64_t *o = openRow(n.y());
        if (!isOpen(o, n.x()))
            continue;
        int xl, xr;
        markRun(o, n.x(), xl, xr);
        pending.push_back({n.y(), xl, xr, 1, 1, 0});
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
    // The marked pixels: accepted and no longer open.
    int minX = w, maxX = -1, minY = h, maxY = -1;
    std::int64_t count = 0;
    for (int ry = 0; ry < h; ++ry) {
        if (!rowReady[std::size_t(ry)])
            continue;
        const std::size_t first = std::size_t(ry) * std::size_t(words);
        bool any = false;
        for (int k = 0; k < words; ++k) {
            std::uint64_t &marked = accepted[first + std::size_t(k)];
            marked &= ~open[first + std::size_t(k)];
            if (!marked)
                continue;
            any = true;
            count += std::popcount(marked);
            minX = std::min(minX, (k << 6) + std::countr_zero(marked));
            maxX = std::max(maxX, (k << 6) + 63 - std::countl_zero(marked));
        }
        if (any) {
            minY = std::min(minY, ry);
            maxY = ry;
        }
    }
    fill.bits = std::move(accepted);
    fill.count = count;
    if (count > 0)
        fill.bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return fill;
}

QRegion TMagicW::RegionOf(const TFill &fill)
{
    if (fill.count == 0)
        return QRegion();
    const QRect b = fill.bounds;
    std::vector<QRect> rects;
    // Runs of the band being built: [left, right) pairs, and the band's top.
    std::vector<std::pair<int, int>> band, runs;
    int bandTop = b.top();
    const auto flush = [&](int bottom) {
        for (const auto &[left, right] : band)
            rects.emplace_back(QPoint(left, bandTop), QPoint(right - 1, bottom - 1));
    };
    const int firstWord = b.left() >> 6, lastWord = b.right() >> 6;
    for (int y = b.top(); y <= b.bottom(); ++y) {
        runs.clear();
        const std::uint64_t *m = fill.row(y);
        // Runs from the set bits, a word at a time: a run's start is a set bit whose
        // left neighbour is clear, its end a set bit whose right neighbour is clear.
        int start = -1;
        for (int k = firstWord; k <= lastWord; ++k) {
            std::uint64_t v = m[k];
            const int base = k << 6;
            while (true) {
                if (start < 0) {
                    if (!v)
                        break;
                    const int at = std::countr_zero(v);
                    start = base + at;
                    // Bits from `at` on that are set: skip them.
                    v = ~v & (~std::uint64_t(0) << at);
                    if (!v)
                        break; // the run goes on into the next word
                    const int end = std::countr_zero(v);
                    runs.emplace_back(start, base + end);
                    start = -1;
                    v = ~v & (~std::uint64_t(0) << end);
                } else {
                    // Inside a run from an earlier word: its end is the first clear bit.
                    const std::uint64_t clear = ~v;
                    if (!clear)
                        break;
                    const int end = std::countr_zero(clear);
                    runs.emplace_back(start, base + end);
                    start = -1;
                    v &= ~std::uint64_t(0) << end;
                }
            }
        }
        if (start >= 0)
            runs.emplace_back(start, std::min(fill.width, (lastWord + 1) << 6));
        if (runs != band) {
            flush(y);
            band.swap(runs);
            bandTop = y;
        }
    }
    flush(b.bottom() + 1);
    return tw::regionFromRects(std::span<const QRect>(rects));
}

std::optional<QRegion> TMagicW::Run(const QImage &picture, int x, int y, int tolerance, QRgb seed)
{
    const TFill fill = Fill(picture, x, y, tolerance, seed);
    if (fill.count == 0)
        return std::nullopt;
    return RegionOf(fill);
}
