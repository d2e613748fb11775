#include "AreaPainter.h"

#include "EditModes.h"
#include "ImageViewer.h"
#include "QORAreas.h"
#include "ScatteredPixels.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>

namespace {

constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF1000;

QImage grey(int w = 120, int h = 80)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kGrey);
    return image;
}

// Paints the areas over a grey client area as the viewer's after-paint step does.
QImage paint(TAreaPainter &painter, TQORAreas &areas, TPictureHost::TEditMode mode, double zoom = 100.0,
             QPoint offset = {}, QRect exposed = QRect(0, 0, 120, 80), const TAreaPaintOptions &options = {})
{
    QImage canvas = grey();
    QPainter p(&canvas);
    painter.PaintAreas(p, areas, mode, exposed, zoom, offset.x(), offset.y(), options);
    p.end();
    return canvas;
}

TQORArea &rectangleArea(TQORAreas &areas, const QRect &r)
{
    TQORArea &area = areas.Add();
    area.BuildArea(QRegion(r), true);
    return area;
}

} // namespace

TEST(AreaPainter, BrushBitmapsAreDiagonalStripesOfFourDarkAndSixLight)
{
    for (const bool selected : {false, true}) {
        const QImage brush = AreaBrushBitmap(selected);
        ASSERT_EQ(brush.size(), QSize(100, 100));
        const QRgb light = selected ? kRed : kWhite;
        EXPECT_EQ(brush.pixel(0, 0), kBlack);
        EXPECT_EQ(brush.pixel(3, 0), kBlack);
        EXPECT_EQ(brush.pixel(4, 0), light);
        EXPECT_EQ(brush.pixel(9, 0), light);
        // One pixel along per row: the stripes rise to the right.
        EXPECT_EQ(brush.pixel(2, 1), kBlack);
        EXPECT_EQ(brush.pixel(3, 1), light);
        EXPECT_EQ(brush.pixel(99, 99), light); // 198 mod 10 = 8
    }
}

TEST(AreaPainter, FrameIsTheRegionsEdgePixels)
{
    const QRegion frame = TAreaPainter::FrameRegion(QRegion(10, 10, 40, 20));
    EXPECT_EQ(frame, QRegion(10, 10, 40, 20).subtracted(QRegion(11, 11, 38, 18)));
    // An L: the inner corner's pixels belong to the frame too.
    const QRegion ell = QRegion(0, 0, 10, 3).united(QRegion(0, 0, 3, 10));
    const QRegion ellFrame = TAreaPainter::FrameRegion(ell);
    EXPECT_TRUE(ellFrame.contains(QPoint(2, 5)));
    EXPECT_TRUE(ellFrame.contains(QPoint(5, 2)));
    EXPECT_FALSE(ellFrame.contains(QPoint(1, 1)));
    EXPECT_TRUE(TAreaPainter::FrameRegion(QRegion(4, 4, 2, 1)) == QRegion(4, 4, 2, 1));
}

