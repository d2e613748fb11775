/*
 * Tests conversions between the document's exclusive rectangles and Qt's QRect and QRegion. It
 * covers edge conversion with clamping, normalising reversed edges, recognising banded rectangle
 * lists, building regions from banded, shuffled, overlapping or stored lists, and rasterising a
 * region into byte masks. Random lists come from fixed seeds and are compared with a plain
 * one-by-one QRegion union. Most of these comparisons use xored(...).isEmpty(), which compares
 * pixels rather than rectangle lists.
 */
#include "Regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

using tw::ExclusiveRect;

namespace {

// This is the reference result. It unites each rectangle in turn with QRegion's own operator,
// which is slow, but its pixels are known to be right.
QRegion naiveUnion(const std::vector<QRect> &rects)
{
    QRegion r;
    for (const QRect &q : rects)
        r += q;
    return r;
}

// A seeded generator gives every run the same list. Corners fall in [-extent/4, extent] and sides
// in [0, maxSide], so a side of 0 gives an empty QRect, and some rectangles lie partly at negative
// coordinates.
std::vector<QRect> randomRects(unsigned seed, int count, int extent, int maxSide)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> pos(-extent / 4, extent);
    std::uniform_int_distribution<int> side(0, maxSide);
    std::vector<QRect> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(pos(gen), pos(gen), side(gen), side(gen));
    return out;
}

} // namespace

TEST(Regions, ExclusiveRectsConvertToTheSamePixels)
{
    struct Row { ExclusiveRect in; QRect out; };
    // Exclusive right and bottom edges become QRect width and height: {-3, -4, -1, 2} gives width
    // -1 - (-3) = 2 and height 2 - (-4) = 6. Edges beyond kRegionCoordinateLimit are clamped, and
    // an exclusive edge at the limit becomes the inclusive limit - 1.
    const Row rows[] = {
        {{0, 0, 10, 5}, QRect(0, 0, 10, 5)},
        {{-3, -4, -1, 2}, QRect(-3, -4, 2, 6)},
        {{5, 5, 6, 6}, QRect(5, 5, 1, 1)},
        {{5, 5, 5, 9}, QRect()},  // no width
        {{5, 9, 8, 9}, QRect()},  // no height
        {{8, 5, 5, 9}, QRect()},  // reversed: empty until normalised
        {{INT_MIN, 0, INT_MAX, 1},
         QRect(QPoint(-tw::kRegionCoordinateLimit, 0), QPoint(tw::kRegionCoordinateLimit - 1, 0))},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(tw::toQRect(row.in), row.out) << row.in.left << "," << row.in.top;
        // The reverse conversion is checked only where it can give the input back. Empty results
        // have lost their edges, and the clamped row has lost its INT_MIN left.
        if (!row.out.isEmpty() && row.in.left > -tw::kRegionCoordinateLimit) {
            EXPECT_EQ(tw::toExclusiveRect(row.out), row.in);
        }
    }
    EXPECT_EQ(tw::toExclusiveRect(QRect()), (ExclusiveRect{0, 0, 0, 0}));
    // The inclusive right INT_MAX would become INT_MAX + 1 as an exclusive edge, so the result
    // stays at INT_MAX instead.
    EXPECT_EQ(tw::toExclusiveRect(QRect(QPoint(5, 0), QPoint(INT_MAX, 0))), (ExclusiveRect{5, 0, INT_MAX, 1}));
}

