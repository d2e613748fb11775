/*
 * Tests TImageViewer, a scrolling and zooming picture control, by rendering it into images and
 * reading the pixels back. coordinatePicture stores each pixel's own coordinates in its colour and
 * pictureCoordinate decodes them, so a rendered pixel tells which picture pixel was drawn at that
 * spot. ImageViewerTest covers coordinate mapping, zoom limits and steps, bitmap locking,
 * scrolling, painting in strips with the pictureStripPainted and afterPaint hooks, and the
 * navigator. The layout test places the viewer inside a parent window that is shown later.
 * ViewerEventsTest builds a real, active window so that focus, mouse signals and shortcut routing
 * behave as they do in the program.
 */
#include "ImageViewer.h"

#include "Exception.h"
#include "ImageNavigatorFrm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QStyle>
#include <QCoreApplication>

#include <cmath>
#include <vector>
#include <limits>
#include <utility>
#include <string_view>
#include <functional>

namespace {

// A picture whose every pixel encodes its own coordinates, so a painted view
// shows exactly which picture pixel landed where.
QImage coordinatePicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Red holds the low 8 bits of x and green the low 8 bits of y. Blue's high nibble holds x
        // >> 8 and its low nibble holds y >> 8, so coordinates up to 4095 round-trip. For example,
        // (1000, 900) is stored as red 232, green 132 and blue 0x33.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8));
    }
    return image;
}

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QPoint pictureCoordinate(QRgb c)
{
    // This reverses coordinatePicture: x = red | (high nibble of blue << 8) and y = green | (low
    // nibble of blue << 8).
    return QPoint(qRed(c) | ((qBlue(c) >> 4) << 8), qGreen(c) | ((qBlue(c) & 0xF) << 8));
}

QImage render(TImageViewer &viewer)
{
    // The image starts black, so any pixel that the render leaves untouched stays black and can be
    // checked.
    QImage out(viewer.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    viewer.render(&out);
    return out;
}

class ImageViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer.resize(400, 300);
        viewer.SetOptions(TImageViewer::ivShowNavigator);
        viewer.show();
    }
    TImageViewer viewer;
};

TEST_F(ImageViewerTest, MappingTruncates)
{
    viewer.SetBitmap(coordinatePicture(1000, 800));
    viewer.SetZoom(50);
    // The mapping divides or multiplies by zoom/100 and truncates. At 50%, workspace 101 maps to
    // image 202, and image 3 maps to 1.5, which truncates to 1. At 33%, workspace 10 maps to 30.3,
    // truncated to 30, and image 100 maps to 33.
    EXPECT_EQ(viewer.WorkspaceToImage(QPoint(101, 51)), QPoint(202, 102));
    EXPECT_EQ(viewer.ImageToWorkspace(QPoint(3, 3)), QPoint(1, 1));
    viewer.SetZoom(33);
    EXPECT_EQ(viewer.WorkspaceToImage(QPoint(10, 1)), QPoint(30, 3));
    EXPECT_EQ(viewer.ImageToWorkspace(QPoint(100, 7)), QPoint(33, 2));
    // Rectangles convert corner by corner, right and bottom exclusive.
    EXPECT_EQ(viewer.ImageToWorkspace(QRect(0, 0, 1000, 800)), QRect(0, 0, 330, 264));
    EXPECT_EQ(viewer.workspaceRect(), QRect(0, 0, 330, 264));
}

TEST_F(ImageViewerTest, ZoomRange)
{
    viewer.SetBitmap(coordinatePicture(100, 100));
    // Values below 1 or above 1600 throw, and so do negative numbers, NaN and infinity. After
    // these failures the zoom is still 100, and both limits 1 and 1600 are accepted.
    const double bad[] = {0.99, 1600.5, -5, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double zoom : bad) {
        SCOPED_TRACE(zoom);
        try {
            viewer.SetZoom(zoom);
            FAIL() << "no exception";
        } catch (const EInvalidOperation &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Zoom value can only be between 1 and 1600."));
        }
    }
    EXPECT_EQ(viewer.zoom(), 100.0);
    viewer.SetZoom(1);
    viewer.SetZoom(1600);
    EXPECT_EQ(viewer.zoom(), 1600.0);
}

