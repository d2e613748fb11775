#include "AreaOutline.h"

#include "AreaPainter.h"
#include "Exception.h"
#include "QORAreas.h"
#include "ScatteredPixels.h"

#include <gtest/gtest.h>

#include <QPolygon>

#include <cmath>
#include <iterator>
#include <utility>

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

namespace {

// The area's display region at `zoom`, made as the area makes it, in workspace pixels.
QRegion displayRegionAt(const QRegion &region, double zoom)
{
    TQORAreas areas;
    TQORArea &area = areas.Add();
    area.BuildArea(region, true);
    area.CalcDisplayRgn(0, 0, zoom);
    return area.displayRegion();
}

} // namespace

// At every zoom, below and above 100 %, the zoomed region has the display region's
// bounds and points, and the outline of any run of rows holds that region's edge
// pixels in those rows: across bands, words and rows that shrink to nothing.
TEST(ZoomedRegion, RowsOfItsOutlineAreThoseOfTheDisplayRegionsOutline)
{
    const QRegion ring = QRegion(QRect(55, 35, 60, 40), QRegion::Ellipse).subtracted(QRegion(70, 45, 25, 15));
    const QRegion shapes[] = {
        QRegion(4, 4, 1, 1),
        QRegion(10, 10, 40, 20),
        ring,
        star(),
        speckle(QRect(5, 3, 150, 90), 7, 45),
        QRegion(0, 0, 130, 40).subtracted(speckle(QRect(0, 0, 130, 40), 9, 20)),
        QRegion(0, 0, 100, 5).united(QRegion(20, 5, 30, 7)).united(QRegion(0, 12, 90, 1)),
    };
    for (const double zoom : {1.0, 12.5, 33.0, 75.0, 99.9, 100.0, 110.0, 300.0, 1600.0}) {
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " shape " << s);
            const QRegion display = displayRegionAt(shapes[s], zoom);
            const TZoomedRegion zoomed(shapes[s], zoom);
            ASSERT_EQ(zoomed.bounds(), display.boundingRect());
            const QRegion frame = TAreaPainter::FrameRegion(display);
            const QRect all = display.boundingRect().adjusted(-3, -3, 3, 3);
            // The whole, a run of rows from its middle, one row, rows above it.
            const int third = all.top() + all.height() / 3;
            for (const auto &[top, bottom] : {std::pair(all.top(), all.bottom()), std::pair(third, third + 20),
                                              std::pair(third, third), std::pair(all.top() - 50, all.top() - 4)}) {
                const QRect rows(all.left(), top, all.width(), bottom - top + 1);
                EXPECT_EQ(zoomed.outline(top, bottom).regionWithin(all), frame & rows) << top << ".." << bottom;
            }
            // Parts narrower than the rows, their sides off the words of the bounds, and
            // the same parts cut into columns of one and two words: every column holds
            // the edge pixels inside it, its first and last columns judged by their
            // neighbours outside it.
            const int across = all.left() + all.width() / 3 + 5;
            for (const QRect &part : {QRect(across, all.top(), 70, all.height()), QRect(across, third, 1, 30),
                                      QRect(all.left() - 9, third, 200, 7), QRect(all.right() - 2, all.top(), 9, 99)}) {
                // Compared as sets of pixels: Qt may leave alike bands apart after an
                // intersection.
                EXPECT_TRUE(zoomed.outline(part).regionWithin(all).xored(frame & part).isEmpty())
                    << "part " << part.x() << "," << part.y();
                for (const int width : {64, 128}) {
                    const std::vector<TAreaOutline> columns = zoomed.outlines(part & zoomed.bounds(), width);
                    QRegion joined;
                    for (const TAreaOutline &column : columns) {
                        EXPECT_LE(column.bounds().width(), width);
                        const QRegion inside = column.regionWithin(all);
                        EXPECT_TRUE(inside.xored(frame & column.bounds()).isEmpty());
                        joined += inside;
                    }
                    EXPECT_TRUE(joined.xored(frame & part).isEmpty()) << "columns " << width << " wide";
                }
            }
            // About 2,000 points, every row and column alike near the edges of the zoomed
            // pixels.
            const int stepX = std::max(1, all.width() / 45) | 1, stepY = std::max(1, all.height() / 45) | 1;
            for (int y = all.top(); y <= all.bottom(); y += stepY)
                for (int x = all.left(); x <= all.right(); x += stepX)
                    ASSERT_EQ(zoomed.contains(QPoint(x, y)), display.contains(QPoint(x, y))) << x << "," << y;
        }
    }
}

