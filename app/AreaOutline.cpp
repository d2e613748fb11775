#include "AreaOutline.h"

#include "Exception.h"
#include "Regions.h"

#include <algorithm>
#include <array>
#include <immintrin.h>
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
                                       const std::vector<Word> &down, std::size_t from, std::size_t count,
                                       Word lastMask)
{
    const std::size_t words = middle.size(), stop = from + count;
    const std::size_t start = m_index.size();
    for (std::size_t w = from; w < stop; ++w) {
        Word in = middle[w];
        if (in == 0)
            continue;
        // Neighbours to the left and the right, across word boundaries.
        const Word left = (in << 1) | (w > 0 ? middle[w - 1] >> 63 : 0);
        const Word right = (in >> 1) | (w + 1 < words ? middle[w + 1] << 63 : 0);
        if (w + 1 == stop)
            in &= lastMask;
        const Word edge = in & ~(up[w] & down[w] & left & right);
        if (edge != 0) {
            m_index.push_back(std::uint32_t(w - from));
            m_bits.push_back(edge);
        }
    }
    const std::size_t found = m_index.size() - start;
    const std::uint32_t last = std::uint32_t(m_lineStart.size() - 2);
    const std::size_t lastStart = m_lineStart[last], lastCount = start - lastStart;
    if (found == lastCount
        && std::memcmp(m_index.data() + start, m_index.data() + lastStart, found * sizeof(std::uint32_t)) == 0
        && std::memcmp(m_bits.data() + start, m_bits.data() + lastStart, found * sizeof(Word)) == 0) {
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
        const auto line = [&](const std::vector<Word> &a, const std::vector<Word> &b) {
            return appendLine(a, band, b, 0, words, kAll);
        };
        if (top == bottom) {
            row(top) = line(up, down);
        } else {
            row(top) = line(up, band);
            if (bottom - top > 1) {
                const std::uint32_t middle = line(band, band);
                for (int y = top + 1; y < bottom; ++y)
                    row(y) = middle;
            }
            row(bottom) = line(band, down);
        }
        previousBottom = bottom;
        std::swap(above, band);
        std::swap(band, below);
        r = next;
        next = after;
    }
    fit();
}

