#include "AreaOutline.h"

#include "AreaPainter.h"
#include "ScatteredPixels.h"

#include <gtest/gtest.h>

#include <QPolygon>

namespace {

QRegion star()
{
    QPolygon points;
    for (const QPoint &p : {QPoint(5, 75), QPoint(20, 40), QPoint(35, 75), QPoint(0, 52), QPoint(40, 52)})
        points << p;
    return QRegion(points, Qt::WindingFill);
}

} // namespace

// Whatever the shape, its place against the 64-pixel words and its shift, the outline
// holds exactly the pixels that have a horizontal or vertical neighbour outside the
// region, within any rectangle asked for.
TEST(AreaOutline, HoldsTheRegionsEdgePixelsForEveryShape)
{
    struct Case
    {
        const char *name;
        QRegion region;
        QPoint shift;
    };
    const QRegion ring = QRegion(QRect(55, 35, 60, 40), QRegion::Ellipse).subtracted(QRegion(70, 45, 25, 15));
    const Case cases[] = {
        {"one pixel", QRegion(4, 4, 1, 1), {}},
        {"a line one pixel high", QRegion(3, 7, 300, 1), {}},
        {"a column one pixel wide", QRegion(9, 0, 1, 90), {}},
        {"rectangle", QRegion(10, 10, 40, 20), {}},
        {"word wide from a word's start", QRegion(0, 0, 64, 3), {}},
        {"one over a word", QRegion(0, 0, 65, 3), {}},
        {"across a word's end", QRegion(63, 0, 2, 5), {}},
        {"two words from the middle of one", QRegion(1, 2, 128, 4), {}},
        {"an L", QRegion(0, 0, 10, 3).united(QRegion(0, 0, 3, 10)), {}},
        {"touching bands of other spans", QRegion(0, 0, 100, 5).united(QRegion(20, 5, 30, 7)).united(QRegion(0, 12, 90, 1)),
         {}},
        {"bands with a gap", QRegion(0, 0, 50, 4).united(QRegion(0, 6, 50, 4)), {}},
        {"ellipse", QRegion(QRect(30, 5, 70, 50), QRegion::Ellipse), {}},
        {"ring", ring, {}},
        {"star", star(), {}},
        {"speckle", speckle(QRect(5, 3, 150, 90), 7, 45), {}},
        {"dense speckle", speckle(QRect(0, 0, 200, 60), 11, 85), {}},
        {"moved left and up", ring, QPoint(-300, -41)},
        {"moved far", speckle(QRect(0, 0, 90, 40), 3, 50), QPoint(100000, 70000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TAreaOutline outline(c.region, c.shift);
        const QRegion frame = TAreaPainter::FrameRegion(c.region.translated(c.shift));
        EXPECT_EQ(outline.bounds(), c.region.boundingRect().translated(c.shift));
        EXPECT_EQ(outline.regionWithin(outline.bounds().adjusted(-5, -5, 5, 5)), frame);
        // A part: the runs are cut at its edges.
        const QRect bounds = outline.bounds();
        const QRect part(bounds.left() + bounds.width() / 3, bounds.top() + bounds.height() / 4,
                         std::max(1, bounds.width() / 2), std::max(1, bounds.height() / 2));
        EXPECT_EQ(outline.regionWithin(part), frame.intersected(part));
        EXPECT_TRUE(outline.regionWithin(bounds.translated(bounds.width() + 1, 0)).isEmpty());
    }
}

TEST(AreaOutline, AnEmptyRegionHasNoOutline)
{
    const TAreaOutline outline(QRegion(), QPoint(3, 4));
    EXPECT_TRUE(outline.isEmpty());
    EXPECT_TRUE(outline.bounds().isNull());
    EXPECT_EQ(outline.row(0).count, 0u);
    EXPECT_TRUE(outline.regionWithin(QRect(-10, -10, 100, 100)).isEmpty());
    EXPECT_TRUE(TAreaOutline().isEmpty());
}

// Rows that are alike share one line: an area zoomed in 16 times keeps a few lines per
// band of the area, not one per row of the zoomed picture, and a speckled area keeps
// only the words that hold its edge pixels.
TEST(AreaOutline, MemoryFollowsTheEdgesNotTheRows)
{
    const TAreaOutline square(QRegion(0, 0, 16000, 16000), QPoint());
    // One line number per row and three lines: the top and bottom rows of 250 words
    // (twelve bytes each), the middle one of two.
    EXPECT_LT(square.memoryBytes(), 16000 * sizeof(std::uint32_t) + 2 * 250 * 12 + 1024);
    EXPECT_EQ(square.row(0).count, 250u);
    EXPECT_EQ(square.row(1).count, 2u);
    EXPECT_EQ(square.row(1).index, square.row(15000).index);

    const QRegion dots = speckle(QRect(0, 0, 400, 300), 5, 30);
    const TAreaOutline outline(dots, QPoint());
    // At most one word per 64 pixels of each row, twelve bytes each.
    EXPECT_LT(outline.memoryBytes(), 300 * (sizeof(std::uint32_t) * 2 + 7 * 12) + 1024);
}