TEST_F(ImageViewerTest, ZoomFactorsStepThroughTheSortedList)
{
    // The factors are given as unsorted strings and come back in numeric order: 1200 follows 100
    // rather than sorting as text. A step moves to the next listed factor beyond the current zoom,
    // so 30 goes in to 50 and out to 25. Steps stop at the list's ends, and 1 goes in to the first
    // factor, 10.
    viewer.SetZoomFactors({QStringLiteral("1600"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("25"),
                           QStringLiteral("50"), QStringLiteral("1200"), QStringLiteral("75")});
    EXPECT_EQ(viewer.ZoomFactors(),
              QStringList({"10", "25", "50", "75", "100", "1200", "1600"}));
    viewer.SetBitmap(coordinatePicture(50, 50));
    struct Step
    {
        double from;
        bool in;
        double to;
    };
    const Step steps[] = {{30, true, 50}, {30, false, 25}, {1600, true, 1600}, {10, false, 10},
                          {100, true, 1200}, {1, true, 10}, {1599, true, 1600}};
    for (const Step &s : steps) {
        viewer.SetZoom(s.from);
        s.in ? viewer.FactorZoomIn() : viewer.FactorZoomOut();
        EXPECT_EQ(viewer.zoom(), s.to) << s.from << (s.in ? " in" : " out");
    }
}

TEST_F(ImageViewerTest, NewBitmapResetsZoomUnlessLocked)
{
    viewer.SetBitmap(coordinatePicture(600, 600));
    viewer.SetZoom(200);
    QSignalSpy zoomSpy(&viewer, &TImageViewer::zoomChanged);
    // While the bitmap is locked, a new bitmap keeps the zoom and emits no zoomChanged. After
    // unlocking, a new bitmap resets the zoom to 100 and emits the signal once.
    viewer.LockBitmap();
    viewer.SetBitmap(coordinatePicture(600, 600));
    EXPECT_EQ(viewer.zoom(), 200.0);
    EXPECT_EQ(zoomSpy.count(), 0);
    viewer.UnlockBitmap(false);
    viewer.SetBitmap(coordinatePicture(300, 200));
    EXPECT_EQ(viewer.zoom(), 100.0);
    EXPECT_EQ(zoomSpy.count(), 1);
    EXPECT_EQ(viewer.pictureRect(), QRect(0, 0, 300, 200));
}

TEST_F(ImageViewerTest, SmallPictureHidesScrollBars)
{
    viewer.SetBitmap(coordinatePicture(1000, 1000));
    viewer.ScrollTo(100, 100);
    EXPECT_EQ(viewer.GetOffsetX(), 100);
    // The new picture fits inside the client, so both scroll bars hide and the earlier offsets go
    // back to 0.
    viewer.SetBitmap(coordinatePicture(200, 100));
    EXPECT_TRUE(viewer.horizontalScrollBar()->isHidden());
    EXPECT_TRUE(viewer.verticalScrollBar()->isHidden());
    EXPECT_EQ(viewer.GetOffsetX(), 0);
    EXPECT_EQ(viewer.GetOffsetY(), 0);
    EXPECT_EQ(viewer.visibleRect(), QRect(0, 0, 200, 100));
}

TEST_F(ImageViewerTest, ScrollStopsAtTheWorkspaceEdges)
{
    viewer.SetBitmap(coordinatePicture(1000, 800));
    const QRect client = viewer.CalculateClientRect();
    // A target past the end is clamped to the workspace size minus the client size. A negative
    // coordinate is ignored entirely and is not clamped to 0.
    viewer.ScrollTo(5000, 5000);
    EXPECT_EQ(viewer.visibleRect(), QRect(1000 - client.width(), 800 - client.height(), client.width(), client.height()));
    EXPECT_EQ(viewer.GetOffsetX(), 1000 - client.width());
    viewer.ScrollTo(-3, 10); // outside the workspace: ignored
    EXPECT_EQ(viewer.GetOffsetX(), 1000 - client.width());
    // The offsets follow the scroll bar's value, so moving the bar scrolls the view.
    viewer.horizontalScrollBar()->setValue(17);
    EXPECT_EQ(viewer.visibleRect().left(), 17);
    EXPECT_EQ(viewer.GetOffsetX(), 17);
}

TEST_F(ImageViewerTest, ZoomKeepsTheTopLeftPicturePoint)
{
    viewer.SetBitmap(coordinatePicture(2000, 2000));
    viewer.ScrollTo(300, 200);
    // Doubling the zoom doubles the offsets, from 300,200 to 600,400, so the picture point at the
    // top-left stays in place.
    viewer.SetZoom(200);
    EXPECT_EQ(viewer.GetOffsetX(), 600);
    EXPECT_EQ(viewer.GetOffsetY(), 400);
    // ZoomAt centres the given picture point: at 400%, image point 1000 becomes workspace 4000,
    // and half the visible size lies on each side of it.
    viewer.ZoomAt(400, 1000, 1000);
    const QRect vis = viewer.visibleRect();
    EXPECT_EQ(vis.left(), 4000 - vis.width() / 2);
    EXPECT_EQ(vis.top(), 4000 - vis.height() / 2);
}

TEST_F(ImageViewerTest, ZoomToFitClampsAndIgnoresAnEmptyClient)
{
    viewer.SetBitmap(coordinatePicture(800, 300));
    viewer.ZoomToFit();
    EXPECT_DOUBLE_EQ(viewer.zoom(), 50.0); // width decides: 800 / 400
    // Fitting 40000 pixels would need a zoom below 1%, so the zoom stops at 1. Fitting 2 pixels
    // would need more than 1600%, so it stops at 1600. With a 0 x 0 client, ZoomToFit leaves the
    // zoom unchanged.
    viewer.SetBitmap(coordinatePicture(40000, 10));
    viewer.ZoomToFit();
    EXPECT_EQ(viewer.zoom(), 1.0);
    viewer.SetBitmap(coordinatePicture(2, 2));
    viewer.ZoomToFit();
    EXPECT_EQ(viewer.zoom(), 1600.0);
    viewer.SetZoom(100);
    viewer.resize(0, 0);
    viewer.ZoomToFit();
    EXPECT_EQ(viewer.zoom(), 100.0);
}

TEST_F(ImageViewerTest, PaintsTheVisiblePartAtEachZoom)
{
    viewer.SetBitmap(coordinatePicture(1000, 900));
    // The list includes 300%, where picture pixels do not map onto powers of two.
    for (double zoom : {100.0, 200.0, 400.0, 300.0}) {
        SCOPED_TRACE(zoom);
        viewer.SetZoom(zoom);
        viewer.ScrollTo(123, 77);
        const QImage out = render(viewer);
        const QRect client = viewer.CalculateClientRect();
        // The samples include the last client pixel, which checks that the right and bottom edges
        // are drawn correctly.
        for (QPoint c : {QPoint(0, 0), QPoint(1, 1), QPoint(37, 19), QPoint(client.width() - 1, client.height() - 1)}) {
            const QPoint workspace = c + QPoint(viewer.GetOffsetX(), viewer.GetOffsetY());
            EXPECT_EQ(pictureCoordinate(out.pixel(c)), viewer.WorkspaceToImage(workspace)) << c.x() << "," << c.y();
        }
    }
}

TEST_F(ImageViewerTest, PartialRepaintMatchesFullPaint)
{
    viewer.SetBitmap(coordinatePicture(1000, 900));
    viewer.SetZoom(300);
    viewer.ScrollTo(101, 53);
    const QImage full = render(viewer);
    QImage part(viewer.size(), QImage::Format_RGB32);
    part.fill(Qt::black);
    // Only a 61 x 29 region is rendered, at target offset 37,11, so its pixels land where they
    // would in a full render and can be compared directly.
    viewer.render(&part, QPoint(37, 11), QRegion(37, 11, 61, 29));
    EXPECT_EQ(part.copy(37, 11, 61, 29), full.copy(37, 11, 61, 29));
}

TEST_F(ImageViewerTest, BackgroundOutsideThePicture)
{
    viewer.SetBitmap(coordinatePicture(50, 40));
    const QImage out = render(viewer);
    EXPECT_EQ(pictureCoordinate(out.pixel(49, 39)), QPoint(49, 39));
    // Outside the 50 x 40 picture, the view is filled with the palette's window colour.
    EXPECT_EQ(out.pixel(60, 20), viewer.palette().window().color().rgb());
}

TEST_F(ImageViewerTest, PaintsTheStripsOutsideTheClientArea)
{
    viewer.SetOptions(TImageViewer::ivShowNavigator | TImageViewer::ivShowUtilities);
    viewer.SetBitmap(coordinatePicture(50, 40));
    QImage out(viewer.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    // Empty render flags draw neither the background nor the children. The strip below the client
    // area must therefore come from the viewer's own painting.
    viewer.render(&out, QPoint(), QRegion(), {}); // the control alone, without its children
    const QRect client = viewer.CalculateClientRect();
    ASSERT_LT(client.height(), viewer.height());
    EXPECT_EQ(out.pixel(5, viewer.height() - 2), viewer.palette().window().color().rgb());
}

// With someone drawing over the picture's strips, each strip has its picture when it is
// told; the strips run from the top down over the exposed area once (at other zooms
// the exposed area is one); and the view shows the picture pixel for pixel, inside the
// part rendered (two rectangles) and nowhere else.
TEST_F(ImageViewerTest, StripsCoverTheExposedAreaOnceEachWithItsPicture)
{
    viewer.resize(900, 700);
    const QImage picture = coordinatePicture(1000, 900);
    viewer.SetBitmap(picture);
    const QRect client = viewer.CalculateClientRect();
    for (const double zoom : {100.0, 300.0}) {
        // The exposed area is either the whole client or two separate rectangles, which are
        // rendered as they are and not as their bounding box.
        for (const QRegion &exposed : {QRegion(client), QRegion(37, 11, 161, 429) + QRegion(300, 200, 250, 90)}) {
            SCOPED_TRACE(testing::Message() << zoom << " % " << exposed.rectCount() << " rectangles");
            viewer.SetZoom(zoom);
            viewer.ScrollTo(123, 77);
            const QImage plain = render(viewer);
            QImage out(viewer.size(), QImage::Format_RGB32);
            out.fill(Qt::black);
            std::vector<QRect> strips;
            bool pictureThere = true;
            const QMetaObject::Connection connection = QObject::connect(
                &viewer, &TImageViewer::pictureStripPainted, [&](QPainter *, const QRect &strip) {
                    strips.push_back(strip);
                    for (const QRect &r : exposed & strip)
                        pictureThere = pictureThere && out.copy(r) == plain.copy(r);
                });
            viewer.render(&out, exposed.boundingRect().topLeft(), exposed); // widget pixels where they are
            QObject::disconnect(connection);
            EXPECT_TRUE(pictureThere);
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) {
                    const QPoint at(x, y);
                    // Pixels outside the exposed region must stay black, and pixels inside it must
                    // equal the plain render.
                    const QRgb want = !exposed.contains(at) ? qRgb(0, 0, 0) : plain.pixel(at);
                    ASSERT_EQ(out.pixel(at), want) << x << "," << y;
                }
            // At 100% the rendered pixels are the picture's pixels shifted by the scroll offset.
            // At 300% the exposed area is expected in a single strip.
            if (zoom == 100.0) {
                const QPoint offset(viewer.GetOffsetX(), viewer.GetOffsetY());
                for (const QRect &r : exposed & client)
                    EXPECT_EQ(plain.copy(r), picture.copy(r.translated(offset)));
            } else {
                EXPECT_EQ(strips.size(), 1u);
            }
            ASSERT_FALSE(strips.empty());
            // The strips must follow one another without gaps, from the top of the exposed bounds
            // clipped to the client down to its bottom. Each strip spans the full width of those
            // bounds.
            const QRect bounds = exposed.boundingRect() & client;
            int next = bounds.top();
            for (const QRect &strip : strips) {
                EXPECT_EQ(strip.top(), next);
                EXPECT_EQ(strip.left(), bounds.left());
                EXPECT_EQ(strip.width(), bounds.width());
                next = strip.bottom() + 1;
            }
            EXPECT_EQ(next, bounds.bottom() + 1);
        }
    }
}

// A hook may set another, smaller picture while the strips are drawn: the paint goes on
// with the picture it began with, and the next one shows the new picture.
TEST_F(ImageViewerTest, APictureSetBetweenStripsWaitsForTheNextPaint)
{
    viewer.resize(900, 700);
    const QImage first = coordinatePicture(1000, 900);
    viewer.SetBitmap(first);
    int strips = 0;
    const QMetaObject::Connection swap =
        QObject::connect(&viewer, &TImageViewer::pictureStripPainted, [&](QPainter *, const QRect &) {
            // On the first strip the hook replaces the bitmap with a small magenta picture. The
            // paint in progress must go on drawing the 1000 x 900 picture.
            if (++strips == 1)
                viewer.SetBitmap(filled(20, 10, qRgb(255, 0, 255)));
        });
    const QImage out = render(viewer);
    QObject::disconnect(swap);
    ASSERT_GT(strips, 1);
    const QRect client = viewer.CalculateClientRect();
    // At 100% with no scrolling, the client region equals the same region of the first picture.
    EXPECT_EQ(out.copy(client), first.copy(client));
    // The next render shows the magenta picture that was set during the previous paint.
    EXPECT_EQ(render(viewer).pixel(client.topLeft() + QPoint(5, 5)), qRgb(255, 0, 255));
}

// A hook that leaves the painter clipped, or drawing otherwise than over, after the first
// strip gets the rest of the picture drawn as Qt draws it with that painter: inside the
// clip only, or not at all.
TEST_F(ImageViewerTest, StripsAfterAHookChangedThePainterHonourIt)
{
    viewer.resize(900, 700);
    viewer.SetBitmap(coordinatePicture(1000, 900));
    const QRect client = viewer.CalculateClientRect();
    const QImage plain = render(viewer);
    const QRect clip(100, 250, 300, 200);
    const std::pair<const char *, std::function<void(QPainter &)>> changes[] = {
        {"clipped", [&](QPainter &p) { p.setClipRect(clip); }},
        {"drawing nothing", [](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Destination); }},
    };
    // After the first strip, one hook clips the painter and the other switches it to Destination
    // mode. The rest of the picture then appears only inside the clip, or not at all, and the
    // undrawn pixels stay black.
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        QRect first;
        const QMetaObject::Connection hook =
            QObject::connect(&viewer, &TImageViewer::pictureStripPainted, [&](QPainter *p, const QRect &strip) {
                if (first.isNull()) {
                    first = strip;
                    change(*p);
                }
            });
        const QImage out = render(viewer);
        QObject::disconnect(hook);
        // This check makes sure the change happens above the clip's rows, so the test can tell the
        // two parts apart.
        ASSERT_LT(first.bottom(), clip.top()); // the change comes before the clip's rows
        const bool clipped = std::string_view(name) == "clipped";
        for (int y = client.top(); y <= client.bottom(); ++y)
            for (int x = client.left(); x <= client.right(); ++x) {
                const QPoint at(x, y);
                const bool drawn = y <= first.bottom() || (clipped && clip.contains(at));
                ASSERT_EQ(out.pixel(at), drawn ? plain.pixel(at) : qRgb(0, 0, 0)) << x << "," << y;
            }
    }
}