namespace {

// The pixels of `outlines` inside `all`, as one region.
QRegion joined(const std::vector<TAreaOutline> &outlines, const QRect &all)
{
    QRegion region;
    for (const TAreaOutline &outline : outlines)
        region += outline.regionWithin(all);
    return region;
}

} // namespace

// From 100 % up the rows an outline reads from the area's pixels give what its
// rectangles give: at whole zooms and others, for parts off the words and the blocks,
// whether the pixels hold every row the part looks at or some of them, widened with the
// processor's bit deposit and run by run.
TEST(ZoomedRegion, OutlinesFromTheAreasPixelsAreThoseFromItsRectangles)
{
    const QRegion ring = QRegion(QRect(55, 35, 60, 40), QRegion::Ellipse).subtracted(QRegion(70, 45, 25, 15));
    const QRegion shapes[] = {
        speckle(QRect(5, 3, 600, 40), 7, 45),
        QRegion(0, 0, 560, 30).subtracted(speckle(QRect(0, 0, 560, 30), 9, 20)),
        ring,
        QRegion(4, 4, 1, 1),
        speckle(QRect(1000, 700, 90, 30), 3, 60),
    };
    struct Restore
    {
        ~Restore() { TZoomedRegion::UseDeposit(true); }
    } restore;
    for (const bool deposit : {true, false}) {
        TZoomedRegion::UseDeposit(deposit);
        for (const double zoom : {100.0, 110.0, 133.3, 200.0, 250.0, 400.0, 1600.0}) {
            for (std::size_t s = 0; s < std::size(shapes); ++s) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << " shape " << s
                                                << (deposit ? "" : ", run by run"));
                const TZoomedRegion zoomed(shapes[s], zoom);
                const QRect all = zoomed.bounds().adjusted(-3, -3, 3, 3);
                const int third = all.top() + all.height() / 3, across = all.left() + all.width() / 3 + 5;
                for (const QRect &part : {all, QRect(across, third, 300, 50), QRect(all.left() - 9, third, 700, 7),
                                          QRect(all.right() - 2, all.top(), 9, 99), QRect(across, third, 1, 1)}) {
                    const std::vector<TAreaOutline> expected = zoomed.outlines(part, 128);
                    TAreaPixels whole(shapes[s]), half(shapes[s]);
                    whole.make(zoomed.pictureSeen(part), 1);
                    // The blocks of the part's first picture rows only.
                    const QRect seen = zoomed.pictureSeen(part);
                    if (!seen.isNull())
                        half.make(QRect(seen.left(), seen.top(), seen.width(), std::max(1, seen.height() / 2)), 1);
                    const QRegion want = joined(expected, all);
                    EXPECT_TRUE(joined(zoomed.outlines(part, 128, &whole), all).xored(want).isEmpty())
                        << "part " << part.x() << "," << part.y();
                    EXPECT_TRUE(joined(zoomed.outlines(part, 128, &half), all).xored(want).isEmpty())
                        << "part " << part.x() << "," << part.y() << " from half the rows";
                }
            }
        }
    }
}

TEST(ZoomedRegion, AnEmptyRegionAndAZoomOutOfRange)
{
    const TZoomedRegion empty(QRegion(), 400);
    EXPECT_TRUE(empty.bounds().isNull());
    EXPECT_TRUE(empty.outline(-100, 100).isEmpty());
    EXPECT_FALSE(empty.contains(QPoint(0, 0)));
    // A one-pixel area at 1 % is no pixel at all.
    EXPECT_TRUE(TZoomedRegion(QRegion(3, 3, 1, 1), 1).bounds().isNull());
    EXPECT_THROW(TZoomedRegion(QRegion(0, 0, 5, 5), 0), Exception);
    EXPECT_THROW(TZoomedRegion(QRegion(0, 0, 5, 5), -10), Exception);
    EXPECT_THROW(TZoomedRegion(QRegion(0, 0, 1 << 28, 5), 1600), Exception);
}

// The picture coordinate a workspace coordinate shows is the one whose zoomed pixel
// holds it, whatever the zoom.
TEST(ZoomedRegion, PictureCoordinateIsThePixelWhoseZoomedSpanHoldsIt)
{
    for (const double zoom : {1.0, 12.5, 33.0, 66.7, 100.0, 110.0, 250.0, 1600.0}) {
        const double scale = zoom * 0.01;
        EXPECT_EQ(TZoomedRegion::PictureCoordinate(-1, scale), -1);
        for (int v = 0; v < 3000; ++v) {
            const int from = int(std::trunc(v * scale)), to = int(std::trunc((v + 1) * scale));
            for (int w = from; w < to; ++w)
                ASSERT_EQ(TZoomedRegion::PictureCoordinate(w, scale), v) << zoom << " % at " << w;
        }
    }
}