TEST(AreaPainter, PrepareFramesWithTheStripesFromTheClientOrigin)
{
    struct Case
    {
        const char *name;
        bool selected;
        double zoom;
        QPoint offset;
        QPoint pixel;
        QRgb expected;
    };
    const Case cases[] = {
        {"top-left corner", false, 100, {}, {10, 10}, kBlack},
        {"four along the top edge", false, 100, {}, {14, 10}, kWhite},
        {"selected is red", true, 100, {}, {14, 10}, kRed},
        {"bottom edge", false, 100, {}, {49, 29}, kWhite},      // 78 mod 10 = 8
        {"right edge", false, 100, {}, {49, 21}, kBlack},       // 70 mod 10 = 0
        {"interior untouched", false, 100, {}, {20, 20}, kGrey},
        {"next to the frame inside", false, 100, {}, {11, 11}, kGrey},
        {"outside untouched", false, 100, {}, {9, 10}, kGrey},
        {"below the frame", false, 100, {}, {20, 30}, kGrey},
        // Scrolled by 3: the area starts at client x 7, the stripes do not move.
        {"scrolled edge", false, 100, {3, 0}, {7, 10}, kWhite},  // 17 mod 10 = 7
        {"scrolled corner black", false, 100, {3, 0}, {7, 13}, kBlack}, // 20 mod 10 = 0
        {"scrolled old edge is inside", false, 100, {3, 0}, {10, 20}, kGrey},
        // Zoom 200: (20,20)-(100,60), still one pixel wide.
        {"zoomed corner", false, 200, {}, {20, 20}, kBlack},
        {"zoomed edge", false, 200, {}, {24, 20}, kWhite},
        {"zoomed inside", false, 200, {}, {21, 21}, kGrey},
        {"zoomed right edge", false, 200, {}, {99, 41}, kBlack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQORAreas areas;
        rectangleArea(areas, QRect(10, 10, 40, 20)).SetSelected(c.selected);
        TAreaPainter painter;
        const QImage out = paint(painter, areas, TPictureHost::emPrepare, c.zoom, c.offset);
        EXPECT_EQ(out.pixel(c.pixel), c.expected);
    }
}

TEST(AreaPainter, NothingInOriginalNorForHiddenAreasInPrepare)
{
    TQORAreas areas;
    TQORArea &area = rectangleArea(areas, QRect(10, 10, 40, 20));
    TAreaPainter painter;
    EXPECT_EQ(paint(painter, areas, TPictureHost::emOriginal), grey());
    area.SetVisible(false);
    EXPECT_EQ(paint(painter, areas, TPictureHost::emPrepare), grey());
    // Colorize draws no frames.
    area.SetVisible(true);
    EXPECT_EQ(paint(painter, areas, TPictureHost::emColorize), grey());
}

TEST(AreaPainter, OnlyTheExposedRectangleIsTouched)
{
    TQORAreas areas;
    rectangleArea(areas, QRect(10, 10, 40, 20));
    TAreaPainter painter;
    TAreaPaintOptions options;
    options.showBounds = true;
    options.showLabels = true;
    const QImage out = paint(painter, areas, TPictureHost::emColorize, 100, {}, QRect(0, 0, 12, 12), options);
    const QImage prepared = paint(painter, areas, TPictureHost::emPrepare, 100, {}, QRect(0, 0, 12, 12), options);
    for (const QImage *image : {&out, &prepared}) {
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                if (x >= 12 || y >= 12) {
                    ASSERT_EQ(image->pixel(x, y), kGrey) << x << "," << y;
                }
    }
    EXPECT_EQ(prepared.pixel(10, 10), kBlack);
}

TEST(AreaPainter, FramesFollowChangedRectanglesAtTheSameZoomAndOffsets)
{
    TQORAreas areas;
    TQORArea &area = rectangleArea(areas, QRect(10, 10, 40, 20));
    TAreaPainter painter;
    paint(painter, areas, TPictureHost::emPrepare);
    area.BuildArea(QRegion(60, 40, 20, 20), true);
    const QImage out = paint(painter, areas, TPictureHost::emPrepare);
    EXPECT_EQ(out.pixel(10, 10), kGrey);
    EXPECT_EQ(out.pixel(60, 40), kBlack);
    // The hit tests follow too.
    TImageViewer viewer;
    viewer.SetBitmap(grey());
    EXPECT_EQ(FindAreaAtViewPoint(areas, viewer, 65, 45, false), &area);
    EXPECT_EQ(FindAreaAtViewPoint(areas, viewer, 15, 15, false), nullptr);
}

TEST(AreaPainter, BoundsAreDrawnForTheSelectedAreaInPrepareAndForAllInColorize)
{
    TQORAreas areas;
    TQORArea &first = rectangleArea(areas, QRect(10, 10, 40, 20));
    rectangleArea(areas, QRect(60, 40, 40, 30));
    TAreaPainter painter;
    TAreaPaintOptions options;
    options.showBounds = true;
    // A dotted box inverts the first pixel of each of its edges.
    const QRgb inverted = 0xFF7F7F7F;
    QImage out = paint(painter, areas, TPictureHost::emColorize, 100, {}, QRect(0, 0, 120, 80), options);
    EXPECT_EQ(out.pixel(10, 10), inverted);
    EXPECT_EQ(out.pixel(60, 40), inverted);
    EXPECT_EQ(out.pixel(20, 20), kGrey);

    first.SetSelected(true);
    areas.GetItem(0).SetVisible(true);
    out = paint(painter, areas, TPictureHost::emPrepare, 100, {}, QRect(0, 0, 120, 80), options);
    // Over the red-striped corner of the selected one; the other has its plain frame.
    EXPECT_EQ(out.pixel(10, 10), 0xFFFFFFFF);
    EXPECT_EQ(out.pixel(60, 40), kBlack);
}

TEST(AreaPainter, DottedRectangleInvertsThreeInSixClockwiseAndErasesItself)
{
    QImage canvas = grey(20, 10);
    QPainter p(&canvas);
    InvertDottedRectangle(p, QRect(2, 1, 8, 5)); // right edge x 9, bottom y 5
    // Path index of a perimeter pixel, clockwise from (2,1); on when index mod 6 < 3.
    auto index = [](int x, int y) {
        if (y == 1 && x < 9)
            return x - 2;
        if (x == 9 && y < 5)
            return 7 + (y - 1);
        if (y == 5 && x > 2)
            return 7 + 4 + (9 - x);
        return 7 + 4 + 7 + (5 - y);
    };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool onEdge = x >= 2 && x <= 9 && y >= 1 && y <= 5 && (x == 2 || x == 9 || y == 1 || y == 5);
            const QRgb want = onEdge && index(x, y) % 6 < 3 ? 0xFF7F7F7F : kGrey;
            ASSERT_EQ(canvas.pixel(x, y), want) << x << "," << y;
        }
    InvertDottedRectangle(p, QRect(2, 1, 8, 5));
    p.end();
    EXPECT_EQ(canvas, grey(20, 10));
}

