#include "AreaMask.h"

#include "AreaEdgeRules.h"
#include "Exception.h"
#include "ParallelBands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace tw::edge;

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
        return neighbourhood([this](int px, int py) { return in(px, py); }, x, y);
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
        applyRule(
            e.code, e.x, e.y, m_w, m_h, [this](int x, int y) { return in(x, y); },
            [this](int x, int y, std::uint8_t weight, int) { alpha(x, y) = weight; });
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