TEST_F(ImageViewerTest, HooksRunWithTheBitmapLocked)
{
    viewer.SetBitmap(coordinatePicture(100, 100));
    viewer.SetZoom(200);
    bool lockedInHook = false;
    // The bitmap is locked while afterPaint runs, so the SetBitmap call inside the hook keeps the
    // zoom at 200. The lock is released once painting ends.
    QObject::connect(&viewer, &TImageViewer::afterPaint, [&](QPainter *p) {
        lockedInHook = viewer.isBitmapLocked();
        p->fillRect(0, 0, 2, 2, Qt::magenta);
        viewer.SetBitmap(coordinatePicture(10, 10)); // must not reset the zoom mid-paint
    });
    const QImage out = render(viewer);
    EXPECT_TRUE(lockedInHook);
    EXPECT_FALSE(viewer.isBitmapLocked());
    EXPECT_EQ(out.pixel(0, 0), QColor(Qt::magenta).rgb());
    EXPECT_EQ(viewer.zoom(), 200.0);
}

TEST_F(ImageViewerTest, NavigatorFitsThePictureAndClampsItsRectangle)
{
    viewer.SetBitmap(coordinatePicture(1000, 500));
    viewer.ScrollTo(100, 50);
    TImageNavigatorFrm *nav = viewer.ImageNavigator();
    viewer.ShowNavigator();
    const QSize box = nav->pbImage()->size();
    // The 1000 x 500 picture is fitted to the box's width, so the navigator picture is half as
    // tall as it is wide. Its scale in percent is the box width times 100 / 1000.
    EXPECT_EQ(nav->pictureRect(), QRect(0, 0, box.width(), int(std::trunc(box.width() / 2.0))));
    EXPECT_DOUBLE_EQ(nav->scale(), box.width() * 100.0 / 1000);
    const QRect view = nav->viewRect();
    // The view rectangle's left edge is the viewer's offset, 100, times the scale in percent
    // divided by 100, truncated.
    EXPECT_EQ(view.left(), int(std::trunc(100 * nav->scale() * 0.01)));

    // Drag the rectangle far right: it stays inside the picture.
    const QPoint grab = view.center();
    QTest::mousePress(nav->pbImage(), Qt::LeftButton, {}, grab);
    QTest::mouseMove(nav->pbImage(), grab + QPoint(5, 0));
    EXPECT_EQ(nav->viewRect().left(), view.left() + 5);
    // The much larger drag leaves the left edge where the 5-pixel move put it, and the rectangle
    // stays inside the picture.
    QTest::mouseMove(nav->pbImage(), grab + QPoint(500, 0));
    EXPECT_EQ(nav->viewRect().left(), view.left() + 5);
    EXPECT_TRUE(nav->pictureRect().contains(nav->viewRect()));
    QTest::mouseRelease(nav->pbImage(), Qt::LeftButton, {}, grab + QPoint(500, 0));
    // Hot tracking scrolled the viewer to the rectangle's picture position.
    const int pictureLeft = int(std::trunc(nav->viewRect().left() * 100.0 / nav->scale()));
    EXPECT_EQ(viewer.GetOffsetX(), pictureLeft);
    nav->hide();
}

