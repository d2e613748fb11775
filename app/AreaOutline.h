#pragma once

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The edge pixels of a region (those with a horizontal or vertical neighbour outside
// it) as rows of 64-pixel words, keeping only the words that hold some. Consecutive rows
// that are alike share one line, so a region zoomed in costs little more than at 100 %:
// a band of the region gives at most its top, middle and bottom lines.
//
// Built once from the region and then read row by row, it lets a paint touch only the
// edge pixels inside the exposed rectangle, however many rectangles the region has.
class TAreaOutline
{
public:
    // The words of one row: word index[i] (counted in 64-pixel steps from bounds().left())
    // has bit k set for each edge pixel at bounds().left() + 64 * index[i] + k.
    struct TWords
    {
        const std::uint32_t *index = nullptr;
        const std::uint64_t *bits = nullptr;
        std::size_t count = 0;
    };

    TAreaOutline() = default;
    // The outline of `region` moved by `shift`.
    TAreaOutline(const QRegion &region, QPoint shift);

    bool isEmpty() const noexcept { return m_bounds.isEmpty(); }
    // Bounding box of the edge pixels, the region's own; null when empty.
    const QRect &bounds() const noexcept { return m_bounds; }

    // Row `y` of the bounds; none outside them.
    TWords row(int y) const noexcept
    {
        if (y < m_bounds.top() || y > m_bounds.bottom())
            return {};
        const std::uint32_t line = m_rowLine[std::size_t(y - m_bounds.top())];
        const std::uint32_t start = m_lineStart[line];
        return {m_index.data() + start, m_bits.data() + start, std::size_t(m_lineStart[line + 1] - start)};
    }

    // Calls fn(y, left, right) for each horizontal run of edge pixels inside `within`,
    // clipped to it, row by row from the top.
    template <typename Fn>
    void forEachRun(const QRect &within, Fn fn) const;

    // The edge pixels inside `within`.
    QRegion regionWithin(const QRect &within) const;

    // What the outline holds, in bytes.
    std::size_t memoryBytes() const noexcept;

private:
    friend class TZoomedRegion;

    // Keeps only what the outline holds, in storage of its size.
    void fit();
    // The edge pixels of row `middle` between rows `up` and `down`, in its words
    // `from`..`from + count - 1` (the word `from` being the bounds' first; the words
    // beside them give the neighbours across the ends, and the last word keeps only the
    // bits of `lastMask`), appended as a line unless it repeats the last one; its number.
    std::uint32_t appendLine(const std::vector<std::uint64_t> &up, const std::vector<std::uint64_t> &middle,
                             const std::vector<std::uint64_t> &down, std::size_t from, std::size_t count,
                             std::uint64_t lastMask);

    QRect m_bounds;
    std::vector<std::uint32_t> m_rowLine;   // per row of the bounds, the line it shows
    std::vector<std::uint32_t> m_lineStart; // per line, its first word; one more at the end
    std::vector<std::uint32_t> m_index;
    std::vector<std::uint64_t> m_bits;
};

// The pixels of an area's region (picture pixels) as rows of bits, in blocks of kRows
// rows and kColumns columns from the top-left of the region's bounds, made for the parts
// asked for. A zoom's outline reads a row here, a few words, instead of the row's
// rectangles, which for a grainy area are many times that and far apart in memory: the
// blocks made while one zoom is shown serve every zoom shown after it.
class TAreaPixels
{
public:
    static constexpr int kRows = 64;
    static constexpr int kColumns = 512;
    static constexpr int kWords = kColumns / 64;

    TAreaPixels() = default;
    explicit TAreaPixels(const QRegion &region);

    // The region's bounds; the blocks count from their top-left.
    const QRect &bounds() const noexcept { return m_bounds; }
    // Makes the blocks missing for the picture pixels `part`, marking each block of it
    // with `stamp`; what the blocks made hold, in bytes.
    std::size_t make(const QRect &part, std::uint64_t stamp);
    // Row `y` (picture) of block column `column`, kWords words, bit k of word w for the
    // pixel at bounds().left() + kColumns * column + 64 * w + k; null when the block is
    // not made or lies outside the bounds.
    const std::uint64_t *row(int y, int column) const noexcept
    {
        if (y < m_bounds.top() || y > m_bounds.bottom() || column < 0)
            return nullptr;
        const int r = y - m_bounds.top();
        const auto found = m_blocks.find(key(r / kRows, column));
        return found == m_blocks.end() ? nullptr : found->second->bits.data() + std::size_t(r % kRows) * kWords;
    }
    bool isEmpty() const noexcept { return m_blocks.empty(); }
    // What the blocks hold, in bytes.
    std::size_t memoryBytes() const noexcept { return m_blocks.size() * kBlockBytes; }

    using Key = std::uint64_t;
    // Calls fn(key, stamp) for each block made, with the stamp it was last marked with.
    template <typename Fn>
    void forEachBlock(Fn fn) const
    {
        for (const auto &[k, block] : m_blocks)
            fn(k, block->used);
    }
    // Drops a block; what it held, in bytes.
    std::size_t drop(Key block) noexcept { return m_blocks.erase(block) * kBlockBytes; }

private:
    struct TBlock
    {
        std::array<std::uint64_t, std::size_t(kRows) * kWords> bits;
        std::uint64_t used = 0;
    };
    // With the map's node and bucket.
    static constexpr std::size_t kBlockBytes = sizeof(TBlock) + 4 * sizeof(void *);
    static std::uint64_t key(int row, int column) noexcept
    {
        return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(column);
    }

    QRegion m_region;
    QRect m_bounds;
    std::unordered_map<std::uint64_t, std::unique_ptr<TBlock>> m_blocks;
};

// An area's region as the viewer shows it at a zoom, in workspace pixels: each of its
// rectangles with its edges scaled and truncated, as the area's display region is made,
// without making that region (at 400 % it spans sixteen times the picture). Workspace
// pixel (X, Y) lies in it exactly when the picture pixel (PictureCoordinate(X),
// PictureCoordinate(Y)) lies in the area, so a row of it is a row of the area, widened
// or thinned; its outline is built for the rows asked for, and a view costs what it
// shows.
class TZoomedRegion
{
public:
    TZoomedRegion() = default;
    // `picture`: the area's region in picture pixels; `zoom` in per cent. A zoom that is
    // not positive, or that takes the region beyond the coordinates' range, throws.
    TZoomedRegion(const QRegion &picture, double zoom);

    double zoom() const noexcept { return m_zoom; }
    // The bounding box of the zoomed region (inclusive); null when it is empty.
    const QRect &bounds() const noexcept { return m_bounds; }
    bool contains(QPoint workspace) const;
    // The outline of rows `top`..`bottom`: what TAreaOutline of the whole zoomed region
    // holds in those rows. Its bounds are those rows of bounds(); words count from
    // bounds().left().
    TAreaOutline outline(int top, int bottom) const;
    // The outline of the part `within` (workspace pixels): what TAreaOutline of the
    // whole zoomed region holds there. Its bounds are `within` & bounds(); words count
    // from their left. It costs what the part holds, not the rows' whole width.
    TAreaOutline outline(const QRect &within) const;
    // The outlines of the columns of `within` & bounds() (workspace pixels),
    // `columnWidth` wide (a multiple of 64) from its left, the last one ending with it:
    // each what outline(column) gives, made together, so that a row of the region is
    // looked up once for all of them. None when `within` misses bounds().
    // From 100 % up, the rows whose pixels `pixels` (made of the same region) holds are
    // read there instead of from the rectangles; the outlines are the same.
    std::vector<TAreaOutline> outlines(const QRect &within, int columnWidth,
                                       const TAreaPixels *pixels = nullptr) const;
    // The picture pixels the outline of `within` (workspace pixels) looks at: those it
    // shows and their neighbours; null when it misses bounds().
    QRect pictureSeen(const QRect &within) const;

    // Whether rows read from an area's pixels are widened with the processor's bit
    // deposit (when it has one) or run by run; UseDeposit(false), for tests, takes the
    // second way where the first is to be had.
    static bool DepositAvailable();
    static void UseDeposit(bool use);

    // The picture coordinate that workspace coordinate `workspace` shows at `scale`
    // (zoom / 100): the largest v with trunc(v * scale) <= workspace; -1 left of 0.
    static int PictureCoordinate(int workspace, double scale);
    // Whether the picture pixel `p` lies in `region` (a search, not a walk of its
    // rectangles).
    static bool RegionContains(const QRegion &region, QPoint p);

private:
    // Truncated toward zero, as the conversion does (the constructor keeps it in range).
    int scaled(int v) const noexcept { return int(double(v) * m_scale); }

    QRegion m_region;
    double m_zoom = -1.0;
    double m_scale = 0;
    int m_whole = 0; // the scale when it is a whole number
    QRect m_bounds;
};

template <typename Fn>
void TAreaOutline::forEachRun(const QRect &within, Fn fn) const
{
    const QRect part = within & m_bounds;
    if (part.isEmpty())
        return;
    const int origin = m_bounds.left();
    const int first = part.left() - origin, last = part.right() - origin; // pixels from the origin
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const TWords words = row(y);
        int runStart = -1, runEnd = -2;
        for (std::size_t i = 0; i < words.count; ++i) {
            const int base = int(words.index[i]) * 64;
            if (base + 63 < first)
                continue;
            if (base > last)
                break;
            std::uint64_t bits = words.bits[i];
            while (bits != 0) {
                const int k = __builtin_ctzll(bits);
                // The run of ones from bit k.
                const std::uint64_t from = bits >> k;
                const int length = from == ~std::uint64_t(0) ? 64 - k : __builtin_ctzll(~from);
                const int start = std::max(base + k, first), end = std::min(base + k + length - 1, last);
                bits = k + length >= 64 ? 0 : bits & (~std::uint64_t(0) << (k + length));
                if (start > end)
                    continue;
                if (start == runEnd + 1) {
                    runEnd = end;
                } else {
                    if (runStart >= 0)
                        fn(y, origin + runStart, origin + runEnd);
                    runStart = start;
                    runEnd = end;
                }
            }
        }
        if (runStart >= 0)
            fn(y, origin + runStart, origin + runEnd);
    }
}
