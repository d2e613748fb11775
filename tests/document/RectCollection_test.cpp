/*
 * Exercises rectangle collections and alpha channels from the document model: edge setters on one
 * item, lookups by exact rectangle or by name, area sums held in 64 bits, a stream round trip, and
 * rebuilding a channel's rectangles from a QRegion. Each test builds its collections in memory, so
 * no test depends on another.
 */
#include "AlphaChannels.h"
#include "ByteStream.h"
#include "RectCollection.h"

#include <gtest/gtest.h>

#include <climits>

using tw::ExclusiveRect;

TEST(RectCollection, EdgeSettersMoveOneEdge)
{
    // Each setter moves only the edge it names: SetLeft(2) keeps right at 10, so the width is 8.
    // SetTop(-4) keeps bottom at 6, so the height is 10. SetWidth(5) and SetHeight(1) then put
    // right at 2 + 5 = 7 and bottom at -4 + 1 = -3.
    TRectCollectionItem item(ExclusiveRect{0, 0, 10, 6});
    item.SetLeft(2);
    EXPECT_EQ(item.GetWidth(), 8);
    item.SetTop(-4);
    EXPECT_EQ(item.GetHeight(), 10);
    item.SetWidth(5);
    item.SetHeight(1);
    EXPECT_EQ(item.rect(), (ExclusiveRect{2, -4, 7, -3}));
    // With left at 2, right would have to be 2 + 2^40, far past the int range, so it stops at
    // INT_MAX.
    item.SetWidth(std::int64_t(1) << 40); // saturates instead of wrapping
    EXPECT_EQ(item.rect().right, INT_MAX);
}

TEST(RectCollection, IndexOfAndFindMatchAllFourEdges)
{
    TRectCollection rects;
    rects.Add().setRect({1, 2, 3, 4});
    rects.Add().setRect({1, 2, 3, 5});
    rects.Add().setRect({1, 2, 3, 5});
    // Rows 1 and 2 are equal, and IndexOf gives the first of them. A rectangle that differs in
    // only one edge is not found.
    EXPECT_EQ(rects.IndexOf({1, 2, 3, 5}), 1);
    EXPECT_EQ(rects.IndexOf({1, 2, 4, 4}), -1);
    EXPECT_EQ(rects.Find({1, 2, 3, 4}), &rects.GetItem(0));
    EXPECT_EQ(rects.Find({0, 0, 0, 0}), nullptr);
}

TEST(RectCollection, CalculateAreaIs64BitAndCountsOverlapsTwice)
{
    TRectCollection rects;
    EXPECT_EQ(rects.CalculateArea(), 0);
    rects.Add().setRect({0, 0, 10, 10});
    rects.Add().setRect({0, 0, 10, 10});
    // Two 10 by 10 squares in the same place give 100 + 100, because shared pixels are not merged.
    EXPECT_EQ(rects.CalculateArea(), 200);

    TRectCollection big; // 100000 x 100000 pixels overflows 32 bits
    big.Add().setRect({0, 0, 100000, 100000});
    big.Add().setRect({-50000, 0, 50000, 100000});
    // Each rectangle is 100000 wide and 100000 tall, which is 10^10 pixels, so the sum is 2 *
    // 10^10.
    EXPECT_EQ(big.CalculateArea(), std::int64_t(20'000'000'000));

    TRectCollection huge; // each product is near 2^64: the sum saturates
    huge.Add().setRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    huge.Add().setRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    // Each side spans INT_MAX - INT_MIN = 2^32 - 1, and its square, about 1.8 * 10^19, is already
    // above the int64 maximum of about 9.2 * 10^18.
    EXPECT_EQ(huge.CalculateArea(), std::numeric_limits<std::int64_t>::max());
}

TEST(RectCollection, StreamRoundTripNormalisesReadRectangles)
{
    TRectCollection rects;
    rects.Add().setRect({1, 2, 3, 4});
    rects.Add().setRect({30, 40, 10, 20}); // reversed, as a hostile file may hold it
    QByteArray bytes;
    tw::document::TByteWriter writer(bytes);
    rects.SaveToStream(writer);
    // Four leading bytes, then sixteen bytes for each of the two rectangles.
    ASSERT_EQ(bytes.size(), 4 + 2 * 16);

    TRectCollection read;
    read.Add().setRect({9, 9, 9, 9}); // reading appends
    tw::document::TByteReader reader(bytes);
    read.LoadFromStream(reader);
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.GetItem(1).rect(), (ExclusiveRect{1, 2, 3, 4}));
    // The reversed rectangle comes back with its edges swapped into order.
    EXPECT_EQ(read.GetItem(2).rect(), (ExclusiveRect{10, 20, 30, 40}));
}

TEST(RectCollection, ChannelRegionIsNoneWithoutRectanglesAndBuildsBackFromARegion)
{
    TAlphaChannels channels;
    TAlphaChannel &channel = channels.Add();
    EXPECT_EQ(channel.GetColor(), 0x1FFFFFFFu);
    EXPECT_EQ(channel.GetSphereID(), -1);
    // A channel just added has no rectangles, so it reports no region at all rather than an empty
    // one.
    EXPECT_FALSE(channel.GetChannelRegion().has_value());

    const QRegion region = QRegion(0, 0, 10, 4) + QRegion(5, 2, 10, 6) + QRegion(40, 40, 1, 1);
    channel.BuildChannel(region);
    EXPECT_EQ(channel.GetRectangles().Count(), region.rectCount());
    // The first rectangle is the band from y 0 to 2, where only the first QRegion lies. From y 2
    // the second QRegion widens the band to x 15, so the pixels split into several bands.
    EXPECT_EQ(channel.GetRectangles().GetItem(0).rect(), (ExclusiveRect{0, 0, 10, 2}));
    ASSERT_TRUE(channel.GetChannelRegion().has_value());
    EXPECT_EQ(*channel.GetChannelRegion(), region);
}

TEST(RectCollection, ChannelNamesAreFoundCaseSensitively)
{
    TAlphaChannels channels;
    channels.Add().SetAlphaName(QStringLiteral("Wall"));
    channels.Add().SetAlphaName(QStringLiteral("Door"));
    EXPECT_EQ(channels.IndexOf(QStringLiteral("Door")), 1);
    EXPECT_EQ(channels.IndexOf(QStringLiteral("door")), -1);
    EXPECT_EQ(channels.Find(QStringLiteral("WALL")), nullptr);
    EXPECT_EQ(channels.Find(QStringLiteral("Wall")), &channels.GetItem(0));
}

TEST(RectCollection, CopiedChannelsWriteInTheirNewCollectionsVersion)
{
    TAlphaChannels v2;
    v2.Add().SetAlphaName(QStringLiteral("A"));
    TAlphaChannels v1;
    v1.Version = 1;
    v1 = v2; // copies the version too
    EXPECT_EQ(v1.Version, 2);
    const TAlphaChannel loose = v2.GetItem(0); // belongs to no collection: version 2
    v1.Add() = loose;
    v1.Version = 1;
    QByteArray bytes;
    tw::document::TByteWriter writer(bytes);
    v1.SaveToStream(writer);
    // The copied channel and the assigned loose one are both written at the collection's version 1
    // size, because the version is set after they were added.
    EXPECT_EQ(bytes.size(), 4 + 2 * (287 + 4));
    EXPECT_EQ(v1.GetItem(1).GetAlphaName(), QStringLiteral("A"));
}