TEST_F(ImageViewerTest, NavigatorShowsASmallPictureAtItsOwnSize)
{
    viewer.SetBitmap(coordinatePicture(60, 30));
    viewer.ShowNavigator();
    // A picture smaller than the box is not enlarged: it is shown at 100%.
    EXPECT_EQ(viewer.ImageNavigator()->pictureRect(), QRect(0, 0, 60, 30));
    EXPECT_EQ(viewer.ImageNavigator()->scale(), 100.0);
    viewer.ImageNavigator()->hide();
}

} // namespace

namespace {

// Laid out while hidden, as in a window that shows it only once a picture is open.
TEST(ImageViewerLayout, TheScrollBarReachesTheNavigatorButtonWhenShownLater)
{
    // Both option sets are tried. With the utilities shown, the bar's width is not checked, but
    // its right end and its row are.
    for (const auto options : {TImageViewer::TImageViewerOptions(TImageViewer::ivShowNavigator),
                               TImageViewer::ivShowNavigator | TImageViewer::ivShowUtilities}) {
        SCOPED_TRACE(int(options));
        QWidget top;
        top.resize(500, 400);
        TImageViewer viewer(&top);
        viewer.setGeometry(0, 0, 500, 400);
        viewer.SetOptions(options);
        viewer.SetBitmap(coordinatePicture(1200, 900));
        top.show();
        // Processing events lets the layout that was deferred while the window was hidden run
        // after show().
        QCoreApplication::processEvents();
        const int ext = viewer.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &viewer);
        const QScrollBar *bar = viewer.horizontalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        // The bar's right end lies one scroll-bar extent short of the viewer's right edge, and its
        // top lies one extent above the bottom edge.
        EXPECT_EQ(bar->mapTo(&viewer, QPoint(bar->width(), 0)).x(), 500 - ext);
        EXPECT_EQ(bar->mapTo(&viewer, QPoint(0, 0)).y(), 400 - ext);
        if (!options.testFlag(TImageViewer::ivShowUtilities)) {
            EXPECT_EQ(bar->width(), 500 - ext);
        }
    }
}

} // namespace

