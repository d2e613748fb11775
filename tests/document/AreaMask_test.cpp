/*
 * Holds BuildAreaMask against ReferenceMask, a slow pixel-by-pixel restatement of the same edge
 * rules, on 400 seeded random regions, and also checks hand-traced cases: the 3 x 3 neighbourhood
 * table, ramps along row and column steps, regions reaching past the picture's borders, and masks
 * that are reused. ReferenceMask first marks each pixel the region contains, then scans every 3 x
 * 3 neighbourhood and either sets a fixed alpha for the centre or runs a ramp along the edge
 * through it.
 */
#include "AreaMask.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegion>

#include <string>
#include <vector>

namespace {

// A literal transcription of the edge rules, column by column with a per-pixel region
// test, to hold the fast builder against.
struct ReferenceMask
{
    int w, h;
    // Stored column by column: the index of (x, y) is x * h + y.
    std::vector<int> alpha, inside; // [x][y]

    int &a(int x, int y) { return alpha[std::size_t(x * h + y)]; }
    int in(int x, int y) const { return inside[std::size_t(x * h + y)]; }

    // horizontal says whether the ramp runs along a row; outStep is the direction the outside run
    // takes from P, outAcross the neighbouring line that must be inside beside it, inAcross the
    // one that must be outside beside the inside run, and falling makes alpha fall as j grows.
    struct RampRule
    {
        bool horizontal;
        int outStep, outAcross, inAcross;
        bool falling;
    };

    // For the step in RisingRampAlongARowStep, P = (19, 10) takes H4: o = 20 (P and x 18..0) and i
    // = 20 (x 20..39), so ci = co = 10, L = 20, covered is x = 10..29, and x = 10 gets 255 * 1 /
    // 22 = 11.
    void ramp(const RampRule &r, int x, int y)
    {
        auto at = [&](int along, int across) { return r.horizontal ? in(along, across) : in(across, along); };
        const int p = r.horizontal ? x : y, line = r.horizontal ? y : x, limit = r.horizontal ? w : h;
        int o = 1;
        for (int t = p + r.outStep; t >= 0 && t < limit && at(t, line) == 0 && at(t, line + r.outAcross) == 1;
             t += r.outStep)
            ++o;
        int i = 0;
        for (int t = p - r.outStep; t >= 0 && t < limit && at(t, line) == 1 && at(t, line + r.inAcross) == 0;
             t -= r.outStep)
            ++i;
        // Each run is halved, rounding up, so a run of 3 contributes 2 pixels and a run of 1
        // contributes 1.
        const int ci = (i + 1) / 2, co = (o + 1) / 2, L = ci + co;
        std::vector<int> covered;
        for (int k = ci; k >= 1; --k)
            covered.push_back(p - r.outStep * k);
        for (int k = 0; k <= co - 1; ++k)
            covered.push_back(p + r.outStep * k);
        // Sorting makes j increase left to right or top to bottom whichever way outStep points, so
        // falling alone decides the ramp's direction.
        std::sort(covered.begin(), covered.end());
        for (int j = 1; j <= L; ++j) {
            // t = 1 - j / (L + 2) or j / (L + 2), times 255, truncated, in exact integers.
            const int v = r.falling ? 255 * (L + 2 - j) / (L + 2) : 255 * j / (L + 2);
            if (r.horizontal)
                a(covered[std::size_t(j - 1)], line) = v;
            else
                a(line, covered[std::size_t(j - 1)]) = v;
        }
    }