void TAreaOutline::fit()
{
    // Copied into storage of the exact size at once: shrinking in place would copy too,
    // after the growth's copies.
    if (m_index.capacity() > m_index.size())
        m_index = std::vector<std::uint32_t>(m_index.begin(), m_index.end());
    if (m_bits.capacity() > m_bits.size())
        m_bits = std::vector<Word>(m_bits.begin(), m_bits.end());
    if (m_lineStart.capacity() > m_lineStart.size())
        m_lineStart = std::vector<std::uint32_t>(m_lineStart.begin(), m_lineStart.end());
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

// The first of [first, last) for which `below` is false, `below` being true for those
// before it and false from it on; searched in steps doubling from `first`, so that an
// answer near `first` costs little.
template <typename Below>
const QRect *gallop(const QRect *first, const QRect *last, Below below)
{
    std::size_t step = 1;
    while (first != last && below(*first)) {
        const QRect *next = std::size_t(last - first) > step ? first + step : last;
        if (next == last || !below(*next))
            return std::partition_point(first + 1, next, below);
        first = next;
        step *= 2;
    }
    return first;
}

// The same, searched from `guess` outwards: an answer near the guess costs little.
template <typename Below>
const QRect *gallopFrom(const QRect *first, const QRect *guess, const QRect *last, Below below)
{
    guess = std::clamp(guess, first, last);
    if (guess != last && below(*guess))
        return gallop(guess + 1, last, below);
    const QRect *high = guess;
    for (std::size_t step = 1;; step *= 2) {
        if (std::size_t(high - first) <= step)
            return std::partition_point(first, high, below);
        const QRect *probe = high - step;
        if (below(*probe))
            return std::partition_point(probe + 1, high, below);
        high = probe;
    }
}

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
    if (m_scale == std::floor(m_scale) && m_scale <= 1600)
        m_whole = int(m_scale);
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
    // A band is shown only when its rows do not shrink to nothing; in a band shown, its
    // first and last rectangles that keep some width give its left and right. So a band
    // costs the search for its end and a look at each of its ends, not a walk of all of
    // its rectangles.
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    const QRect *const end = picture.end();
    const auto wide = [this](const QRect &r) { return scaled(r.right() + 1) > scaled(r.left()); };
    for (const QRect *band = picture.begin(); band != end;) {
        const int bandTop = band->top();
        const QRect *const bandEnd = gallop(band, end, [bandTop](const QRect &r) { return r.top() == bandTop; });
        const int t = scaled(bandTop), b = scaled(band->bottom() + 1);
        if (b > t) {
            const QRect *first = std::find_if(band, bandEnd, wide);
            if (first != bandEnd) {
                const auto last = std::find_if(std::make_reverse_iterator(bandEnd),
                                               std::make_reverse_iterator(first), wide);
                left = std::min(left, scaled(first->left()));
                right = std::max(right, scaled(last->right() + 1) - 1);
                top = std::min(top, t);
                bottom = std::max(bottom, b - 1);
            }
        }
        band = bandEnd;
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
    if (m_bounds.isNull() || top > bottom)
        return {};
    return outline(QRect(QPoint(m_bounds.left(), top), QPoint(m_bounds.right(), bottom)));
}

TAreaOutline TZoomedRegion::outline(const QRect &within) const
{
    const QRect part = within & m_bounds;
    if (m_bounds.isNull() || part.isEmpty())
        return {};
    std::vector<TAreaOutline> one = outlines(part, (part.width() + 63) / 64 * 64);
    return std::move(one.front());
}

namespace {

// The bands of a region, found row after row: a row below the last one asked is
// searched from where the band after the last one would start were it as long as that
// one (the bands of a surface are much alike), not in the whole region.
class TBandCursor
{
public:
    explicit TBandCursor(const QRegion &region)
        : m_begin(region.begin())
        , m_end(region.end())
    {
    }

    // The first rectangle of the band holding row `y`; none between bands.
    const QRect *at(int y)
    {
        if (!m_started || y < m_row) {
            m_first = std::lower_bound(m_begin, m_end, y, [](const QRect &r, int row) { return r.bottom() < row; });
            m_reached = m_first;
            m_started = true;
        } else if (m_first != m_end && m_first->bottom() < y) {
            // Every rectangle before m_reached is in the band of m_first, above y.
            const QRect *next = gallopFrom(m_reached, m_first + std::min(m_length, m_end - m_first), m_end,
                                           [y](const QRect &r) { return r.bottom() < y; });
            m_length = next - m_first;
            m_first = m_reached = next;
        }
        m_row = y;
        return m_first != m_end && m_first->top() <= y ? m_first : nullptr;
    }
    // `r`, a rectangle of the band last returned or the one right after it, has been
    // reached in it.
    void reached(const QRect *r) { m_reached = std::max(m_reached, r); }
    const QRect *end() const { return m_end; }

private:
    const QRect *m_begin, *m_end;
    const QRect *m_first = nullptr, *m_reached = nullptr;
    std::ptrdiff_t m_length = 1; // from the band before m_first to it
    int m_row = 0;
    bool m_started = false;
};

} // namespace

namespace {

// Per word of a laid-out row, the pixels where a picture column starts (its first
// pixel too) and the first column it shows.
struct TWidening
{
    std::vector<Word> starts;
    std::vector<long long> first;
};

bool &depositWanted()
{
    static bool wanted = true;
    return wanted;
}

// Bits `from`..`from + count - 1` (count 1..64) of the row `line` (`words` words, bit
// k of word i for the pixel at lineLeft + 64 i + k), pixels beyond it empty.
inline Word bitsAt(const Word *line, std::size_t words, long long from, int count)
{
    const long long off = from;
    const long long i = off >= 0 ? off / 64 : -((63 - off) / 64);
    const int shift = int(off - i * 64);
    const auto at = [&](long long k) -> Word { return k >= 0 && k < (long long)words ? line[k] : 0; };
    Word v = at(i) >> shift;
    if (shift != 0)
        v |= at(i + 1) << (64 - shift);
    return count >= 64 ? v : v & ((Word(1) << count) - 1);
}

__attribute__((target("bmi2,popcnt"))) void widenWithDeposit(const Word *line, std::size_t words, long long lineLeft,
                                                          const TWidening &widening, Word *out)
{
    for (std::size_t w = 0; w < widening.starts.size(); ++w) {
        const Word starts = widening.starts[w];
        if (starts == 0)
            continue;
        const Word pixels = bitsAt(line, words, widening.first[w] - lineLeft, __builtin_popcountll(starts));
        // Where the row changes from one column to the next, at the columns' starts;
        // then each pixel takes the value the changes up to it give.
        Word x = _pdep_u64(pixels ^ (pixels << 1), starts);
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        out[w] = x;
    }
}

} // namespace

bool TZoomedRegion::DepositAvailable()
{
    static const bool available = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return available && depositWanted();
}

void TZoomedRegion::UseDeposit(bool use)
{
    depositWanted() = use;
}

TAreaPixels::TAreaPixels(const QRegion &region)
    : m_region(region)
    , m_bounds(region.boundingRect())
{
}

std::size_t TAreaPixels::make(const QRect &part, std::uint64_t stamp)
{
    const QRect cells = part & m_bounds;
    if (m_bounds.isEmpty() || cells.isEmpty())
        return 0;
    const int firstRow = (cells.top() - m_bounds.top()) / kRows, lastRow = (cells.bottom() - m_bounds.top()) / kRows;
    const int firstColumn = (cells.left() - m_bounds.left()) / kColumns,
              lastColumn = (cells.right() - m_bounds.left()) / kColumns;
    std::size_t made = 0;
    std::vector<Word> row;
    std::vector<std::unique_ptr<TBlock>> blocks;
    for (int i = firstRow; i <= lastRow; ++i) {
        for (int j = firstColumn; j <= lastColumn;) {
            if (const auto kept = m_blocks.find(key(i, j)); kept != m_blocks.end()) {
                kept->second->used = stamp;
                ++j;
                continue;
            }
            // The blocks missing from here on in this row of blocks, made in one pass
            // over their rows.
            int last = j;
            while (last < lastColumn && !m_blocks.contains(key(i, last + 1)))
                ++last;
            blocks.clear();
            for (int c = j; c <= last; ++c)
                blocks.push_back(std::make_unique<TBlock>());
            const int left = m_bounds.left() + j * kColumns, right = m_bounds.left() + (last + 1) * kColumns - 1;
            row.resize(blocks.size() * kWords);
            TBandCursor bands(m_region);
            std::ptrdiff_t reach = 0; // where the last row's band reached the columns, from its start
            for (int r = 0; r < kRows; ++r) {
                const int y = m_bounds.top() + i * kRows + r;
                std::fill(row.begin(), row.end(), 0);
                if (const QRect *first = y <= m_bounds.bottom() ? bands.at(y) : nullptr) {
                    const int bandTop = first->top();
                    const QRect *x = gallopFrom(first, first + std::min(reach, bands.end() - first), bands.end(),
                                                [&](const QRect &rect) {
                        return rect.top() == bandTop && rect.right() < left;
                    });
                    reach = x - first;
                    for (; x != bands.end() && x->top() == bandTop && x->left() <= right; ++x)
                        setRun(row, std::max(x->left(), left) - left, std::min(x->right(), right) - left);
                    bands.reached(x);
                }
                for (std::size_t b = 0; b < blocks.size(); ++b)
                    std::copy_n(row.data() + b * kWords, kWords, blocks[b]->bits.data() + std::size_t(r) * kWords);
            }
            // Kept only once whole.
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                blocks[b]->used = stamp;
                m_blocks.emplace(key(i, j + int(b)), std::move(blocks[b]));
                made += kBlockBytes;
            }
            j = last + 1;
        }
    }
    return made;
}

