/*
 * Checks that a TPreparedArea, built once from a region and a picture, recolours a target exactly
 * as the plain path does: build the masks, analyse the colours, then recolour with TColorizer.
 * Helpers make seeded noise pictures, ragged random regions, and a comparison that stops at the
 * first differing pixel. The tests run the two paths side by side on fixed fixtures and on twenty
 * areas coloured in turn on one photo. Further tests check that nothing is written outside the
 * masks, that a prepared area knows its region and picture, refuses a target of another size, and
 * leaves a photograph that shares pixels with the target unchanged.
 */
#include "PreparedArea.h"

#include "AreaMask.h"
#include "Colorizer.h"
#include "Exception.h"

#include "GrainPhoto.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

#include <vector>

namespace {

QImage noise(int w, int h, quint32 seed)
{
    // A seeded generator makes the picture repeatable: the same seed always gives the same pixels,
    // so a failing case can be run again as it was.
    QRandomGenerator rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // In Format_RGB32 each scan line holds exactly one QRgb per pixel, so writing the line
        // directly fills the same pixels setPixel would, only faster.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256));
    }
    return image;
}

// The plain path the areas window took before areas kept anything: masks, analysis
// (unless the colour is none), recolour.
void plainApply(const QRegion &region, const QImage &original, QImage &target, TColor color)
{
    // The reference result that every prepared area is compared with, rebuilt from nothing on each
    // call.
    TAreaMasks masks;
    BuildAreaMask(masks, region, original.width(), original.height());
    TColorizer c;
    // With no colour the analysis is skipped and only the region is handed over. The clNone cases
    // in each test check that the prepared area takes this same shortcut.
    if (color == clNone)
        c.Region = region;
    else
        c.Analyze(region, original, masks);
    // Reads the original and writes into the target. Callers pass a target holding other pixels,
    // so anything Recolor leaves untouched shows up in the comparison.
    c.Recolor(original, target, masks, color);
}

// Ragged regions: rectangles, ellipses and polygons with holes, some reaching over the
// picture's border.
QRegion randomRegion(QRandomGenerator &rng, int w, int h)
{
    QRegion region;
    // QRandomGenerator::bounded excludes its upper bound, so a region has 1 to 5 parts.
    const int parts = rng.bounded(1, 6);
    for (int k = 0; k < parts; ++k) {
        // The corner may lie up to 20 pixels before the left or top edge, and as far right or down
        // as w - 1 or h - 1. The size runs from 1 to just under half the picture, so parts often
        // cross a border.
        const QRect r(rng.bounded(-20, w), rng.bounded(-20, h), rng.bounded(1, w / 2), rng.bounded(1, h / 2));
        switch (rng.bounded(3)) {
        case 0:
            region += r;
            break;
        case 1:
            region += QRegion(r, QRegion::Ellipse);
            break;
        default: {
            QPolygon p;
            // Seven random points inside r, the right and bottom edges included, make a polygon
            // that may cross itself. QRegion fills it odd-even by default, which leaves holes
            // where it overlaps.
            for (int i = 0; i < 7; ++i)
                p << QPoint(r.left() + rng.bounded(r.width() + 1), r.top() + rng.bounded(r.height() + 1));
            region += QRegion(p);
        }
        }
    }
    // Cuts 0 to 3 holes of up to 11 x 11 pixels, which may fall on or off the region.
    for (int k = rng.bounded(4); k > 0; --k)
        region -= QRegion(rng.bounded(w), rng.bounded(h), rng.bounded(1, 12), rng.bounded(1, 12));
    return region;
}

void expectSame(const QImage &a, const QImage &b, const std::string &what)
{
    // ASSERT_* in a void helper returns from the helper only. The first mismatch ends this
    // comparison, and gtest still marks the test as failed.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << what << " at " << x << "," << y;
}

} // namespace

TEST(PreparedArea, GivesThePlainResultOnTheColorizerFixtures)
{
    // The digit string picks cells of a 3 x 3 block at (3, 3), with column k % 3 and row k / 3.
    // The ones at k = 0, 3, 4, 6, 7, 8 give (3,3), (3,4), (4,4), (3,5), (4,5) and (5,5): a
    // staircase.
    QRegion diagonal;
    for (int k = 0; k < 9; ++k)
        if ("100110111"[k] == '1')
            diagonal += QRect(3 + k % 3, 3 + k / 3, 1, 1);
    struct Row
    {
        const char *name;
        QImage original;
        QRegion region;
    };
    QImage shades(16, 16, QImage::Format_RGB32);
    shades.fill(qRgb(100, 100, 100));
    shades.setPixel(4, 4, qRgb(50, 50, 50));
    shades.setPixel(6, 6, qRgb(200, 200, 200));
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(qRgb(0, 0, 0));
    // Cases include a region covering the whole picture, one wholly outside it, one touching the
    // right and bottom borders, an empty one, and an all-black picture.
    const Row rows[] = {
        {"shades", shades, QRegion(0, 0, 16, 16)},
        {"diagonal step", noise(9, 9, 5), diagonal},
        {"holes", noise(64, 48, 7), QRegion(10, 8, 30, 20) + QRegion(25, 20, 30, 25) - QRegion(20, 12, 5, 5)},
        {"black", black, QRegion(1, 1, 5, 5)},
        {"outside the picture", noise(10, 10, 3), QRegion(40, 40, 5, 5)},
        {"right and bottom border", noise(10, 8, 4), QRegion(4, 3, 6, 5)},
        {"empty", noise(10, 10, 6), QRegion()},
    };
    for (const Row &r : rows) {
        const TPreparedArea prepared(r.region, r.original);
        for (const TColor color : {TColor::fromRgb(201, 100, 3), TColor::fromRgb(255, 253, 97), clNone}) {
            // The target already holds other colours: what is not written must stay.
            const QImage before = noise(r.original.width(), r.original.height(), 99);
            // Both paths start from equal copies of the same noisy target, so only what each one
            // writes can make them differ.
            QImage plain = before, cached = before;
            plainApply(r.region, r.original, plain, color);
            prepared.Recolor(r.original, cached, color);
            expectSame(cached, plain, r.name);
        }
    }
}

