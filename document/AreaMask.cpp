#include "AreaMask.h"

#include "Exception.h"
#include "ParallelBands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// A ramp softens a one-pixel step of the edge along a row (H) or a column (V) through
// an outside corner pixel P. The outside run goes `out` (+1/-1) from P along the line
// while the pixel is outside and its neighbour `outAcross` lines over is inside; the
// inside run goes the other way while the pixel is inside and its neighbour
// `inAcross` lines over is outside.
struct Ramp
{
    bool horizontal;
    int out;
    int outAcross;
    int inAcross;
};

constexpr Ramp H1{true, +1, +1, -1}, H2{true, -1, +1, -1}, H3{true, +1, -1, +1}, H4{true, -1, -1, +1};
constexpr Ramp V1{false, -1, -1, +1}, V2{false, -1, +1, -1}, V3{false, +1, -1, +1}, V4{false, +1, +1, -1};

// What a 3 x 3 neighbourhood asks for, by its bits (bit k = Nk, N4 the pixel itself,
// numbered left to right, top to bottom).
struct Action
{
    enum Kind : std::uint8_t { None, Diagonal, Corner } kind = None;
    std::uint8_t rampCount = 0;
    std::array<Ramp, 2> ramps{};
};

constexpr std::uint8_t kDiagonalAlpha = 191; // trunc(255 x 0.75)
constexpr std::uint8_t kLoneCornerAlpha = 63;

// `pattern` is nine characters '0', '1' or '-' (not tested).
constexpr bool matches(unsigned code, const char *pattern)
{
    for (int k = 0; k < 9; ++k) {
        const bool bit = (code >> k) & 1u;
        if ((pattern[k] == '1' && !bit) || (pattern[k] == '0' && bit))
            return false;
    }
    return true;
}

constexpr std::array<Action, 512> makeActions()
{
    struct Corner
    {
        const char *pattern;
        int firstBit;
        Ramp first;
        int secondBit;
        Ramp second;
    };
    constexpr Corner corners[] = {
        {"-0010011-", 0, V1, 8, H1},
        {"00-001-11", 2, V2, 6, H2},
        {"11-100-00", 2, H3, 6, V3},
        {"-1100100-", 0, H4, 8, V4},
    };
    constexpr const char *diagonals[] = {"100110111", "111011001", "111110100", "001011111"};

    std::array<Action, 512> actions{};
    for (unsigned code = 0; code < 512; ++code) {
        Action a;
        for (const Corner &c : corners) {
            if (a.kind != Action::None || !matches(code, c.pattern))
                continue;
            a.kind = Action::Corner;
            if ((code >> c.firstBit) & 1u)
                a.ramps[a.rampCount++] = c.first;
            if ((code >> c.secondBit) & 1u)
                a.ramps[a.rampCount++] = c.second;
        }
        for (const char *d : diagonals) {
            if (a.kind == Action::None && matches(code, d))
                a.kind = Action::Diagonal;
        }
        actions[code] = a;
    }
    return actions;
}

const std::array<Action, 512> kActions = makeActions();

struct Event
{
    int x;
    int y;
    std::uint16_t code;
};

class MaskBuilder
{
public:
    // Coordinates are the masks' own: (0, 0) is the box's top-left pixel.
    explicit MaskBuilder(TAreaMasks &masks)
        : m_w(masks.box.width())
        , m_h(masks.box.height())
        , m_inside(masks.inside.data())
        , m_alpha(masks.alpha.data())
    {
    }

    std::uint8_t in(int x, int y) const { return m_inside[std::size_t(y) * std::size_t(m_w) + std::size_t(x)]; }
    std::uint8_t &alpha(int x, int y) { return m_alpha[std::size_t(y) * std::size_t(m_w) + std::size_t(x)]; }

    unsigned codeAt(int x, int y) const
    {
        unsigned code = 0;
        int k = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                code |= unsigned(in(x + dx, y + dy)) << k++;
        return code;
    }