TEST(AreaPainter, LabelsAreCentredInTheBoundingBox)
{
    TQORAreas areas;
    TQORArea &area = rectangleArea(areas, QRect(10, 10, 100, 60));
    area.SetChannelName(QStringLiteral("WWW"));
    TAreaPainter painter;
    TAreaPaintOptions options;
    options.showLabels = true;
    const QImage out = paint(painter, areas, TPictureHost::emColorize, 100, {}, QRect(0, 0, 120, 80), options);
    QRect drawn;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (out.pixel(x, y) != kGrey)
                drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isNull());
    const QFontMetrics metrics(options.font);
    const int w = metrics.horizontalAdvance(QStringLiteral("WWW"));
    const int left = 10 + (100 - w) / 2;
    const int top = 10 + (60 - metrics.height()) / 2;
    EXPECT_GE(drawn.left(), left);
    EXPECT_LE(drawn.right(), left + w + 3);
    EXPECT_GE(drawn.top(), top);
    EXPECT_LE(drawn.bottom(), top + metrics.height() + 3);
}

namespace {

// Overlapping areas of every kind of edge: a rectangle, an ellipse, a ring, a star and a
// line one pixel high (its box is filled, not dotted).
void addMixedAreas(TQORAreas &areas)
{
    rectangleArea(areas, QRect(10, 10, 40, 20));
    rectangleArea(areas, QRect(75, 2, 30, 1));
    TQORArea &ellipse = areas.Add();
    ellipse.BuildArea(QRegion(QRect(30, 5, 70, 50), QRegion::Ellipse), true);
    ellipse.SetSelected(true);
    TQORArea &ring = areas.Add();
    ring.BuildArea(QRegion(QRect(55, 35, 60, 40), QRegion::Ellipse).subtracted(QRegion(70, 45, 25, 15)), true);
    QPolygon star;
    for (const QPoint &p : {QPoint(5, 75), QPoint(20, 40), QPoint(35, 75), QPoint(0, 52), QPoint(40, 52)})
        star << p;
    TQORArea &starArea = areas.Add();
    starArea.BuildArea(QRegion(star, Qt::WindingFill), true);
    starArea.SetChannelName(QStringLiteral("Star"));
}

// A picture with something in every channel, so that an inversion shows everywhere;
// translucent where it can be.
void paintBackground(QImage &canvas)
{
    const bool opaque = !canvas.hasAlphaChannel();
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            canvas.setPixel(x, y,
                            opaque ? qRgb((x * 7) & 0xFF, (y * 11) & 0xFF, (x * y) & 0xFF)
                                   : qPremultiply(qRgba(x & 0x3F, y & 0x3F, 0x10, 0x80 + (x & 0x7F))));
}

} // namespace