    ReferenceMask(const QRegion &region, int width, int height)
        : w(width), h(height), alpha(std::size_t(w * h)), inside(std::size_t(w * h))
    {
        const QRect bb = region.boundingRect();
        // Only the region's bounding box grown by 3 and clipped to the picture is tested; the scan
        // below stays one pixel inside this box, so every 3 x 3 neighbourhood lies within the
        // picture.
        const int L = std::max(0, bb.left() - 3), T = std::max(0, bb.top() - 3);
        const int R = std::min(w, bb.right() + 1 + 3), B = std::min(h, bb.bottom() + 1 + 3);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                if (x >= L && x < R && y >= T && y < B && region.contains(QPoint(x, y))) {
                    a(x, y) = 255;
                    inside[std::size_t(x * h + y)] = 1;
                }
        // Two rules per corner shape, one for each arm of the corner; which one runs depends on
        // whether the matching diagonal neighbour is inside.
        const RampRule H1{true, +1, +1, -1, true}, H2{true, -1, +1, -1, false}, H3{true, +1, -1, +1, true},
            H4{true, -1, -1, +1, false}, V1{false, -1, -1, +1, false}, V2{false, -1, +1, -1, false},
            V3{false, +1, -1, +1, true}, V4{false, +1, +1, -1, true};
        // Ramps write to pixels other than P, so a later ramp or a fixed corner value can
        // overwrite them; scanning x then y decides which value remains.
        for (int x = L + 1; x <= R - 2; ++x) {
            for (int y = T + 1; y <= B - 2; ++y) {
                const int N0 = in(x - 1, y - 1), N1 = in(x, y - 1), N2 = in(x + 1, y - 1);
                const int N3 = in(x - 1, y), N4 = in(x, y), N5 = in(x + 1, y);
                const int N6 = in(x - 1, y + 1), N7 = in(x, y + 1), N8 = in(x + 1, y + 1);
                // P is outside with inside pixels to its left, lower left and below; N0 extends
                // the edge upwards and N8 extends it to the right, and with neither the lone
                // corner gets 63.
                if (!N1 && !N2 && N3 && !N4 && !N5 && N6 && N7) {
                    if (N0) ramp(V1, x, y);
                    if (N8) ramp(H1, x, y);
                    if (!N0 && !N8) a(x, y) = 63;
                } else if (!N0 && !N1 && !N3 && !N4 && N5 && N7 && N8) {
                    if (N2) ramp(V2, x, y);
                    if (N6) ramp(H2, x, y);
                    if (!N2 && !N6) a(x, y) = 63;
                } else if (N0 && N1 && N3 && !N4 && !N5 && !N7 && !N8) {
                    if (N2) ramp(H3, x, y);
                    if (N6) ramp(V3, x, y);
                    if (!N2 && !N6) a(x, y) = 63;
                } else if (N1 && N2 && !N3 && !N4 && N5 && !N6 && !N7) {
                    if (N0) ramp(H4, x, y);
                    if (N8) ramp(V4, x, y);
                    if (!N0 && !N8) a(x, y) = 63;
                } else if ((N0 && !N1 && !N2 && N3 && N4 && !N5 && N6 && N7 && N8)
                           || (N0 && N1 && N2 && !N3 && N4 && N5 && !N6 && !N7 && N8)
                           || (N0 && N1 && N2 && N3 && N4 && !N5 && N6 && !N7 && !N8)
                           || (!N0 && !N1 && N2 && !N3 && N4 && N5 && N6 && N7 && N8)) {
                    a(x, y) = 191;
                }
            }
        }
    }
};

// Between 1 and 11 rectangles, starting as far as 3 pixels left of or above the picture; about one
// in four is cut away instead of added.
QRegion randomRegion(QRandomGenerator &rng, int w, int h)
{
    QRegion region;
    const int count = rng.bounded(1, 12);
    for (int k = 0; k < count; ++k) {
        const int x = rng.bounded(-3, w), y = rng.bounded(-3, h);
        const QRect r(x, y, rng.bounded(1, w / 2), rng.bounded(1, h / 2));
        region = rng.bounded(4) == 0 ? region.subtracted(r) : region.united(r);
    }
    return region;
}

void expectRowAlpha(const TAreaMasks &m, int y, const std::vector<int> &expected)
{
    for (int x = 0; x < m.width; ++x)
        EXPECT_EQ(m.alphaAt(x, y), expected[std::size_t(x)]) << "x=" << x << " y=" << y;
}

} // namespace

// The fixed seed keeps the rounds reproducible, and reusing one TAreaMasks across sizes also
// exercises resizing and clearing.
TEST(BuildAreaMask, MatchesTheLiteralRulesOnRandomRegions)
{
    QRandomGenerator rng(20240611);
    TAreaMasks masks;
    for (int round = 0; round < 400; ++round) {
        const int w = rng.bounded(4, 48), h = rng.bounded(4, 40);
        const QRegion region = randomRegion(rng, w, h);
        BuildAreaMask(masks, region, w, h);
        const ReferenceMask ref(region, w, h);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                ASSERT_EQ(masks.insideAt(x, y), ref.in(x, y)) << round << ": " << x << "," << y;
                ASSERT_EQ(int(masks.alphaAt(x, y)), ref.alpha[std::size_t(x * h + y)]) << round << ": " << x << "," << y;
            }
        }
    }
}

// Neighbourhoods placed alone in the middle of a 9 x 9 picture; the alpha of the centre.
TEST(BuildAreaMask, NeighbourhoodTable)
{
    // Cells are placed at (3..5, 3..5), so the centre N4 is pixel (4, 4), well away from the
    // picture's border.
    struct Row
    {
        const char *cells; // N0..N8, '1' inside
        int centre;
    } rows[] = {
        {"100110111", 191}, {"111011001", 191}, {"111110100", 191}, {"001011111", 191}, // diagonal steps
        {"000100110", 63},  {"000001011", 63},  {"110100000", 63},  {"011001000", 63},  // lone corners
        {"000000000", 0},   {"111111111", 255}, {"000010000", 255}, {"111101111", 0},
        {"000100111", 127}, // concave corner with the row step: H1 covers P as j = 2 of 2
    };
    TAreaMasks masks;
    for (const Row &r : rows) {
        QRegion region;
        for (int k = 0; k < 9; ++k)
            if (r.cells[k] == '1')
                region += QRect(3 + k % 3, 3 + k / 3, 1, 1);
        BuildAreaMask(masks, region, 9, 9);
        EXPECT_EQ(int(masks.alphaAt(4, 4)), r.centre) << r.cells;
        EXPECT_EQ(masks.insideAt(4, 4), r.cells[4] == '1' ? 1 : 0) << r.cells;
    }
}