namespace {

// A window with a menu shortcut, the viewer and a second control to focus.
class ViewerEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        top.resize(400, 300);
        // The viewer, the line edit and the action are all children of top, which owns them and
        // deletes them with itself.
        viewer = new TImageViewer(&top);
        viewer->setGeometry(0, 0, 300, 300);
        viewer->SetBitmap(coordinatePicture(100, 100));
        other = new QLineEdit(&top);
        other->setGeometry(300, 0, 100, 20);
        save = new QAction(&top);
        save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        top.addAction(save);
        QObject::connect(save, &QAction::triggered, [this] { ++saves; });
        top.show();
        top.activateWindow();
        // Focus and window-level shortcuts need an active window, so setup fails if the window
        // never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    }

    QWidget top;
    TImageViewer *viewer = nullptr;
    QLineEdit *other = nullptr;
    QAction *save = nullptr;
    int saves = 0;
};

TEST_F(ViewerEventsTest, MouseSignalsCarryClientPixelsAndTheShiftState)
{
    viewer->SetBitmap(coordinatePicture(1000, 1000));
    viewer->ScrollTo(200, 100);
    QList<QVariantList> events;
    QObject::connect(viewer, &TImageViewer::mousePressed, [&](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        events.append({QStringLiteral("down"), int(b), int(s), x, y});
    });
    QObject::connect(viewer, &TImageViewer::mouseMoved, [&](Qt::KeyboardModifiers s, int x, int y) {
        events.append({QStringLiteral("move"), int(s), x, y});
    });
    QObject::connect(viewer, &TImageViewer::mouseReleased, [&](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        events.append({QStringLiteral("up"), int(b), int(s), x, y});
    });
    int doubles = 0;
    QObject::connect(viewer, &TImageViewer::doubleClicked, [&] { ++doubles; });

    // The viewer is scrolled by 200,100, yet the signals report 10,20 and 15,25. The coordinates
    // are client pixels, not workspace or picture points.
    QTest::mousePress(viewer, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseMove(viewer, QPoint(15, 25));
    QTest::mouseRelease(viewer, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 25));
    QTest::mouseDClick(viewer, Qt::LeftButton, {}, QPoint(30, 30));

    // At least three events are required, because the double click also adds press and release
    // events after these three.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.at(0), (QVariantList{QStringLiteral("down"), int(Qt::LeftButton), int(Qt::ShiftModifier), 10, 20}));
    // The move is sent without modifiers, so its modifier value is 0.
    EXPECT_EQ(events.at(1), (QVariantList{QStringLiteral("move"), 0, 15, 25}));
    EXPECT_EQ(events.at(2), (QVariantList{QStringLiteral("up"), int(Qt::LeftButton), int(Qt::ShiftModifier), 15, 25}));
    EXPECT_EQ(doubles, 1);
    EXPECT_TRUE(viewer->hasFocus());
}