// Painting onto a picture of its own, the painter sets the frames' and dotted boxes'
// pixels itself; with a clip on the painter (or any other device) Qt's fills draw them.
// Both must give the same picture.
TEST(AreaPainter, SettingThePixelsGivesWhatThePaintersFillsGive)
{
    struct Case
    {
        const char *name;
        TPictureHost::TEditMode mode;
        double zoom;
        QPoint offset;
        QRect exposed;
        QPoint translation; // of the painter
        QImage::Format format;
    };
    const Case cases[] = {
        {"prepare", TPictureHost::emPrepare, 100, {}, QRect(0, 0, 120, 80), {}, QImage::Format_RGB32},
        {"colorize", TPictureHost::emColorize, 100, {}, QRect(0, 0, 120, 80), {}, QImage::Format_RGB32},
        {"scrolled", TPictureHost::emPrepare, 100, {7, 3}, QRect(0, 0, 120, 80), {}, QImage::Format_RGB32},
        {"scrolled boxes", TPictureHost::emColorize, 100, {7, 3}, QRect(0, 0, 120, 80), {}, QImage::Format_RGB32},
        {"zoomed in", TPictureHost::emPrepare, 300, {40, 20}, QRect(0, 0, 120, 80), {}, QImage::Format_RGB32},
        {"zoomed out", TPictureHost::emPrepare, 33, {}, QRect(0, 0, 120, 80), {}, QImage::Format_RGB32},
        {"zoomed out boxes", TPictureHost::emColorize, 12.5, {}, QRect(0, 0, 120, 80), {}, QImage::Format_RGB32},
        {"part exposed", TPictureHost::emPrepare, 100, {}, QRect(23, 17, 41, 29), {}, QImage::Format_RGB32},
        {"part exposed boxes", TPictureHost::emColorize, 100, {}, QRect(23, 17, 41, 29), {}, QImage::Format_RGB32},
        {"moved painter", TPictureHost::emPrepare, 100, {2, 1}, QRect(0, 0, 120, 80), {9, 13}, QImage::Format_RGB32},
        {"moved painter boxes", TPictureHost::emColorize, 100, {}, QRect(0, 0, 120, 80), {-5, 4},
         QImage::Format_RGB32},
        {"premultiplied", TPictureHost::emPrepare, 100, {}, QRect(0, 0, 120, 80), {},
         QImage::Format_ARGB32_Premultiplied},
        {"premultiplied boxes", TPictureHost::emColorize, 100, {}, QRect(0, 0, 120, 80), {},
         QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool labels : {false, true}) {
            TQORAreas areas;
            addMixedAreas(areas);
            TAreaPaintOptions options;
            options.showBounds = true;
            options.showLabels = labels;
            const auto paintWith = [&](bool clipped) {
                QImage canvas(130, 90, c.format);
                paintBackground(canvas);
                TAreaPainter painter;
                QPainter p(&canvas);
                p.translate(c.translation);
                if (clipped)
                    p.setClipRect(QRect(-20, -20, 200, 200));
                painter.PaintAreas(p, areas, c.mode, c.exposed, c.zoom, c.offset.x(), c.offset.y(), options);
                p.end();
                return canvas;
            };
            const QImage direct = paintWith(false);
            const QImage filled = paintWith(true);
            ASSERT_EQ(direct.size(), filled.size());
            for (int y = 0; y < direct.height(); ++y) {
                const auto *got = reinterpret_cast<const QRgb *>(direct.constScanLine(y));
                const auto *want = reinterpret_cast<const QRgb *>(filled.constScanLine(y));
                for (int x = 0; x < direct.width(); ++x)
                    ASSERT_EQ(got[x], want[x]) << x << "," << y << " labels " << labels;
            }
        }
    }
}

namespace {

// What the frames must be, worked out pixel by pixel without the painter: each area's
// region zoomed as its display region is, the pixels of it with a neighbour outside it,
// in the brush's stripes from the client origin, later areas over earlier ones.
QImage expectedFrames(TQORAreas &areas, QImage canvas, double zoom, QPoint offset, const QRect &exposed)
{
    const QImage brushes[2] = {AreaBrushBitmap(false), AreaBrushBitmap(true)};
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        TQORArea &area = areas.GetItem(i);
        if (!area.GetVisible() || area.GetRectangles().Count() == 0)
            continue;
        // Made afresh: the rectangles may have changed at the same zoom and offsets.
        area.InvalidateArea();
        area.CalcDisplayRgn(offset.x(), offset.y(), zoom);
        const QRegion frame = TAreaPainter::FrameRegion(area.displayRegion()) & exposed & canvas.rect();
        const QImage &brush = brushes[area.GetSelected() ? 1 : 0];
        for (const QRect &r : frame)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    canvas.setPixel(x, y, brush.pixel(x % 100, y % 100));
    }
    return canvas;
}

// Areas of every kind of edge, a speckled one and one with many holes among them.
void addJaggedAreas(TQORAreas &areas)
{
    addMixedAreas(areas);
    TQORArea &dots = areas.Add();
    dots.BuildArea(speckle(QRect(20, 10, 100, 70), 3, 40), true);
    TQORArea &holes = areas.Add();
    holes.BuildArea(QRegion(0, 30, 130, 40).subtracted(speckle(QRect(0, 30, 130, 40), 9, 20)), true);
    holes.SetSelected(true);
}

} // namespace

// Prepare at every zoom the viewer offers, scrolled and not, on the whole client area or
// a part of it, directly into the picture or through Qt's fills: each frame is the
// zoomed area's edge pixels in its stripes, and nothing else changes.
TEST(AreaPainter, FramesAreTheZoomedAreasEdgePixelsInTheStripes)
{
    struct Case
    {
        double zoom;
        QPoint offset;
        QRect exposed;
    };
    const Case cases[] = {
        {100, {}, QRect(0, 0, 130, 90)},        {100, {37, 11}, QRect(0, 0, 130, 90)},
        {100, {}, QRect(17, 9, 70, 41)},        {12.5, {}, QRect(0, 0, 130, 90)},
        {33, {}, QRect(0, 0, 130, 90)},         {50, {3, 1}, QRect(0, 0, 130, 90)},
        {150, {61, 40}, QRect(0, 0, 130, 90)},  {300, {130, 77}, QRect(0, 0, 130, 90)},
        {1600, {600, 310}, QRect(0, 0, 130, 90)}, {1600, {1190, 620}, QRect(5, 5, 60, 70)},
    };
    for (const Case &c : cases) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " offset " << c.offset.x() << ","
                                            << c.offset.y() << (clipped ? " through Qt's fills" : ""));
            TQORAreas areas;
            addJaggedAreas(areas);
            QImage canvas(130, 90, QImage::Format_RGB32);
            paintBackground(canvas);
            const QImage expected = expectedFrames(areas, canvas, c.zoom, c.offset, c.exposed);
            TAreaPainter painter;
            QPainter p(&canvas);
            if (clipped)
                p.setClipRect(canvas.rect());
            painter.PaintAreas(p, areas, TPictureHost::emPrepare, c.exposed, c.zoom, c.offset.x(), c.offset.y(), {});
            p.end();
            ASSERT_EQ(canvas, expected);
        }
    }
}

