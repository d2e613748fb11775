/*
 * Magic-wand selection: fills the 4-connected pixels whose red, green and blue each lie within
 * `tolerance` of the seed colour, ignoring alpha, and turns the result into a region. Fill runs a
 * scanline flood fill into a byte mask, one byte per pixel, and records the pixel count and the
 * bounds. RegionOf reads that mask back row by row and merges identical runs on consecutive rows
 * into rectangles. Run chains the two and answers nullopt when nothing was filled.
 */
#include "MagicW.h"

#include "Regions.h"

#include <algorithm>
#include <cstring>

namespace {

// A colour is accepted when each component lies in [low, low + span].
struct TAccept
{
    // One lower bound and one span per channel, so each test is a single unsigned compare.
    unsigned lowR, lowG, lowB, spanR, spanG, spanB;

    TAccept(QRgb seed, int tolerance)
    {
        const auto range = [tolerance](int c, unsigned &low, unsigned &span) {
            const int lo = std::max(0, c - tolerance);
            const int hi = std::min(255, c + tolerance);
            low = unsigned(lo);
            // Example: red 250 with tolerance 10 gives low 240 and span 15, since the top is
            // clamped at 255.
            span = hi >= lo ? unsigned(hi - lo) : 0;
        };
        range(qRed(seed), lowR, spanR);
        range(qGreen(seed), lowG, spanG);
        range(qBlue(seed), lowB, spanB);
    }
    bool operator()(QRgb p) const noexcept
    {
        // Unsigned subtraction wraps a component below low to a huge value, so one compare tests
        // both ends: 230 minus 240 fails. The bitwise & evaluates all three tests without
        // branching.
        return ((p >> 16 & 0xFFu) - lowR <= spanR) & ((p >> 8 & 0xFFu) - lowG <= spanG)
            & ((p & 0xFFu) - lowB <= spanB);
    }
};

// Both kept formats store one 32-bit word per pixel with red, green and blue where TAccept reads
// them; every other format is converted first.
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
    // Out of range or negative tolerance leaves an empty mask and a count of 0, with width and
    // height still set.
    if (x < 0 || y < 0 || x >= w || y >= h || tolerance < 0)
        return fill;
    fill.mask.assign(std::size_t(w) * std::size_t(h), 0);
    std::uint8_t *const mask = fill.mask.data();
    const uchar *const bits = picture.constBits();
    const qsizetype bpl = picture.bytesPerLine();
    // Rows are addressed through bytesPerLine, because a row may be padded beyond w pixels.
    const auto row = [&](int ry) { return reinterpret_cast<const QRgb *>(bits + ry * bpl); };
    const TAccept accept(seed, tolerance);

    // Starts of unmarked accepted runs still to fill.
    std::vector<QPoint> pending;
    pending.reserve(1024);
    // The seed is not marked for itself: only its accepted neighbours start the fill.
    const QPoint neighbours[4] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const QPoint n : neighbours) {
        if (n.x() >= 0 && n.y() >= 0 && n.x() < w && n.y() < h && accept(row(n.y())[n.x()]))
            pending.push_back(n);
    }

    // Sentinels that any filled run replaces.
    int minX = w, maxX = -1, minY = h, maxY = -1;
    std::int64_t count = 0;
    // Pushes the start of each accepted, unmarked run of row `ny` within [xl, xr].
    const auto scanRow = [&](int ny, int xl, int xr) {
        const QRgb *p = row(ny);
        const std::uint8_t *m = mask + std::size_t(ny) * std::size_t(w);
        bool inRun = false;
        for (int sx = xl; sx <= xr; ++sx) {
            // Only one start is pushed per run of accepted, unmarked pixels, which keeps the stack
            // small.
            const bool open = !m[sx] && accept(p[sx]);
            if (open && !inRun)
                pending.emplace_back(sx, ny);
            inRun = open;
        }
    };
    while (!pending.empty()) {
        const QPoint at = pending.back();
        pending.pop_back();
        const int py = at.y();
        std::uint8_t *m = mask + std::size_t(py) * std::size_t(w);
        // A run can be pushed from both the row above and the row below; the second visit finds it
        // already marked and is skipped.
        if (m[at.x()])
            continue;
        const QRgb *p = row(py);
        int xl = at.x();
        // The run is grown left and right across accepted, unmarked pixels before it is marked.
        while (xl > 0 && !m[xl - 1] && accept(p[xl - 1]))
            --xl;
        int xr = at.x();
        while (xr < w - 1 && !m[xr + 1] && accept(p[xr + 1]))
            ++xr;
        // The whole run is marked at once, so its pixels are never pushed again.
        std::memset(m + xl, 1, std::size_t(xr - xl + 1));
        count += xr - xl + 1;
        minX = std::min(minX, xl);
        maxX = std::max(maxX, xr);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
        // Only the columns xl to xr of the neighbouring rows are scanned, which gives
        // 4-connectivity without diagonal leaks.
        if (py > 0)
            scanRow(py - 1, xl, xr);
        if (py < h - 1)
            scanRow(py + 1, xl, xr);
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
        // Only the columns inside the bounds are searched.
        const std::uint8_t *const end = m + b.right() + 1;
        const std::uint8_t *p = m + b.left();
        while (p < end) {
            // memchr finds the next marked byte, then the next unmarked one ends the run; a run
            // reaching the right bound ends at end.
            const auto *start = static_cast<const std::uint8_t *>(std::memchr(p, 1, std::size_t(end - p)));
            if (!start)
                break;
            const auto *stop = static_cast<const std::uint8_t *>(std::memchr(start, 0, std::size_t(end - start)));
            if (!stop)
                stop = end;
            runs.emplace_back(int(start - m), int(stop - m));
            p = stop;
        }
        // A band lasts while rows repeat the same runs: rows 5–7 with [10, 20) and row 8 with [10,
        // 15) give the rectangle (10,5)–(19,7), and a new band starts at row 8. On the first row
        // the band is empty, so the flush adds nothing.
        if (runs != band) {
            flush(y);
            band.swap(runs);
            bandTop = y;
        }
    }
    // Closes the last band at the bottom bound.
    flush(b.bottom() + 1);
    // The rectangles never overlap and are ordered by band, top to bottom.
    return tw::regionFromRects(std::span<const QRect>(rects));
}

std::optional<QRegion> TMagicW::Run(const QImage &picture, int x, int y, int tolerance, QRgb seed)
{
    const TFill fill = Fill(picture, x, y, tolerance, seed);
    // A fill that marked no pixel answers no region rather than an empty one.
    if (fill.count == 0)
        return std::nullopt;
    return RegionOf(fill);
}