// Twenty overlapping areas coloured one after another on one picture, some colours
// taken away again, each area prepared once: every step matches the plain path.
TEST(PreparedArea, TwentyAreasOnARandomPhotoMatchThePlainPath)
{
    constexpr int w = 480, h = 360;
    const QImage original = grainPhoto(w, h, 20261215);
    QRandomGenerator rng(42);
    std::vector<QRegion> regions;
    // Each area is prepared once, before any colouring. Later steps reuse the same object many
    // times and must not depend on what earlier Recolor calls left behind.
    std::vector<TPreparedArea> prepared;
    for (int i = 0; i < 20; ++i) {
        regions.push_back(randomRegion(rng, w, h));
        prepared.emplace_back(regions.back(), original);
    }
    QImage plain = original, cached = original;
    for (int step = 0; step < 60; ++step) {
        const int i = rng.bounded(20);
        // Steps 6, 13, 20 and so on use clNone, which takes colour off an area that may already
        // have been coloured.
        const TColor color = step % 7 == 6 ? clNone : TColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256));
        // Each path keeps writing into its own target across all steps. Every comparison therefore
        // also checks that the overlapping results built up by earlier steps still agree.
        plainApply(regions[std::size_t(i)], original, plain, color);
        prepared[std::size_t(i)].Recolor(original, cached, color);
        expectSame(cached, plain, "step " + std::to_string(step) + ", area " + std::to_string(i));
    }
    // Guards against both paths passing simply by writing nothing.
    EXPECT_NE(cached, original);
}

TEST(PreparedArea, WritesNothingOutsideTheAreasMasks)
{
    constexpr int w = 300, h = 260;
    const QImage original = grainPhoto(w, h, 3);
    QRandomGenerator rng(8);
    for (int round = 0; round < 5; ++round) {
        const QRegion region = randomRegion(rng, w, h);
        TAreaMasks masks;
        BuildAreaMask(masks, region, w, h);
        const TPreparedArea prepared(region, original);
        for (const TColor color : {TColor::fromRgb(40, 200, 90), clNone}) {
            const QImage before = noise(w, h, quint32(round));
            QImage target = before;
            prepared.Recolor(original, target, color);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // A pixel counts as part of the masks if either of the two mask lookups
                    // reports it.
                    const bool inMasks = masks.insideAt(x, y) || masks.alphaAt(x, y);
                    if (!inMasks) {
                        ASSERT_EQ(target.pixel(x, y), before.pixel(x, y)) << round << ": " << x << "," << y;
                    }
                    if (inMasks) {
                        // Every pixel the masks cover lies inside bounds(), so bounds() may be
                        // used to limit work and updates.
                        ASSERT_TRUE(prepared.bounds().contains(x, y)) << round << ": " << x << "," << y;
                    }
                }
        }
    }
}

TEST(PreparedArea, KnowsTheRegionAndPictureItWasBuiltFor)
{
    const QImage original = grainPhoto(40, 30, 1);
    const QRegion region(5, 5, 20, 10);
    const TPreparedArea prepared(region, original);
    EXPECT_TRUE(prepared.isFor(region, original));
    // The region is compared by value: a region built anew with the same rectangle still matches.
    EXPECT_TRUE(prepared.isFor(QRegion(5, 5, 20, 10), original));
    EXPECT_FALSE(prepared.isFor(region.translated(1, 0), original));
    // A picture with the same pixels is another picture; so is the same one changed.
    EXPECT_FALSE(prepared.isFor(region, original.copy()));
    QImage changed = original;
    changed.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_FALSE(prepared.isFor(region, changed));
}

TEST(PreparedArea, RefusesAnotherPicturesSize)
{
    const QImage original = grainPhoto(40, 30, 1);
    const TPreparedArea prepared(QRegion(5, 5, 20, 10), original);
    // One column narrower than the 40 x 30 picture the area was prepared on, so Recolor must throw
    // rather than write.
    QImage small(39, 30, QImage::Format_RGB32);
    try {
        prepared.Recolor(original, small, TColor::fromRgb(1, 2, 3));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The picture is not the one the area was prepared on."));
    }
}

TEST(PreparedArea, ATargetSharingThePhotographsPixelsGetsItsOwn)
{
    const QImage original = grainPhoto(200, 150, 4);
    const QImage kept = original.copy();
    const QRegion region(30, 20, 120, 90);
    // Assigning a QImage shares its pixel data, so target and original start out as the same
    // pixels.
    QImage target = original; // as the Colorize picture is just after opening
    TPreparedArea(region, original).Recolor(original, target, TColor::fromRgb(10, 200, 60));
    // The original being unchanged shows that Recolor wrote only into target's own pixels.
    EXPECT_EQ(original, kept);
    QImage expected = original.copy();
    plainApply(region, original, expected, TColor::fromRgb(10, 200, 60));
    expectSame(target, expected, "shared target");
}