// The kept frames are never stale: after a change of the rectangles (an edit, its undo
// and redo), a zoom, a scroll or a deletion the painting is at once what a painter that
// never painted before gives.
TEST(AreaPainter, KeptFramesFollowEveryChangeAtOnce)
{
    TQORAreas areas;
    addJaggedAreas(areas);
    TAreaPainter painter;
    double zoom = 100;
    QPoint offset;
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        const QImage kept = paint(painter, areas, TPictureHost::emPrepare, zoom, offset);
        TAreaPainter fresh;
        EXPECT_EQ(kept, paint(fresh, areas, TPictureHost::emPrepare, zoom, offset));
        EXPECT_EQ(kept, expectedFrames(areas, grey(), zoom, offset, QRect(0, 0, 120, 80)));
    };
    check("first paint");
    TQORArea &dots = areas.GetItem(5);
    const TRectCollection before = dots.GetRectangles();
    dots.BuildArea(dots.region().united(QRegion(0, 0, 40, 30)), true);
    check("edited");
    const TRectCollection after = dots.GetRectangles();
    dots.SetRectangles(before);
    check("undone");
    dots.SetRectangles(after);
    check("redone");
    zoom = 200;
    check("zoomed in");
    offset = QPoint(31, 17);
    check("scrolled");
    offset = QPoint(100, 17);
    check("scrolled across a word of the frame's rows");
    offset = QPoint(31, 17);
    check("scrolled back");
    zoom = 50;
    offset = {};
    check("zoomed out");
    const std::size_t withAll = painter.memoryBytes();
    const QRegion deleted = areas.GetItem(5).region();
    areas.Delete(5);
    check("deleted");
    // A new area with the shape of the deleted one, as a redo makes it.
    areas.Add().BuildArea(deleted, true);
    check("its shape back in a new area");
    areas.Delete(areas.Count() - 1);
    check("deleted again");
    // The frames of areas gone are kept a while for such a return, but give way to the
    // bound.
    painter.SetMemoryLimit(0);
    check("deleted, with no room for frames not shown");
    EXPECT_LT(painter.memoryBytes(), withAll);
    painter.SetMemoryLimit(std::size_t(128) << 20);
    areas.GetItem(0).SetVisible(false);
    check("hidden");
    areas.Move(0, 3);
    check("the hidden one moved down the list");
    areas.GetItem(3).SetVisible(true);
    check("shown again between the others");
    areas.Move(4, 0);
    check("another moved to the top");
    areas.GetItem(2).BuildArea(areas.GetItem(2).region().united(QRegion(60, 40, 25, 20)), true);
    check("edited after the moves");
}

// An area deleted and made again with the region it had, as an undo and its redo do,
// is painted from the frames kept for it at every zoom shown: nothing is made anew, and
// the painting is what it was.
TEST(AreaPainter, AnAreaBackWithItsShapeIsPaintedFromItsKeptFrames)
{
    TQORAreas areas;
    addJaggedAreas(areas);
    TQORArea &wall = areas.Add();
    wall.BuildArea(speckle(QRect(0, 0, 300, 200), 5, 50), true);
    wall.SetSelected(true);
    TAreaPainter painter;
    const double zooms[] = {50, 100, 300};
    std::vector<QImage> shown;
    for (const double zoom : zooms)
        shown.push_back(paint(painter, areas, TPictureHost::emPrepare, zoom, QPoint(40, 30)));
    const std::size_t bytes = painter.memoryBytes();
    const TRectCollection rects = wall.GetRectangles();
    const QRegion shape = wall.region();

    areas.Delete(areas.Count() - 1);
    paint(painter, areas, TPictureHost::emPrepare, 300, QPoint(40, 30));
    TQORArea &again = areas.Add();
    again.SetRectangles(rects, shape);
    again.SetSelected(true);
    for (std::size_t i = 0; i < std::size(zooms); ++i)
        EXPECT_EQ(paint(painter, areas, TPictureHost::emPrepare, zooms[i], QPoint(40, 30)), shown[i]) << zooms[i];
    EXPECT_EQ(painter.memoryBytes(), bytes);
}

