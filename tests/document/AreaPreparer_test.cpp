#include "AreaPreparer.h"

#include "Color.h"
#include "PreparedArea.h"

#include "GrainPhoto.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>
#include <QRegion>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

QRegion ragged(int k)
{
    QRegion r = QRegion(10 + 7 * k, 12 + 5 * k, 140, 90, QRegion::Ellipse);
    r -= QRegion(40 + 3 * k, 30, 20, 25);
    return r + QRect(0, 150 + k, 60, 9);
}

// The pixels the area gives `color` on `original`, from what was made ready.
QImage recoloured(const TPreparedArea &prepared, const QImage &original, TColor color)
{
    QImage target = original.copy();
    prepared.Recolor(original, target, color);
    return target;
}

bool settlesSoon(const TAreaPreparer &preparer)
{
    for (int i = 0; i < 1000 && preparer.isBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !preparer.isBusy();
}

const TColor kColor = TColor::fromRgb(200, 60, 40);

} // namespace

// Each area is made ready as building it on the spot would, handed over once, and only
// for the region and picture it was made for.
TEST(AreaPreparer, GivesEachAreaOnceAndOnlyForItsRegionAndPicture)
{
    const QImage original = grainPhoto(320, 200, 1);
    TAreaPreparer preparer;
    preparer.start(original, {{1, ragged(0)}, {2, ragged(1)}, {3, ragged(2)}});
    ASSERT_TRUE(settlesSoon(preparer));

    const std::shared_ptr<const TPreparedArea> first = preparer.take(1, ragged(0), original);
    ASSERT_TRUE(first);
    EXPECT_EQ(recoloured(*first, original, kColor), recoloured(TPreparedArea(ragged(0), original), original, kColor));
    EXPECT_FALSE(preparer.take(1, ragged(0), original));
    // Another region under the key, or another picture of the same size: nothing.
    EXPECT_FALSE(preparer.take(2, ragged(0), original));
    EXPECT_FALSE(preparer.take(3, ragged(2), grainPhoto(320, 200, 2)));
    EXPECT_FALSE(preparer.take(4, ragged(3), original));
}

// Taken while it is still queued, an area is left to the caller and never built; a new
// start drops what the old one made, and so does cancel.
TEST(AreaPreparer, QueuedAreasGoToTheCallerAndOldWorkIsDropped)
{
    const QImage original = grainPhoto(600, 400, 3);
    std::vector<std::pair<TAreaPreparer::Key, QRegion>> many;
    for (int k = 0; k < 40; ++k)
        many.emplace_back(TAreaPreparer::Key(k), ragged(k % 8).translated(k * 5, k * 3));
    TAreaPreparer preparer;
    preparer.start(original, many);
    // The last one waits behind 39 others, or is already made: either way right.
    if (const auto last = preparer.take(39, many.back().second, original)) {
        EXPECT_EQ(recoloured(*last, original, kColor), recoloured(TPreparedArea(many.back().second, original), original, kColor));
    }
    ASSERT_TRUE(settlesSoon(preparer));
    EXPECT_FALSE(preparer.take(39, many.back().second, original));
    ASSERT_TRUE(preparer.take(0, many.front().second, original));

    const QImage second = grainPhoto(200, 150, 4);
    preparer.start(second, {{100, ragged(1)}});
    EXPECT_FALSE(preparer.take(1, many[1].second, original));
    ASSERT_TRUE(settlesSoon(preparer));
    preparer.cancel();
    EXPECT_FALSE(preparer.isBusy());
    EXPECT_FALSE(preparer.take(100, ragged(1), second));
}

// Threads asking for areas while they are being made (as the switch to Colorize asks
// for several side by side) each get the right area, or nothing to build it themselves.
TEST(AreaPreparer, AsksRacingTheBuildGetTheRightArea)
{
    const QImage original = grainPhoto(900, 700, 5);
    std::vector<std::pair<TAreaPreparer::Key, QRegion>> areas;
    for (int k = 0; k < 12; ++k)
        areas.emplace_back(TAreaPreparer::Key(k), ragged(k).translated(60 * (k % 6), 300 * (k / 6)));
    for (int round = 0; round < 5; ++round) {
        TAreaPreparer preparer;
        preparer.start(original, areas);
        std::vector<std::future<bool>> asks;
        for (const auto &[key, region] : areas) {
            asks.push_back(std::async(std::launch::async, [&, key = key, region = region] {
                const auto prepared = preparer.take(key, region, original);
                return !prepared
                       || recoloured(*prepared, original, kColor) == recoloured(TPreparedArea(region, original), original, kColor);
            }));
        }
        for (auto &ask : asks)
            EXPECT_TRUE(ask.get());
        EXPECT_TRUE(settlesSoon(preparer));
    }
}

// Without waiting, only a built area is handed over; one not built yet stays queued.
TEST(AreaPreparer, TakingWhatIsBuiltLeavesTheRestQueued)
{
    const QImage original = grainPhoto(1200, 900, 6);
    const QRegion big(0, 0, 1100, 850, QRegion::Ellipse);
    TAreaPreparer preparer;
    preparer.start(original, {{1, big}, {2, ragged(1)}});
    if (!preparer.takeBuilt(2, ragged(1), original)) {
        ASSERT_TRUE(settlesSoon(preparer));
        EXPECT_TRUE(preparer.takeBuilt(2, ragged(1), original));
    }
    ASSERT_TRUE(settlesSoon(preparer));
    const auto built = preparer.takeBuilt(1, big, original);
    ASSERT_TRUE(built);
    EXPECT_EQ(recoloured(*built, original, kColor), recoloured(TPreparedArea(big, original), original, kColor));
    EXPECT_FALSE(preparer.takeBuilt(1, big, original));
    EXPECT_FALSE(preparer.take(1, big, original));
}