    // Every pixel of [x0, x1) x [y0, y1) whose neighbourhood matches a pattern, row by
    // row. Eight pixels at a time are skipped when their nine shifted neighbour words
    // agree byte for byte, which is most of the picture.
    std::vector<Event> findEvents(int x0, int x1, int y0, int y1) const
    {
        std::vector<Event> events;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t *rows[3] = {m_inside + std::size_t(y - 1) * std::size_t(m_w),
                                           m_inside + std::size_t(y) * std::size_t(m_w),
                                           m_inside + std::size_t(y + 1) * std::size_t(m_w)};
            int x = x0;
            // The words reach one byte either side; x + 8 <= x1 < width keeps them in the row.
            for (; x + 8 <= x1; x += 8) {
                std::uint64_t all = 0, any = 0;
                bool first = true;
                for (const std::uint8_t *row : rows) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        std::uint64_t word;
                        std::memcpy(&word, row + x + dx, sizeof word);
                        if (first) {
                            all = any = word;
                            first = false;
                        } else {
                            all &= word;
                            any |= word;
                        }
                    }
                }
                if (all == any)
                    continue;
                for (int xi = x; xi < x + 8; ++xi)
                    addEvent(events, xi, y);
            }
            for (; x < x1; ++x)
                addEvent(events, x, y);
        }
        return events;
    }

    void addEvent(std::vector<Event> &events, int x, int y) const
    {
        const unsigned code = codeAt(x, y);
        if (kActions[code].kind != Action::None)
            events.push_back({x, y, std::uint16_t(code)});
    }

    void apply(const Event &e)
    {
        const Action &a = kActions[e.code];
        if (a.kind == Action::Diagonal) {
            alpha(e.x, e.y) = kDiagonalAlpha;
            return;
        }
        if (a.rampCount == 0) {
            alpha(e.x, e.y) = kLoneCornerAlpha;
            return;
        }
        for (int r = 0; r < a.rampCount; ++r)
            ramp(a.ramps[r], e.x, e.y);
    }

    // The inside-mask byte at `along` on line `line` of the ramp's direction.
    std::uint8_t lineIn(const Ramp &r, int along, int line) const
    {
        return r.horizontal ? in(along, line) : in(line, along);
    }

    void ramp(const Ramp &r, int x, int y)
    {
        const int p = r.horizontal ? x : y;     // P along the line
        const int line = r.horizontal ? y : x;  // the line itself
        const int limit = r.horizontal ? m_w : m_h;

        int o = 1;
        for (int t = p + r.out; t >= 0 && t < limit; t += r.out, ++o) {
            if (lineIn(r, t, line) != 0 || lineIn(r, t, line + r.outAcross) == 0)
                break;
        }
        int i = 0;
        for (int t = p - r.out; t >= 0 && t < limit; t -= r.out, ++i) {
            if (lineIn(r, t, line) == 0 || lineIn(r, t, line + r.inAcross) != 0)
                break;
        }
        const int inCovered = (i + 1) / 2;
        const int outCovered = (o + 1) / 2;
        const int length = inCovered + outCovered;
        // The covered stretch runs from inCovered pixels on the inside of P to
        // outCovered - 1 pixels on its outside.
        const int lowest = r.out > 0 ? p - inCovered : p - (outCovered - 1);
        // The inside lies toward lower coordinates when the outside run goes up: then
        // the weight falls along the line, else it rises. trunc(255 x j / (L + 2)) and
        // trunc(255 x (1 - j / (L + 2))) in exact integers.
        const bool falling = r.out > 0;
        const int denominator = length + 2;
        for (int j = 1; j <= length; ++j) {
            const int along = lowest + j - 1;
            const int numerator = falling ? denominator - j : j;
            const auto weight = std::uint8_t(255 * numerator / denominator);
            if (r.horizontal)
                alpha(along, line) = weight;
            else
                alpha(line, along) = weight;
        }
    }

private:
    int m_w;
    int m_h;
    const std::uint8_t *m_inside;
    std::uint8_t *m_alpha;
};

} // namespace

void BuildAreaMask(TAreaMasks &masks, const QRegion &region, int width, int height)
{
    if (width < 0 || height < 0)
        throw Exception(QStringLiteral("Invalid picture size %1 x %2.").arg(width).arg(height));
    masks.width = width;
    masks.height = height;
    const QRect picture(0, 0, width, height);
    const QRect box = region.boundingRect().adjusted(-3, -3, 3, 3).intersected(picture);
    masks.box = box.isEmpty() ? QRect() : box;
    const int bw = masks.box.width(), bh = masks.box.height();
    const std::size_t n = masks.box.isEmpty() ? 0 : std::size_t(bw) * std::size_t(bh);
    masks.alpha.resize(n);
    masks.inside.resize(n);
    if (n == 0)
        return;

    // Rows are independent until the edge pass: inside, alpha and the neighbourhoods
    // that ask for an edge rule are made band by band.
    std::uint8_t *const inside = masks.inside.data();
    std::uint8_t *const alpha = masks.alpha.data();
    MaskBuilder builder(masks);
    // Neighbourhoods of the box's inner pixels [1, bw - 1) x [1, bh - 1).
    const int x0 = 1, x1 = bw - 1, y0 = 1, y1 = bh - 1;
    const bool inner = x0 < x1 && y0 < y1;
    std::vector<std::vector<Event>> found;
    constexpr int kGrain = 64;
    tw::forEachBand(0, bh, kGrain, [&](int first, int last) {
        std::memset(inside + std::size_t(first) * std::size_t(bw), 0, std::size_t(last - first) * std::size_t(bw));
        forEachRegionSpan(region, box.top() + first, box.top() + last, box.left(), box.right() + 1,
                          [&](int y, int l, int r) {
                              std::memset(inside + std::size_t(y - box.top()) * std::size_t(bw) + std::size_t(l - box.left()),
                                          1, std::size_t(r - l));
                          });
        for (std::size_t k = std::size_t(first) * std::size_t(bw), end = std::size_t(last) * std::size_t(bw); k < end; ++k)
            alpha[k] = std::uint8_t(0u - inside[k]);
    });
    if (!inner)
        return;
    // The neighbourhoods read the rows above and below: all of inside is done first.
    const int bands = std::max(1, (y1 - y0) / kGrain);
    found.resize(std::size_t(bands));
    tw::forEachBand(0, bands, 1, [&](int firstBand, int lastBand) {
        for (int b = firstBand; b < lastBand; ++b) {
            const int top = y0 + int((long long)(y1 - y0) * b / bands);
            const int bottom = y0 + int((long long)(y1 - y0) * (b + 1) / bands);
            found[std::size_t(b)] = builder.findEvents(x0, x1, top, bottom);
        }
    });
    std::vector<Event> events;
    {
        std::size_t total = 0;
        for (const auto &f : found)
            total += f.size();
        events.reserve(total);
        for (const auto &f : found)
            events.insert(events.end(), f.begin(), f.end());
    }

    // The edge pass visits the neighbourhoods column by column (x outer, y inner) and
    // later writes win, so the events found row by row are put into that order by a
    // stable counting sort on x.
    std::vector<std::size_t> start(std::size_t(x1 - x0) + 1, 0);
    for (const Event &e : events)
        ++start[std::size_t(e.x - x0) + 1];
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<std::uint32_t> order(events.size());
    for (std::size_t k = 0; k < events.size(); ++k)
        order[start[std::size_t(events[k].x - x0)]++] = std::uint32_t(k);
    for (const std::uint32_t k : order)
        builder.apply(events[k]);
}