// A large view crosses the tiles the frames are kept in, across their rows and their
// columns, at several zooms, directly into the picture and through Qt's fills: each
// frame is still the zoomed area's edge pixels, as the display region built whole gives
// them.
TEST(AreaPainter, FramesAcrossTheTilesOfALargeViewAreTheZoomedAreasEdgePixels)
{
    TQORAreas areas;
    addJaggedAreas(areas);
    TQORArea &large = areas.Add();
    large.BuildArea(speckle(QRect(3, 0, 400, 400), 5, 55), true);
    for (const double zoom : {50.0, 100.0, 300.0, 1600.0}) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (clipped ? " through Qt's fills" : ""));
            const QPoint offset(zoom > 100 ? int(zoom) / 4 : 0, zoom > 100 ? int(zoom) : 0);
            QImage canvas = grey(TAreaPainter::kTileColumns + 150, 3 * TAreaPainter::kBandRows);
            const QRect exposed(0, 7, canvas.width() - 9, canvas.height() - 20);
            const QImage expected = expectedFrames(areas, canvas, zoom, offset, exposed);
            TAreaPainter painter;
            QPainter p(&canvas);
            if (clipped)
                p.setClipRect(canvas.rect());
            painter.PaintAreas(p, areas, TPictureHost::emPrepare, exposed, zoom, offset.x(), offset.y(), {});
            p.end();
            ASSERT_EQ(canvas, expected);
        }
    }
}

// A new zoom outlines the part in view, not the whole zoomed area nor the whole width
// of its rows; the frames kept for the zooms shown stay within the painter's bound
// (beyond it only what the last paint drew), and going back to a zoom whose tiles were
// dropped paints the same pixels.
TEST(AreaPainter, ANewZoomOutlinesThePartInViewAndKeptFramesStayWithinTheBound)
{
    TQORAreas areas;
    TQORArea &wall = areas.Add();
    wall.BuildArea(speckle(QRect(0, 0, 800, 200), 5, 50), true);
    const TAreaOutline whole = TZoomedRegion(wall.region(), 400).outline(0, 4 * 200);
    TAreaPainter painter;
    const QImage shown = paint(painter, areas, TPictureHost::emPrepare, 400, QPoint(1100, 270));
    EXPECT_EQ(shown, expectedFrames(areas, grey(), 400, QPoint(1100, 270), QRect(0, 0, 120, 80)));
    // 120 x 80 pixels in view take one tile of the area's 3,200 x 800.
    EXPECT_LT(painter.memoryBytes(), whole.memoryBytes() / 15);

    struct Step
    {
        double zoom;
        QPoint offset;
    };
    const Step steps[] = {{200, {40, 300}}, {400, {1100, 270}}, {100, {0, 100}}, {200, {40, 300}},
                          {400, {2000, 600}}, {400, {1100, 270}}, {50, {}}, {200, {40, 300}}};
    TAreaPainter unbounded, bounded;
    bounded.SetMemoryLimit(0);
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "zoom " << step.zoom);
        const QImage expected = expectedFrames(areas, grey(), step.zoom, step.offset, QRect(0, 0, 120, 80));
        EXPECT_EQ(paint(unbounded, areas, TPictureHost::emPrepare, step.zoom, step.offset), expected);
        EXPECT_EQ(paint(bounded, areas, TPictureHost::emPrepare, step.zoom, step.offset), expected);
        // With no room at all only the tiles of the last paint are kept.
        TAreaPainter fresh;
        paint(fresh, areas, TPictureHost::emPrepare, step.zoom, step.offset);
        EXPECT_LE(bounded.memoryBytes(), fresh.memoryBytes() + 8 * 1024);
    }
    EXPECT_LT(bounded.memoryBytes(), unbounded.memoryBytes() / 2);
}