TEST(Regions, NormalizedSwapsReversedEdges)
{
    EXPECT_EQ(tw::normalized({8, 9, 5, 2}), (ExclusiveRect{5, 2, 8, 9}));
    EXPECT_EQ(tw::normalized({1, 2, 3, 4}), (ExclusiveRect{1, 2, 3, 4}));
    EXPECT_EQ(tw::normalized({INT_MAX, INT_MAX, INT_MIN, INT_MIN}),
              (ExclusiveRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
}

TEST(Regions, BandedListsAreRecognised)
{
    struct Row { const char *what; std::vector<QRect> rects; bool banded; };
    // The rows define a banded list. It has no empty rectangles. Within a band, every rectangle
    // has one top and one height, and the spans are ordered by x with a gap between them. Bands go
    // downward without overlap, and two bands may touch only when their spans differ, since equal
    // spans would form one band.
    const Row rows[] = {
        {"empty list", {}, true},
        {"one rectangle", {QRect(0, 0, 4, 4)}, true},
        {"two bands", {QRect(0, 0, 2, 2), QRect(4, 0, 2, 2), QRect(1, 2, 2, 3)}, true},
        {"gap between bands", {QRect(0, 0, 2, 2), QRect(0, 5, 2, 2)}, true},
        {"empty rectangle", {QRect(0, 0, 2, 2), QRect()}, false},
        {"x out of order", {QRect(4, 0, 2, 2), QRect(0, 0, 2, 2)}, false},
        {"abutting in a band", {QRect(0, 0, 2, 2), QRect(2, 0, 2, 2)}, false},
        {"heights differ in a band", {QRect(0, 0, 2, 2), QRect(4, 0, 2, 3)}, false},
        {"bands overlap", {QRect(0, 0, 2, 2), QRect(0, 1, 2, 2)}, false},
        {"bands out of order", {QRect(0, 5, 2, 2), QRect(0, 0, 2, 2)}, false},
        {"touching band with same spans", {QRect(0, 0, 2, 2), QRect(0, 2, 2, 2)}, false},
        {"touching band with other spans", {QRect(0, 0, 2, 2), QRect(0, 2, 3, 2)}, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(tw::isBanded(row.rects), row.banded) << row.what;
}

TEST(Regions, RectanglesOfAQtRegionAreBandedAndComeBackEqual)
{
    const QRegion region = naiveUnion(randomRects(7, 400, 500, 60));
    ASSERT_GT(region.rectCount(), 100);
    // The rectangles Qt stores for a union form a banded list. Rebuilding from them gives a
    // QRegion equal to the original, rectangle for rectangle.
    const std::vector<QRect> rects(region.begin(), region.end());
    EXPECT_TRUE(tw::isBanded(rects));
    EXPECT_EQ(tw::regionFromRects(std::span<const QRect>(rects)), region);

    std::vector<QRect> shuffled = rects;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    // Order does not matter: a shuffled list gives the same region.
    EXPECT_EQ(tw::regionFromRects(std::span<const QRect>(shuffled)), region);

    // An area with its moved copy: two banded lists overlapping.
    std::vector<QRect> withCopy = rects;
    for (const QRect &r : rects)
        withCopy.push_back(r.translated(7, 3));
    const QRegion both = tw::regionFromRects(std::span<const QRect>(withCopy));
    // Same pixels; Qt's own unions do not always coalesce bands alike, so the lists may differ.
    EXPECT_TRUE(both.xored(region.united(region.translated(7, 3))).isEmpty());

    const std::vector<ExclusiveRect> stored = tw::rectsFromRegion(region);
    // rectsFromRegion keeps one stored rectangle for each Qt rectangle, in Qt's order, so the
    // first ones match.
    ASSERT_EQ(stored.size(), rects.size());
    EXPECT_EQ(stored.front(), tw::toExclusiveRect(rects.front()));
    EXPECT_EQ(tw::regionFromRects(std::span<const ExclusiveRect>(stored)), region);
}

TEST(Regions, UnbandedListsGiveTheSamePixelsAsASequentialUnion)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::vector<QRect> rects = randomRects(seed, 1 + int(seed) * 37, 300, 40);
        EXPECT_TRUE(tw::regionFromRects(std::span<const QRect>(rects)).xored(naiveUnion(rects)).isEmpty())
            << "seed " << seed;
    }
}

TEST(Regions, OverlappingFileRectanglesUniteAndReversedOnesAreNormalised)
{
    // A moved copy leaves overlapping rectangles; a hostile file may reverse edges.
    const std::vector<ExclusiveRect> stored = {{0, 0, 10, 10}, {5, 5, 15, 15}, {30, 30, 20, 20}};
    // The third stored rectangle has left 30 and right 20. Once normalised, it runs from 20 to 30,
    // a 10 by 10 square at 20, 20.
    const QRegion expected = QRegion(0, 0, 10, 10) + QRegion(5, 5, 10, 10) + QRegion(20, 20, 10, 10);
    EXPECT_EQ(tw::regionFromRects(std::span<const ExclusiveRect>(stored)), expected);
    // An empty list gives an empty region.
    EXPECT_TRUE(tw::regionFromRects(std::span<const ExclusiveRect>()).isEmpty());
}

TEST(Regions, RasterisedMaskMatchesThePixelsOfTheRegion)
{
    const QRegion region = naiveUnion(randomRects(3, 60, 40, 15));
    const QRect frame(-5, 3, 37, 29); // cuts through the region on every side
    // The stride is three bytes wider than the frame, so each row ends in padding that must keep
    // its fill of 7.
    const std::ptrdiff_t stride = frame.width() + 3;
    std::vector<std::uint8_t> mask(std::size_t(stride) * frame.height(), 7);
    // Mask byte x, y stands for pixel frame.left() + x, frame.top() + y. Pixels inside the region
    // get 200, and every other byte keeps its 7.
    tw::rasterizeRegion(region, frame, mask.data(), stride, 200);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < stride; ++x) {
            const std::uint8_t got = mask[std::size_t(y * stride + x)];
            const bool inside = x < frame.width() && region.contains(QPoint(frame.left() + x, frame.top() + y));
            ASSERT_EQ(got, inside ? 200 : 7) << x << "," << y;
        }
}

TEST(Regions, RegionMaskIsRowMajorAndClipped)
{
    const QRegion region = QRegion(2, 1, 3, 2) + QRegion(-4, -4, 5, 5);
    // The mask is 6 wide by 4 tall from the origin. QRegion(-4, -4, 5, 5) reaches only pixel 0, 0
    // inside it, and QRegion(2, 1, 3, 2) covers x 2 to 4 on rows 1 and 2, which gives the 1s
    // below.
    const std::vector<std::uint8_t> mask = tw::regionMask(region, 6, 4);
    const std::vector<std::uint8_t> expected = {
        1, 0, 0, 0, 0, 0,
        0, 0, 1, 1, 1, 0,
        0, 0, 1, 1, 1, 0,
        0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(mask, expected);
    // A zero width gives an empty mask.
    EXPECT_TRUE(tw::regionMask(region, 0, 4).empty());
}

// Rectangles that come in rows of one top and bottom, each row below the last, with
// spans overlapping, touching, empty or out of order within a row (a banded region's
// rectangles scaled by a zoom, or clipped): the region holds the pixels of their union,
// in canonical banded form; rows that overlap one another still unite correctly.
TEST(Regions, RowsOfOverlappingRectanglesUniteInBandedForm)
{
    std::mt19937 gen(20261215);
    QRegion source;
    {
        std::vector<QRect> rows;
        // Row tops step by 1 to 3 and heights run from 1 to 3, so a row may overlap the one above.
        // Spans start every 2 to 10 pixels and are 1 to 6 wide, so spans in a row may touch or
        // overlap.
        for (int y = 0; y < 300; y += 1 + int(gen() % 3)) {
            const int h = 1 + int(gen() % 3);
            for (int x = int(gen() % 7); x < 400; x += 2 + int(gen() % 9))
                rows.emplace_back(x, y, 1 + int(gen() % 6), h);
        }
        source = tw::regionFromRects(std::span<const QRect>(rows));
    }
    ASSERT_GT(source.rectCount(), 1000);
    for (const double scale : {0.125, 0.267, 0.5, 0.75, 1.0, 1.5, 3.0}) {
        SCOPED_TRACE(scale);
        std::vector<QRect> scaled;
        for (const QRect &r : source) {
            // Left and top are scaled and truncated. Right and bottom are scaled as exclusive
            // edges and then turned back into inclusive ones. At scale 0.125, a rectangle from x 8
            // to 9 gives l = 1 and rr = int(10 * 0.125) = 1, which is an empty QRect.
            const int l = int(r.left() * scale), t = int(r.top() * scale);
            const int rr = int((r.right() + 1) * scale), b = int((r.bottom() + 1) * scale);
            scaled.emplace_back(QPoint(l, t), QPoint(rr - 1, b - 1)); // empty ones included
        }
        // Out of order within their rows.
        std::vector<QRect> shuffled = scaled;
        // Neighbours are swapped only when they share top and bottom, so rows stay in order while
        // the spans inside a row do not.
        for (std::size_t i = 0; i + 1 < shuffled.size(); i += 2) {
            if (shuffled[i].top() == shuffled[i + 1].top() && shuffled[i].bottom() == shuffled[i + 1].bottom())
                std::swap(shuffled[i], shuffled[i + 1]);
        }
        const QRegion expected = naiveUnion(scaled);
        for (const auto *list : {&scaled, &shuffled}) {
            const QRegion region = tw::regionFromRects(std::span<const QRect>(*list));
            EXPECT_TRUE(region.xored(expected).isEmpty());
            // Whatever the input order, the region's own rectangles come out banded.
            EXPECT_TRUE(tw::isBanded(std::vector<QRect>(region.begin(), region.end())));
        }
    }
    // Rows that overlap the row above: a plain union.
    const std::vector<QRect> overlapping{{0, 0, 10, 3}, {5, 2, 10, 3}, {20, 2, 4, 1}};
    // The second rectangle starts at y 2, inside the first one's rows 0 to 2, so these rows
    // overlap vertically.
    EXPECT_TRUE(tw::regionFromRects(std::span<const QRect>(overlapping)).xored(naiveUnion(overlapping)).isEmpty());
}