// Plain and shifted keys are the viewer's (tool shortcuts, the tools' own keys) even
// when an action has them; keys with Ctrl or Alt reach the menus.
TEST_F(ViewerEventsTest, PlainKeysAreTheViewersAndKeysWithCtrlOrAltReachTheMenus)
{
    QList<int> keys;
    QObject::connect(viewer, &TImageViewer::keyPressed, [&](QKeyEvent *e) {
        if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt && e->key() != Qt::Key_Shift)
            keys.append(e->key());
    });
    viewer->setFocus();
    const struct
    {
        const char *shortcut;
        Qt::KeyboardModifiers modifiers;
        bool menus;
    } rows[] = {
        {"S", Qt::NoModifier, false},
        {"Shift+S", Qt::ShiftModifier, false},
        {"Ctrl+S", Qt::ControlModifier, true},
        {"Alt+S", Qt::AltModifier, true},
        {"Ctrl+Alt+S", Qt::ControlModifier | Qt::AltModifier, true},
    };
    // Only Ctrl, Alt and Ctrl+Alt reach the action, so the loop adds three saves. The keyClick
    // sent with the line edit focused adds the fourth.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shortcut);
        save->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
        const int savesBefore = saves;
        const qsizetype keysBefore = keys.size();
        QTest::keyClick(viewer, Qt::Key_S, row.modifiers);
        EXPECT_EQ(saves, savesBefore + (row.menus ? 1 : 0));
        EXPECT_EQ(keys.size(), keysBefore + (row.menus ? 0 : 1));
    }

    // With another control focused the shortcut works too.
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    other->setFocus();
    QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 4);
}

TEST_F(ViewerEventsTest, PaintingTellsTheExposedRectangle)
{
    QRect exposed;
    QObject::connect(viewer, &TImageViewer::afterPaint, [&](QPainter *, const QRect &r) { exposed = r; });
    // repaint() with a rectangle makes afterPaint report exactly that exposed rectangle.
    viewer->repaint(QRect(5, 6, 20, 10));
    EXPECT_EQ(exposed, QRect(5, 6, 20, 10));
}

} // namespace