// A grainy area's pixels, learnt while one zoom is shown, give the frames of the zooms
// shown after it, and they follow the area's changes: each paint is the zoomed area's
// edge pixels, as a painter that never painted before gives them, and what is learnt
// stays within the memory bound.
TEST(AreaPainter, ZoomsAfterTheFirstAreFramedFromTheAreasPixelsAsLearnt)
{
    TQORAreas areas;
    TQORArea &wall = areas.Add();
    wall.BuildArea(speckle(QRect(0, 0, 560, 160), 5, 50), true);
    wall.SetSelected(true);
    struct Step
    {
        double zoom;
        QPoint offset;
    };
    const Step steps[] = {{100, {300, 100}}, {200, {640, 230}}, {300, {950, 340}}, {110, {340, 120}},
                          {400, {1250, 450}}, {1600, {5100, 1800}}};
    TAreaPainter painter, bounded;
    bounded.SetMemoryLimit(0);
    for (const bool changed : {false, true}) {
        if (changed) {
            // A piece cut out of the middle, where the pixels were learnt: the frames
            // are those of the area as it is now.
            QRegion cut = wall.region().subtracted(QRegion(320, 110, 40, 30));
            wall.BuildArea(cut, true);
        }
        for (const Step &step : steps) {
            SCOPED_TRACE(testing::Message() << "zoom " << step.zoom << (changed ? " after a change" : ""));
            painter.ForgetFrames();
            const QImage expected = expectedFrames(areas, grey(), step.zoom, step.offset, QRect(0, 0, 120, 80));
            EXPECT_EQ(paint(painter, areas, TPictureHost::emPrepare, step.zoom, step.offset), expected);
            EXPECT_EQ(paint(bounded, areas, TPictureHost::emPrepare, step.zoom, step.offset), expected);
            TAreaPainter fresh;
            EXPECT_EQ(paint(fresh, areas, TPictureHost::emPrepare, step.zoom, step.offset), expected);
            EXPECT_LE(bounded.memoryBytes(), fresh.memoryBytes() + 8 * 1024);
        }
    }
}

namespace {

// A viewer showing a picture with the areas painted after it, as the main window does.
struct ViewerWithAreas
{
    TImageViewer viewer;
    TQORAreas areas;
    TAreaPainter painter;
    TPictureHost::TEditMode mode = TPictureHost::emPrepare;
    bool clipPainter = false; // lets Qt's fills draw the areas
    TAreaPaintOptions options;

    // `inStrips`: wired as the main window wires it, the areas drawn over each strip of
    // the picture as the viewer draws it; else all at once after the picture.
    explicit ViewerWithAreas(bool inStrips = false)
    {
        options.showBounds = true;
        QImage picture(400, 300, QImage::Format_RGB32);
        paintBackground(picture);
        viewer.resize(200, 150);
        viewer.SetBitmap(picture);
        viewer.show();
        addMixedAreas(areas);
        if (inStrips) {
            QObject::connect(&viewer, &TImageViewer::beforePaint, [this](QPainter *canvas, const QRect &exposed) {
                painter.BeginPaint(*canvas, areas, mode, exposed, viewer.zoom(), viewer.GetOffsetX(),
                                   viewer.GetOffsetY(), options);
            });
            QObject::connect(&viewer, &TImageViewer::pictureStripPainted,
                             [this](QPainter *canvas, const QRect &strip) { painter.PaintStrip(*canvas, strip); });
            QObject::connect(&viewer, &TImageViewer::afterPaint, [this] { painter.EndPaint(); });
            return;
        }
        QObject::connect(&viewer, &TImageViewer::afterPaint, [this](QPainter *canvas, const QRect &exposed) {
            if (clipPainter)
                canvas->setClipRect(exposed);
            painter.PaintAreas(*canvas, areas, mode, exposed, viewer.zoom(), viewer.GetOffsetX(),
                               viewer.GetOffsetY(), options);
        });
    }

    QImage render(QPoint at = {}, const QRegion &part = QRegion(), QSize size = {})
    {
        QImage out(size.isEmpty() ? viewer.size() : size, QImage::Format_RGB32);
        out.fill(Qt::black);
        viewer.render(&out, at, part);
        return out;
    }
};

} // namespace

// Through the viewer: whole and partial renders, at an offset, after a scroll, a zoom and
// a change of the areas, the pixels set directly agree with Qt's fills and with each other.
TEST(AreaPainter, TheViewerShowsTheSameAreasWhicheverWayTheyAreDrawn)
{
    ViewerWithAreas view;
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"as opened", [] {}},
        {"scrolled", [&] { view.viewer.ScrollTo(37, 21); }},
        {"zoomed in", [&] { view.viewer.SetZoom(200); }},
        {"zoomed out", [&] { view.viewer.SetZoom(50); }},
        {"areas changed", [&] {
             view.areas.GetItem(0).BuildArea(QRegion(QRect(100, 100, 80, 60), QRegion::Ellipse), true);
             view.areas.GetItem(2).SetSelected(false);
             view.areas.GetItem(0).SetSelected(true);
         }},
        {"colorize", [&] { view.mode = TPictureHost::emColorize; }},
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        view.clipPainter = false;
        const QImage direct = view.render();
        view.clipPainter = true;
        const QImage filled = view.render();
        view.clipPainter = false;
        ASSERT_EQ(direct, filled);
        const QImage withoutAreas = [&] {
            const TPictureHost::TEditMode mode = view.mode;
            view.mode = TPictureHost::emOriginal;
            QImage out = view.render();
            view.mode = mode;
            return out;
        }();
        EXPECT_NE(direct, withoutAreas);
        // A part, drawn at an offset into a larger picture: that part and nothing else.
        const QRect part(31, 17, 83, 61);
        const QPoint at(9, 5);
        const QImage partial = view.render(at, QRegion(part), view.viewer.size() + QSize(20, 20));
        for (int y = 0; y < partial.height(); ++y)
            for (int x = 0; x < partial.width(); ++x) {
                const QPoint source = QPoint(x, y) - at + part.topLeft();
                const QRgb want = part.contains(source) ? direct.pixel(source) : qRgb(0, 0, 0);
                ASSERT_EQ(partial.pixel(x, y), want) << x << "," << y;
            }
    }
}

