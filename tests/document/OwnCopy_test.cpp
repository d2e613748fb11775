#include "OwnCopy.h"

#include "Color.h"
#include "PreparedArea.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QImage photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x + y) & 0xFF));
    return image;
}

// Whether the copy for `picture` is made within a few seconds.
bool readySoon(const QImage &picture)
{
    for (int i = 0; i < 500 && !tw::document::isOwnCopyReady(picture); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return tw::document::isOwnCopyReady(picture);
}

} // namespace

// The copy made ahead holds the same pixels in memory of its own, is handed over once,
// and only for the picture it was made from.
TEST(OwnCopy, GivesThePicturesPixelsInItsOwnMemoryOnceAndOnlyForThatPicture)
{
    const QImage original = photo(300, 200);
    QImage shared = original;
    tw::document::prepareOwnCopy(original);
    EXPECT_FALSE(tw::document::takeOwnCopy(photo(300, 200)));
    ASSERT_TRUE(readySoon(shared));
    std::optional<QImage> own = tw::document::takeOwnCopy(shared);
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, original);
    EXPECT_NE(own->constBits(), original.constBits());
    EXPECT_TRUE(own->isDetached());
    EXPECT_FALSE(tw::document::takeOwnCopy(shared));

    // Offering another picture drops the first one's copy.
    const QImage other = photo(20, 10);
    tw::document::prepareOwnCopy(original);
    tw::document::prepareOwnCopy(other);
    EXPECT_FALSE(tw::document::takeOwnCopy(original));
    ASSERT_TRUE(readySoon(other));
    own = tw::document::takeOwnCopy(other);
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, other);
    tw::document::dropOwnCopy();
}

// A copy still being made when the first colour wants it (the copying thread held back
// after two turns of rows, as a busy machine holds it) is not given up: the taker
// finishes it and gets the picture's pixels in memory of their own.
TEST(OwnCopy, ACopyStillBeingMadeIsFinishedByItsTaker)
{
    struct THold
    {
        std::mutex mutex;
        std::condition_variable changed;
        int turns = 0;
        bool released = false;
        bool left = false;
    };
    const auto hold = std::make_shared<THold>();
    tw::document::setOwnCopyHook([hold] {
        std::unique_lock lock(hold->mutex);
        ++hold->turns;
        hold->changed.notify_all();
        hold->changed.wait(lock, [&] { return hold->released || hold->turns <= 2; });
        if (hold->released)
            hold->left = true;
        hold->changed.notify_all();
    });
    const QImage original = photo(300, 1000);
    QImage shared = original;
    tw::document::prepareOwnCopy(original);
    tw::document::setOwnCopyHook(nullptr);
    {
        std::unique_lock lock(hold->mutex);
        ASSERT_TRUE(hold->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold->turns == 3; }));
    }
    EXPECT_FALSE(tw::document::isOwnCopyReady(shared));

    const std::optional<QImage> own = tw::document::takeOwnCopy(shared);
    {
        const std::lock_guard lock(hold->mutex);
        hold->released = true;
        hold->changed.notify_all();
    }
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, original);
    EXPECT_NE(own->constBits(), original.constBits());
    EXPECT_TRUE(own->isDetached());
    EXPECT_FALSE(tw::document::takeOwnCopy(shared));

    // The copying thread, let go, leaves the copy as the taker finished it.
    std::unique_lock lock(hold->mutex);
    ASSERT_TRUE(hold->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold->left; }));
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(*own, original);
}

// A recolour into a target that still shares the photograph's pixels takes the copy
// made ahead and writes the same pixels as into a target of its own, leaving the
// photograph as it was.
TEST(OwnCopy, ARecolourIntoASharedTargetTakesTheCopyAndWritesTheSamePixels)
{
    const QImage original = photo(120, 90);
    const QImage untouched = original.copy();
    const QRegion area(QRect(10, 10, 60, 40));
    const TPreparedArea prepared(area, original);
    QImage own = original.copy();
    prepared.Recolor(original, own, TColor::fromRgb(30, 140, 200));

    tw::document::prepareOwnCopy(original);
    ASSERT_TRUE(readySoon(original));
    QImage target = original;
    prepared.Recolor(original, target, TColor::fromRgb(30, 140, 200));
    EXPECT_EQ(target, own);
    EXPECT_EQ(original, untouched);
    EXPECT_FALSE(tw::document::takeOwnCopy(original));
}


// The Colorize picture of the first photograph, let go of when the next one opens,
// lends its memory to the next photograph's copy of the same size; the colours are
// right in it, and in fresh memory for a picture of another size.
TEST(OwnCopy, ASecondPictureGetsRightColoursInTheMemoryTheFirstLetGoOf)
{
    const QRegion area = QRegion(QRect(10, 10, 200, 120)) - QRegion(QRect(40, 30, 20, 20));
    const TColor color = TColor::fromRgb(200, 90, 40);
    const auto expected = [&](const QImage &picture) {
        QImage own = picture.copy();
        TPreparedArea(area, picture).Recolor(picture, own, color);
        return own;
    };

    const QImage first = photo(300, 200);
    tw::document::prepareOwnCopy(first);
    ASSERT_TRUE(readySoon(first));
    QImage target = first;
    TPreparedArea(area, first).Recolor(first, target, color);
    EXPECT_EQ(target, expected(first));
    const uchar *const memory = target.constBits();
    target = QImage();

    QImage second = photo(300, 200).mirrored(true, false);
    tw::document::prepareOwnCopy(second);
    ASSERT_TRUE(readySoon(second));
    target = second;
    TPreparedArea(area, second).Recolor(second, target, color);
    EXPECT_EQ(target.constBits(), memory);
    EXPECT_EQ(target, expected(second));

    // Another size, and no copy made ahead: the recolour's own copy, in fresh memory.
    const QImage third = photo(260, 150);
    QImage shared = third;
    TPreparedArea(area, third).Recolor(third, shared, color);
    EXPECT_NE(shared.constBits(), third.constBits());
    EXPECT_EQ(shared, expected(third));
    EXPECT_EQ(target, expected(second));
}