// A horizontal edge with a one-pixel step at x = 20: rows 0..9 inside left of it,
// rows 0..10 from it on.
TEST(BuildAreaMask, RisingRampAlongARowStep)
{
    TAreaMasks masks;
    const QRegion region = QRegion(0, 0, 20, 10) + QRegion(20, 0, 20, 11);
    BuildAreaMask(masks, region, 40, 20);
    // Runs of 20 either side of the corner (19, 10): L = 10 + 10, from x = 10 to 29.
    std::vector<int> row10(40);
    for (int x = 0; x < 40; ++x)
        row10[std::size_t(x)] = x < 10 ? 0 : x < 30 ? 255 * (x - 9) / 22 : 255;
    expectRowAlpha(masks, 10, row10);
    expectRowAlpha(masks, 9, std::vector<int>(40, 255));
    expectRowAlpha(masks, 11, std::vector<int>(40, 0));
}

TEST(BuildAreaMask, FallingRampAlongARowStep)
{
    TAreaMasks masks;
    const QRegion region = QRegion(0, 0, 20, 11) + QRegion(20, 0, 20, 10);
    BuildAreaMask(masks, region, 40, 20);
    // Corner (20, 10): the inside run lies to the left, covered x = 10..29.
    std::vector<int> row10(40);
    for (int x = 0; x < 40; ++x)
        row10[std::size_t(x)] = x < 10 ? 255 : x < 30 ? 255 * (31 - x) / 22 : 0;
    expectRowAlpha(masks, 10, row10);
}

// Every outside run goes up to the picture's border, the one that runs right included:
// here it reaches the last column, making 21 outside pixels and L = 10 + 11.
TEST(BuildAreaMask, OutsideRunReachesTheLastColumn)
{
    TAreaMasks masks;
    const QRegion region = QRegion(0, 10, 41, 10) + QRegion(0, 9, 20, 1);
    BuildAreaMask(masks, region, 41, 20);
    std::vector<int> row9(41);
    for (int x = 0; x < 41; ++x)
        row9[std::size_t(x)] = x < 10 ? 255 : x <= 30 ? 255 * (23 - (x - 9)) / 23 : 0;
    expectRowAlpha(masks, 9, row9);
}

TEST(BuildAreaMask, RampAlongAColumnStepIsTheTransposedRowRamp)
{
    TAreaMasks masks;
    const QRegion region = QRegion(0, 0, 10, 20) + QRegion(0, 20, 11, 20);
    BuildAreaMask(masks, region, 20, 40);
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(int(masks.alphaAt(10, y)), y < 10 ? 0 : y < 30 ? 255 * (y - 9) / 22 : 255) << y;
}

TEST(BuildAreaMask, LonePixelIsFullyInsideWithNoRamps)
{
    TAreaMasks masks;
    // The corner and step patterns all need at least three inside neighbours, so a single pixel
    // matches none of them.
    BuildAreaMask(masks, QRegion(5, 6, 1, 1), 12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool p = x == 5 && y == 6;
            EXPECT_EQ(int(masks.alphaAt(x, y)), p ? 255 : 0);
            EXPECT_EQ(int(masks.insideAt(x, y)), p ? 1 : 0);
        }
}

// The area reaches the right and bottom border: the last column and row are inside.
TEST(BuildAreaMask, LastColumnAndRowBelongToTheArea)
{
    TAreaMasks masks;
    // The region runs past the 10 x 8 picture and is clipped to it; column 3 stays outside because
    // the region starts at x = 4.
    BuildAreaMask(masks, QRegion(4, 3, 100, 100), 10, 8);
    EXPECT_EQ(masks.insideAt(9, 7), 1);
    EXPECT_EQ(masks.alphaAt(9, 7), 255);
    EXPECT_EQ(masks.alphaAt(9, 3), 255);
    EXPECT_EQ(masks.alphaAt(4, 7), 255);
    EXPECT_EQ(masks.alphaAt(3, 7), 0);
}

TEST(BuildAreaMask, RegionOutsideThePictureGivesEmptyMasks)
{
    TAreaMasks masks;
    BuildAreaMask(masks, QRegion(50, 50, 10, 10), 10, 10);
    // The masks are still sized for the picture even though the region covers none of it.
    EXPECT_TRUE(masks.fits(10, 10));
    for (std::size_t i = 0; i < masks.alpha.size(); ++i) {
        EXPECT_EQ(masks.alpha[i], 0);
        EXPECT_EQ(masks.inside[i], 0);
    }
    // Reused masks are cleared, not merged.
    BuildAreaMask(masks, QRegion(0, 0, 10, 10), 10, 10);
    BuildAreaMask(masks, QRegion(), 10, 10);
    EXPECT_EQ(masks.alphaAt(5, 5), 0);
}