// Drawn over each strip of the picture as the viewer draws it, with boxes and names, the
// areas give what they give drawn all at once after it: in both modes, at 100 % (many
// strips) and zoomed (one), whole and in two parts, scrolled, after a change.
TEST(AreaPainter, AreasDrawnOverThePicturesStripsAreThoseDrawnAfterIt)
{
    ViewerWithAreas strips(true), once;
    for (ViewerWithAreas *view : {&strips, &once}) {
        QImage picture(700, 600, QImage::Format_RGB32);
        paintBackground(picture);
        view->viewer.resize(500, 420);
        view->viewer.SetBitmap(picture);
        TQORArea &dots = view->areas.Add();
        dots.BuildArea(speckle(QRect(150, 20, 300, 330), 5, 40), true);
        dots.SetChannelName(QStringLiteral("Dots"));
        view->options.showLabels = true;
    }
    const std::pair<const char *, std::function<void(ViewerWithAreas &)>> steps[] = {
        {"as opened", [](ViewerWithAreas &) {}},
        {"scrolled", [](ViewerWithAreas &v) { v.viewer.ScrollTo(37, 21); }},
        {"colorize", [](ViewerWithAreas &v) { v.mode = TPictureHost::emColorize; }},
        {"zoomed in", [](ViewerWithAreas &v) { v.viewer.SetZoom(200); }},
        {"back at 100 %, prepare", [](ViewerWithAreas &v) {
             v.viewer.SetZoom(100);
             v.mode = TPictureHost::emPrepare;
         }},
        {"areas changed", [](ViewerWithAreas &v) {
             v.areas.GetItem(5).BuildArea(speckle(QRect(10, 100, 400, 200), 8, 55), true);
             v.areas.GetItem(5).SetSelected(true);
         }},
    };
    const QRegion parts = QRegion(31, 17, 283, 361) + QRegion(350, 300, 100, 90);
    const auto pictureAlone = [](ViewerWithAreas &v) {
        const TPictureHost::TEditMode mode = v.mode;
        v.mode = TPictureHost::emOriginal;
        QImage out = v.render();
        v.mode = mode;
        return out;
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        step(strips);
        step(once);
        const QImage drawn = strips.render();
        ASSERT_NE(drawn, pictureAlone(strips)); // the areas are there to compare
        ASSERT_EQ(drawn, once.render());
        const QPoint at = parts.boundingRect().topLeft();
        ASSERT_EQ(strips.render(at, parts), once.render(at, parts));
    }
}

namespace {

QImage filled(QRgb colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(EditModes, EachChangeKeepsAndShowsThePicturesOfItsModes)
{
    using M = TPictureHost::TEditMode;
    const QImage viewer = filled(0xFF000001), original = filled(0xFF000002), prepare = filled(0xFF000003),
                 colorize = filled(0xFF000004);
    struct Case
    {
        M from, to;
        QImage prepare, colorize, shown;
    };
    const Case cases[] = {
        {M::emOriginal, M::emPrepare, prepare, colorize, prepare},
        {M::emOriginal, M::emColorize, prepare, colorize, colorize},
        // Prepare to Colorize starts the Colorize picture from the Prepare picture.
        {M::emPrepare, M::emColorize, viewer, viewer, viewer},
        {M::emPrepare, M::emOriginal, viewer, viewer, original},
        // Colorize to Prepare keeps the Colorize picture for the next visit.
        {M::emColorize, M::emPrepare, prepare, viewer, prepare},
        {M::emColorize, M::emOriginal, prepare, viewer, original},
        // Staying shows the mode's own picture.
        {M::emColorize, M::emColorize, prepare, viewer, viewer},
        {M::emOriginal, M::emOriginal, prepare, colorize, original},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        const TModePictures p = ModeChangePictures(c.from, c.to, viewer, original, prepare, colorize);
        EXPECT_EQ(p.prepare, c.prepare);
        EXPECT_EQ(p.colorize, c.colorize);
        EXPECT_EQ(p.shown, c.shown);
    }
}
