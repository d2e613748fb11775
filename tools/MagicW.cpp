#include "MagicW.h"

#include "Regions.h"

#include <algorithm>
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

// Four pixels at a time: whether all four are accepted and unmarked, and whether none
// is accepted. Long runs of the wall and of the marked pixels go by four at once.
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

inline std::uint32_t four(const std::uint8_t *m) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, m, sizeof v);
    return v;
}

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
    fill.mask.assign(std::size_t(w) * std::size_t(h), 0);
    std::uint8_t *const mask = fill.mask.data();
    const uchar *const bits = picture.constBits();
    const qsizetype bpl = picture.bytesPerLine();
    const auto row = [&](int ry) { return reinterpret_cast<const QRgb *>(bits + ry * bpl); };
    const TAccept accept(seed, tolerance);
    const TAccept4 accept4(accept);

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

    // The accepted, unmarked run of row `ry` through `x`, marked.
    const auto markRun = [&](int ry, int x, int &xl, int &xr) {
        const QRgb *p = row(ry);
        std::uint8_t *m = mask + std::size_t(ry) * std::size_t(w);
        xl = x;
        while (xl >= 4 && four(m + xl - 4) == 0 && accept4.accepted(p + xl - 4) == 0xF)
            xl -= 4;
        while (xl > 0 && !m[xl - 1] && accept(p[xl - 1]))
            --xl;
        xr = x;
        while (xr + 4 < w && four(m + xr + 1) == 0 && accept4.accepted(p + xr + 1) == 0xF)
            xr += 4;
        while (xr < w - 1 && !m[xr + 1] && accept(p[xr + 1]))
            ++xr;
        std::memset(m + xl, 1, std::size_t(xr - xl + 1));
        count += xr - xl + 1;
        minX = std::min(minX, xl);
        maxX = std::max(maxX, xr);
        minY = std::min(minY, ry);
        maxY = std::max(maxY, ry);
    };
    // Marks every run of row `ry` that touches [l, r] and queues it.
    const auto scan = [&](int ry, int l, int r, int dy, int pl, int pr) {
        if (ry < 0 || ry >= h || l > r)
            return;
        const QRgb *p = row(ry);
        const std::uint8_t *m = mask + std::size_t(ry) * std::size_t(w);
        for (int x = l; x <= r; ++x) {
            // Marked or rejected stretches four at a time.
            while (x + 3 <= r && (four(m + x) == 0x01010101u || accept4.accepted(p + x) == 0))
                x += 4;
            if (x > r)
                break;
            if (m[x] || !accept(p[x]))
                continue;
            int xl, xr;
            markRun(ry, x, xl, xr);
            pending.push_back({ry, xl, xr, dy, pl, pr});
            x = xr + 1; // rejected, marked or outside
        }
    };

    // The seed is not marked for itself: only its accepted neighbours start the fill.
    const QPoint neighbours[4] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const QPoint n : neighbours) {
        if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h)
            continue;
        if (mask[std::size_t(n.y()) * std::size_t(w) + std::size_t(n.x())] || !accept(row(n.y())[n.x()]))
            continue;
        int xl, xr;
        markRun(n.y(), n.x(), xl, xr);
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
    for (int y = b.top(); y <= b.bottom(); ++y) {
        runs.clear();
        const std::uint8_t *m = fill.mask.data() + std::size_t(y) * std::size_t(fill.width);
        const std::uint8_t *const end = m + b.right() + 1;
        const std::uint8_t *p = m + b.left();
        while (p < end) {
            const auto *start = static_cast<const std::uint8_t *>(std::memchr(p, 1, std::size_t(end - p)));
            if (!start)
                break;
            const auto *stop = static_cast<const std::uint8_t *>(std::memchr(start, 0, std::size_t(end - start)));
            if (!stop)
                stop = end;
            runs.emplace_back(int(start - m), int(stop - m));
            p = stop;
        }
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