QRect TZoomedRegion::pictureSeen(const QRect &within) const
{
    const QRect part = within & m_bounds;
    if (m_bounds.isNull() || part.isEmpty())
        return {};
    // As outlines() lays its rows out: a word more on each side, a row more above and
    // below.
    const long long words = (part.width() + 63) / 64;
    const long long rasterLeft = (long long)part.left() - 64, rasterRight = rasterLeft + 64 * (words + 2) - 1;
    const auto picture = [this](long long v) {
        return PictureCoordinate(int(std::clamp<long long>(v, 0, std::numeric_limits<int>::max())), m_scale);
    };
    return QRect(QPoint(picture(rasterLeft), picture((long long)part.top() - 1)),
                 QPoint(picture(rasterRight), picture((long long)part.bottom() + 1)));
}

std::vector<TAreaOutline> TZoomedRegion::outlines(const QRect &within, int columnWidth,
                                                const TAreaPixels *pixels) const
{
    std::vector<TAreaOutline> result;
    if (m_bounds.isNull() || columnWidth <= 0 || columnWidth % 64 != 0)
        return result;
    const QRect part = within & m_bounds;
    if (part.isEmpty())
        return result;
    const int top = part.top(), bottom = part.bottom();
    const std::size_t columnWords = std::size_t(columnWidth / 64);
    const std::size_t columns = std::size_t((part.width() + columnWidth - 1) / columnWidth);
    const std::size_t words = std::size_t(part.width() + 63) / 64;
    const int tailBits = part.width() - int(words - 1) * 64;
    const Word tailMask = tailBits == 64 ? kAll : (Word(1) << tailBits) - 1;
    result.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        TAreaOutline &outline = result[c];
        const int left = part.left() + int(c) * columnWidth;
        outline.m_bounds = QRect(QPoint(left, top), QPoint(std::min(part.right(), left + columnWidth - 1), bottom));
        outline.m_rowLine.assign(std::size_t(bottom - top + 1), 0);
        outline.m_lineStart = {0, 0};
        // Room for a line per row with every word: growing by steps would copy all
        // it holds at each, and fit() gives back what is left over.
        const std::size_t most = std::size_t(bottom - top + 1) * columnWords;
        outline.m_lineStart.reserve(std::size_t(bottom - top + 3));
        outline.m_index.reserve(most);
        outline.m_bits.reserve(most);
    }
    // The rows are laid out with a word more on each side, whose pixels are the
    // neighbours of the part's first and last columns.
    const std::size_t rasterWords = words + 2;
    const long long rasterLeft = (long long)part.left() - 64;
    const long long rasterEnd = rasterLeft + 64 * (long long)rasterWords; // exclusive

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
    TBandCursor bands(m_region);
    std::ptrdiff_t reach = 0; // where the last row's band reached the columns, from its start

    // From 100 % up a picture pixel spans one workspace pixel or more, so a row's
    // pixels give the laid-out row by widening each: rows the pixels hold are read there.
    // The picture columns the raster shows, within the pixels' bounds.
    const bool fromPixels = pixels && !pixels->isEmpty() && (m_scale == 1.0 || m_scale >= 1.0 + 1e-9);
    const auto span = [this](long long p) { // where picture column p starts
        return m_whole > 0 ? p * m_whole : (long long)(double(p) * m_scale);
    };
    int pictureLeft = 0, pictureRight = -1;
    std::vector<long long> spanStart; // of pictureLeft.. pictureRight + 1
    TWidening widening;
    if (fromPixels) {
        const QRect &seen = pixels->bounds();
        pictureLeft = std::max(rasterLeft < 0 ? 0 : PictureCoordinate(int(rasterLeft), m_scale), seen.left());
        const int rasterRight = int(std::min<long long>(rasterEnd - 1, std::numeric_limits<int>::max()));
        pictureRight = std::min(PictureCoordinate(rasterRight, m_scale), seen.right());
        if (pictureLeft <= pictureRight) {
            spanStart.resize(std::size_t(pictureRight - pictureLeft + 2));
            for (std::size_t i = 0; i < spanStart.size(); ++i)
                spanStart[i] = span(pictureLeft + int(i));
        }
        if (DepositAvailable()) {
            // Per word of the raster, the first picture column it shows and the pixels
            // where a column starts (its first pixel too).
            widening.starts.assign(rasterWords, 0);
            widening.first.assign(rasterWords, 0);
            const long long from = std::max<long long>(rasterLeft, 0);
            if (from < rasterEnd) {
                long long p = PictureCoordinate(int(from), m_scale);
                for (std::size_t w = std::size_t((from - rasterLeft) / 64); w < rasterWords; ++w) {
                    const long long x0 = rasterLeft + 64 * (long long)w, begin = std::max(x0, from);
                    while (span(p + 1) <= begin)
                        ++p;
                    widening.first[w] = p;
                    Word starts = Word(1) << (begin - x0);
                    for (long long q = p + 1, x = span(q); x <= x0 + 63; x = span(++q))
                        starts |= Word(1) << (x - x0);
                    widening.starts[w] = starts;
                }
            }
        }
    }
    // Row `y` laid out from the pixels; false when they do not hold it all.
    std::vector<Word> line;
    const auto layPixels = [&](int y, std::vector<Word> &bits) {
        const QRect &seen = pixels->bounds();
        if (y < seen.top() || y > seen.bottom() || pictureLeft > pictureRight)
            return true; // nothing of the region there
        const int firstColumn = (pictureLeft - seen.left()) / TAreaPixels::kColumns,
                  lastColumn = (pictureRight - seen.left()) / TAreaPixels::kColumns;
        std::array<const Word *, 64> words{};
        if (lastColumn - firstColumn >= int(words.size()))
            return false;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            words[std::size_t(c - firstColumn)] = pixels->row(y, c);
            if (!words[std::size_t(c - firstColumn)])
                return false;
        }
        if (!widening.starts.empty()) {
            line.resize(std::size_t(lastColumn - firstColumn + 1) * TAreaPixels::kWords);
            for (int c = firstColumn; c <= lastColumn; ++c)
                std::copy_n(words[std::size_t(c - firstColumn)], TAreaPixels::kWords,
                            line.data() + std::size_t(c - firstColumn) * TAreaPixels::kWords);
            const long long lineLeft = (long long)seen.left() + (long long)firstColumn * TAreaPixels::kColumns;
            widenWithDeposit(line.data(), line.size(), lineLeft, widening, bits.data());
            return true;
        }
        // Run by run.
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const int columnLeft = seen.left() + c * TAreaPixels::kColumns;
            for (int w = 0; w < TAreaPixels::kWords; ++w) {
                const int base = columnLeft + 64 * w;
                if (base + 63 < pictureLeft)
                    continue;
                if (base > pictureRight)
                    break;
                Word in = words[std::size_t(c - firstColumn)][w];
                if (base < pictureLeft)
                    in &= kAll << (pictureLeft - base);
                if (base + 63 > pictureRight)
                    in &= kAll >> (63 - (pictureRight - base));
                while (in != 0) {
                    const int k = __builtin_ctzll(in);
                    const Word from = in >> k;
                    const int length = from == (kAll >> k) ? 64 - k : __builtin_ctzll(~from);
                    in = k + length >= 64 ? 0 : in & (kAll << (k + length));
                    const long long l = spanStart[std::size_t(base + k - pictureLeft)];
                    const long long r = spanStart[std::size_t(base + k + length - pictureLeft)];
                    if (l < rasterEnd && r > rasterLeft && r > l)
                        setRun(bits, int(std::max(l, rasterLeft) - rasterLeft),
                               int(std::min(r, rasterEnd) - 1 - rasterLeft));
                }
            }
        }
        return true;
    };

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
        row.bits.assign(rasterWords, 0);
        row.empty = true;
        if (fromPixels && layPixels(y, row.bits)) {
            row.empty = std::all_of(row.bits.begin(), row.bits.end(), [](Word w) { return w == 0; });
            return row;
        }
        const QRect *first = bands.at(y);
        if (!first)
            return row;
        // Rectangles lie left to right, so their zoomed ends do too: the first that
        // reaches the laid-out columns is searched from the band's start, and those
        // after it taken until one starts beyond them or the band ends.
        const int bandTop = first->top();
        const QRect *r = gallopFrom(first, first + std::min(reach, bands.end() - first), bands.end(),
                                    [&](const QRect &rect) {
            return rect.top() == bandTop && scaled(rect.right() + 1) <= rasterLeft;
        });
        reach = r - first;
        const auto lay = [&](auto scale) {
            for (; r != bands.end() && r->top() == bandTop; ++r) {
                const long long l = scale(r->left());
                if (l >= rasterEnd)
                    break;
                const long long rr = scale(r->right() + 1);
                if (rr > l)
                    setRun(row.bits, int(std::max(l, rasterLeft) - rasterLeft),
                           int(std::min(rr, rasterEnd) - 1 - rasterLeft));
            }
        };
        // A whole zoom scales by an integer multiplication, exactly as the product does.
        if (m_whole > 0)
            lay([whole = m_whole](int v) { return (long long)v * whole; });
        else
            lay([this](int v) { return (long long)scaled(v); });
        row.empty = std::all_of(row.bits.begin(), row.bits.end(), [](Word w) { return w == 0; });
        bands.reached(r);
        return row;
    };

    int up = PictureCoordinate(top - 1, m_scale), here = PictureCoordinate(top, m_scale);
    int lastUp = 0, lastHere = 0, lastDown = 0;
    std::vector<std::uint32_t> lastLines(columns, 0);
    bool haveLast = false;
    for (int y = top; y <= bottom; ++y) {
        const int down = PictureCoordinate(y + 1, m_scale);
        const std::size_t at = std::size_t(y - top);
        if (!(haveLast && up == lastUp && here == lastHere && down == lastDown)) {
            // Four rows are kept and only the least recently used one is made again: the
            // three asked for last stay in place. They are asked for from the top, so the
            // bands are found moving down.
            const TRow &above = rowOf(up);
            const TRow &middle = rowOf(here);
            if (middle.empty) {
                std::fill(lastLines.begin(), lastLines.end(), 0);
            } else {
                const TRow &below = rowOf(down);
                for (std::size_t c = 0; c < columns; ++c) {
                    const std::size_t from = 1 + c * columnWords;
                    const bool last = c + 1 == columns;
                    lastLines[c] = result[c].appendLine(above.bits, middle.bits, below.bits, from,
                                                        last ? words - c * columnWords : columnWords,
                                                        last ? tailMask : kAll);
                }
            }
            lastUp = up;
            lastHere = here;
            lastDown = down;
            haveLast = true;
        }
        for (std::size_t c = 0; c < columns; ++c)
            result[c].m_rowLine[at] = lastLines[c];
        up = here;
        here = down;
    }
    for (TAreaOutline &outline : result)
        outline.fit();
    return result;
}
