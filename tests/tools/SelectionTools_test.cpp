/*
 * Drives the rectangle, ellipse, polygon and freehand selection tools of a tool palette with
 * simulated mouse and key events against a fake picture host, then checks the areas' rectangles
 * and regions, the recorded selection changes, the host's modified and repaint counts, the cursors
 * and the painted marquee. Every test builds a fresh host, toolbars and palette, and the global
 * SelectionCombineMode is reset around each test because all tools read it. Parameterised tables
 * cover the four combine modes with and without a selected area, fixed-size marquees at several
 * zooms, and commits on areas of many rectangles. Those large commits are watched through
 * THeldWork, whose callback checks that the timers keep running and the wait cursor shows while
 * the area still holds its old shape.
 */
#include "EllipseSelectionTool.h"
#include "Checkerboard.h"
#include "FakePictureHost.h"
#include "FreehandSelectionTool.h"
#include "HeldWork.h"
#include "PolygonSelectionTool.h"
#include "RectSelectionTool.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"
#include "toolWndTools.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <ostream>

namespace {

// The state a held left button reports on press and move; releases pass an empty state because the
// button is up by then.
constexpr TShiftState kLeft = TShiftStateFlag::ssLeft;

class SelectionToolsTest : public ::testing::Test
{
protected:
    // SelectionCombineMode is global and shared by every tool, so a test that changes it must not
    // leak its mode into the next one; scmAdd is the mode the tests assume when they set none.
    void SetUp() override { SelectionCombineMode = scmAdd; }
    void TearDown() override { SelectionCombineMode = scmAdd; }

    template <typename Tool>
    Tool &tool(int index)
    {
        // dynamic_cast to a reference throws std::bad_cast if the palette holds another tool type
        // at that index, so a wrong index fails the test instead of misbehaving.
        return dynamic_cast<Tool &>(*palette.Tool(index));
    }

    // Press, one move to the integer midpoint, a move to the end and a release there; for (50,50)
    // to (150,150) the middle move goes to (100,100).
    static void drag(TBaseDrawingTool &tool, QPoint from, QPoint to)
    {
        tool.MouseDown(Qt::LeftButton, kLeft, from.x(), from.y());
        tool.MouseMove(kLeft, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        tool.MouseMove(kLeft, to.x(), to.y());
        tool.MouseUp(Qt::LeftButton, TShiftState(), to.x(), to.y());
    }
    // Press and release at one point with no move between, so a tool sees no drag.
    static void click(TBaseDrawingTool &tool, QPoint p)
    {
        tool.MouseDown(Qt::LeftButton, kLeft, p.x(), p.y());
        tool.MouseUp(Qt::LeftButton, TShiftState(), p.x(), p.y());
    }
    // A double click as the viewer reports it: press, release, the second press marked
    // ssDouble, the double-click notification, release.
    static void doubleClick(TBaseDrawingTool &tool, QPoint p)
    {
        click(tool, p);
        tool.MouseDown(Qt::LeftButton, kLeft | TShiftStateFlag::ssDouble, p.x(), p.y());
        tool.DblClick();
        tool.MouseUp(Qt::LeftButton, TShiftState(), p.x(), p.y());
    }

    QImage render()
    {
        // Filled black first, so any pixel the viewer leaves unpainted stays distinguishable from
        // the grey picture.
        QImage out(host.viewer()->size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        host.viewer()->render(&out);
        return out;
    }

    FakePictureHost host;
    TfrmToolToolBars toolBars;
    // Declared after host and toolBars, so both are constructed before the palette that is built
    // on them.
    TtoolWndTools palette{nullptr, host, toolBars};
};

// Area (0,0)-(100,100); a marquee dragged from (50,50) to (150,150) at zoom 100 covers
// (50,50)-(150,150), right and bottom exclusive.
struct CombineCase
{
    // Used by PrintTo as an index into four names, so it must lie in 0 to 3.
    int mode;
    bool areaSelected;
    // Expected size of the target area's region: the 100 x 100 wall has 10000 pixels and the
    // marquee's overlap with it is 50 x 50 = 2500, so add gives 10000 + 10000 - 2500 = 17500,
    // subtract 7500 and intersect 2500.
    qint64 pixels;
};

// Lets gtest print a case as, for example, "add with area" in failure messages instead of raw
// bytes.
void PrintTo(const CombineCase &c, std::ostream *os)
{
    static const char *const modes[] = {"new", "add", "subtract", "intersect"};
    *os << modes[c.mode] << (c.areaSelected ? " with area" : " without area");
}

class CombineTable : public SelectionToolsTest, public ::testing::WithParamInterface<CombineCase>
{
};

TEST_P(CombineTable, DraggedRectangleMeetsTheSelectedArea)
{
    const CombineCase c = GetParam();
    TQORArea &wall = host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 100, 100), c.areaSelected);
    SelectionCombineMode = c.mode;
    // The mode stays in force for the whole drag, because the tool reads it when it commits.
    drag(tool<TRectSelectionTool>(tiRectangle), {50, 50}, {150, 150});

    TQORArea *target = host.GetSelectedArea();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(pixelCount(target->region()), c.pixels);
    ASSERT_EQ(host.changes.size(), 1);
    const TSelectionChange &change = host.changes.first();
    EXPECT_EQ(change.area, target->id());
    // The recorded "after" must equal the area's rectangles exactly, so an undo step restores the
    // very shape committed.
    EXPECT_EQ(change.after, target->GetRectangles());
    EXPECT_EQ(host.modifiedCount, c.areaSelected ? 1 : 2); // a new area counts its own
    EXPECT_GE(host.repaintCount, 1);
    if (c.areaSelected) {
        EXPECT_EQ(target, &wall);
        EXPECT_FALSE(change.newArea);
        EXPECT_EQ(change.before.rects(), (std::vector<tw::ExclusiveRect>{{0, 0, 100, 100}}));
        EXPECT_TRUE(host.added.isEmpty());
        EXPECT_EQ(host.areas()->Count(), 1);
    } else {
        // No area selected: a new one, named after its place, even when the mode leaves
        // it empty.
        EXPECT_NE(target, &wall);
        // The wall is the first area, so the new one takes the second place's name.
        EXPECT_EQ(target->GetChannelName(), QStringLiteral("Area 2"));
        EXPECT_TRUE(change.newArea);
        EXPECT_EQ(change.before.Count(), 0);
        EXPECT_EQ(host.added, QList<TQORArea::Id>{target->id()});
        // The wall keeps all its 100 x 100 pixels because it was never selected.
        EXPECT_EQ(pixelCount(wall.region()), 10000);
    }
}

// Without a selected area, new and add both give just the 100 x 100 marquee, while subtract and
// intersect leave the new area empty.
INSTANTIATE_TEST_SUITE_P(SelectionTools, CombineTable,
                         ::testing::Values(CombineCase{scmNew, true, 10000}, CombineCase{scmAdd, true, 17500},
                                           CombineCase{scmSubtract, true, 7500},
                                           CombineCase{scmIntersect, true, 2500}, CombineCase{scmNew, false, 10000},
                                           CombineCase{scmAdd, false, 10000}, CombineCase{scmSubtract, false, 0},
                                           CombineCase{scmIntersect, false, 0}));

TEST_F(SelectionToolsTest, WithoutAreasSubtractAndIntersectMakeAnEmptyArea1)
{
    for (const int mode : {scmSubtract, scmIntersect}) {
        SCOPED_TRACE(mode);
        // Cleared on every round so the area made by the previous mode does not count, and the new
        // area is named "Area 1" again.
        host.areas()->Clear();
        host.changes.clear();
        SelectionCombineMode = mode;
        drag(tool<TRectSelectionTool>(tiRectangle), {50, 50}, {150, 150});
        ASSERT_EQ(host.areas()->Count(), 1);
        const TQORArea &area = host.areas()->GetItem(0);
        EXPECT_EQ(area.GetChannelName(), QStringLiteral("Area 1"));
        EXPECT_TRUE(area.GetSelected());
        EXPECT_EQ(area.GetRectangles().Count(), 0);
        ASSERT_EQ(host.changes.size(), 1);
        EXPECT_TRUE(host.changes.first().newArea);
    }
}

TEST_F(SelectionToolsTest, NewAreaNameSkipsANameInUse)
{
    // One area left after deleting the first of two: "Area 2" is taken.
    host.addRectArea(QStringLiteral("Area 2"), QRect(0, 0, 10, 10), false);
    // With one area present the next place would be "Area 2", which is taken, so the name moves on
    // to "Area 3".
    drag(tool<TRectSelectionTool>(tiRectangle), {50, 50}, {150, 150});
    ASSERT_EQ(host.areas()->Count(), 2);
    EXPECT_EQ(host.areas()->GetItem(1).GetChannelName(), QStringLiteral("Area 3"));
}

TEST_F(SelectionToolsTest, SelectionIsClippedToThePicture)
{
    // At 25 % the 1000 x 800 picture fills 250 x 200 client pixels; the marquee runs
    // past its right and bottom edges.
    host.viewer()->SetZoom(25);
    host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 100, 100), true);
    SelectionCombineMode = scmNew;
    // At 25 % the client point (200,150) is picture (800,600) and (390,290) is (1560,1160);
    // clipping to the 1000 x 800 picture leaves (800,600)-(1000,800).
    drag(tool<TRectSelectionTool>(tiRectangle), {200, 150}, {390, 290});
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(host.areas()->GetItem(0).GetRectangles().rects(),
              (std::vector<tw::ExclusiveRect>{{800, 600, 1000, 800}}));
}

// One fixed-size marquee: the zoom, the client points of press and move, and the expected picture
// rectangle with right and bottom exclusive.
struct FixedCase
{
    double zoom;
    QPoint press;
    QPoint move;
    tw::ExclusiveRect expected;
};

void PrintTo(const FixedCase &c, std::ostream *os)
{
    *os << "zoom " << c.zoom << " press " << c.press.x() << "," << c.press.y() << " move " << c.move.x() << ","
        << c.move.y();
}

class FixedSizeTable : public SelectionToolsTest, public ::testing::WithParamInterface<FixedCase>
{
};

TEST_P(FixedSizeTable, MarqueeKeepsItsSizeInPicturePixels)
{
    const FixedCase c = GetParam();
    host.viewer()->SetZoom(c.zoom);
    auto &rect = tool<TRectSelectionTool>(tiRectangle);
    // Index 1 of the style box is the style that makes FixedSize() true, as the assertion below
    // checks.
    toolBars.tbRectSelection.cbSelectionStyle->setCurrentIndex(1);
    ASSERT_TRUE(rect.FixedSize());
    // Press and move both count here; the release happens at the move's point, so the marquee's
    // top-left is where the mouse last was.
    rect.MouseDown(Qt::LeftButton, kLeft, c.press.x(), c.press.y());
    rect.MouseMove(kLeft, c.move.x(), c.move.y());
    rect.MouseUp(Qt::LeftButton, TShiftState(), c.move.x(), c.move.y());
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(host.areas()->GetItem(0).GetRectangles().rects(), std::vector<tw::ExclusiveRect>{c.expected});
}

// At zoom 10 the client point (50,40) is picture (500,400) and the 64 x 64 marquee ends at
// (564,464); at zoom 30, 50 / 0.3 = 166.7 and 40 / 0.3 = 133.3 are truncated to 166 and 133.
INSTANTIATE_TEST_SUITE_P(SelectionTools, FixedSizeTable,
                         ::testing::Values(FixedCase{10, {50, 40}, {50, 40}, {500, 400, 564, 464}},
                                           // The top-left corner follows the mouse.
                                           FixedCase{10, {50, 40}, {60, 45}, {600, 450, 664, 514}},
                                           FixedCase{30, {50, 40}, {50, 40}, {166, 133, 230, 197}},
                                           FixedCase{100, {5, 7}, {5, 7}, {5, 7, 69, 71}}));

TEST_F(SelectionToolsTest, FixedSizeEditsFollowTheStyleBox)
{
    // The ellipse tool's bar, checked by its object name to be a different widget from the
    // rectangle tool's.
    const TMarqueeToolBar &bar = toolBars.tbEllipseSelection;
    EXPECT_EQ(bar.cbSelectionStyle->objectName(), QStringLiteral("cbSelectionStyle1"));
    EXPECT_EQ(bar.cbSelectionStyle->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(bar.edtWidth->text(), QStringLiteral("64"));
    // In the normal style the size edits stay disabled; they become enabled only once the fixed
    // style is chosen.
    for (QWidget *w : {static_cast<QWidget *>(bar.edtWidth), static_cast<QWidget *>(bar.lblHeight)})
        EXPECT_FALSE(w->isEnabled());
    bar.cbSelectionStyle->setCurrentIndex(1);
    EXPECT_TRUE(tool<TEllipseSelectionTool>(tiEllipse).FixedSize());
    for (QWidget *w : {static_cast<QWidget *>(bar.edtWidth), static_cast<QWidget *>(bar.lblHeight)})
        EXPECT_TRUE(w->isEnabled());
    // The rectangle tool's bar is its own.
    EXPECT_FALSE(tool<TRectSelectionTool>(tiRectangle).FixedSize());
}

TEST_F(SelectionToolsTest, FixedSizeThatIsNoNumberRaisesAndMarksNothing)
{
    auto &rect = tool<TRectSelectionTool>(tiRectangle);
    toolBars.tbRectSelection.cbSelectionStyle->setCurrentIndex(1);
    // The width is left at its default, so only the height text is invalid.
    toolBars.tbRectSelection.edtHeight->setText(QStringLiteral("6x4"));
    try {
        rect.MouseDown(Qt::LeftButton, kLeft, 10, 10);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'6x4' is not a valid integer value"));
    }
    // The viewer still delivers the release after the press threw; the tool must not be left
    // dragging, and nothing may be committed.
    rect.MouseUp(Qt::LeftButton, TShiftState(), 10, 10);
    EXPECT_FALSE(rect.isDragging());
    EXPECT_EQ(host.areas()->Count(), 0);
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(SelectionToolsTest, HugeFixedSizeEndsAtThePictureEdge)
{
    auto &rect = tool<TRectSelectionTool>(tiRectangle);
    toolBars.tbRectSelection.cbSelectionStyle->setCurrentIndex(1);
    // 300 + 2147483647 lies outside int range; the expected marquee still ends at the picture
    // edge.
    toolBars.tbRectSelection.edtWidth->setText(QStringLiteral("2147483647"));
    toolBars.tbRectSelection.edtHeight->setText(QStringLiteral("2147483647"));
    click(rect, {300, 200});
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(host.areas()->GetItem(0).GetRectangles().rects(),
              (std::vector<tw::ExclusiveRect>{{300, 200, 1000, 800}}));

}

TEST_F(SelectionToolsTest, ClickWithoutDragMarksNothing)
{
    // A stray click must not wipe the selected area's shape in New mode, nor add an
    // empty area when none is selected.
    TQORArea &wall = host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 100, 100), true);
    SelectionCombineMode = scmNew;
    // Each tool gets the input that would finish it; the polygon needs a double click because a
    // single click only adds a point.
    click(tool<TRectSelectionTool>(tiRectangle), {50, 50});
    click(tool<TEllipseSelectionTool>(tiEllipse), {50, 50});
    doubleClick(tool<TPolygonSelectionTool>(tiPolygon), {50, 50});
    click(tool<TFreehandSelectionTool>(tiFreehand), {50, 50});
    EXPECT_EQ(pixelCount(wall.region()), 10000);
    // With no area selected, a click must not create an empty area either.
    host.SelectArea(nullptr);
    click(tool<TRectSelectionTool>(tiRectangle), {50, 50});
    EXPECT_EQ(host.areas()->Count(), 1);
    EXPECT_TRUE(host.changes.isEmpty());
    EXPECT_EQ(host.modifiedCount, 0);
}

TEST_F(SelectionToolsTest, EllipseIsInscribedInTheMarquee)
{
    SelectionCombineMode = scmNew;
    drag(tool<TEllipseSelectionTool>(tiEllipse), {100, 50}, {300, 150});
    ASSERT_EQ(host.areas()->Count(), 1);
    const QRegion &marked = host.areas()->GetItem(0).region();
    // The ellipse's bounding box is exactly the dragged marquee, 200 x 100 at (100,50).
    EXPECT_EQ(marked.boundingRect(), QRect(100, 50, 200, 100));
    // pi x 100 x 50, within a pixel row's worth.
    EXPECT_NEAR(double(pixelCount(marked)), 3.14159265 * 100 * 50, 200);
    // Symmetric about both axes.
    for (const QPoint &p : {QPoint(101, 100), QPoint(150, 60), QPoint(120, 70)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        const bool inside = marked.contains(p);
        // Pixels 100 to 299 and 50 to 149 are mirrored by x -> 399 - x and y -> 199 - y about the
        // centre (200,100).
        EXPECT_EQ(marked.contains(QPoint(399 - p.x(), p.y())), inside);
        EXPECT_EQ(marked.contains(QPoint(p.x(), 199 - p.y())), inside);
    }
    // (100,99) lies on the left edge in a middle row, so it is inside; (100,50) is the marquee's
    // corner, outside the curve.
    EXPECT_TRUE(marked.contains(QPoint(100, 99)));
    EXPECT_FALSE(marked.contains(QPoint(100, 50)));
}

TEST_F(SelectionToolsTest, EllipseRegionRows)
{
    // 4 x 2: both rows' centres lie at dy = +-0.5 of ry = 1, so each row spans
    // x in [2 - sqrt(3), 2 + sqrt(3)] for the pixel centres.
    EXPECT_EQ(TEllipseSelectionTool::EllipseRegion(0, 0, 4, 2, QRect(0, 0, 10, 10)), QRegion(0, 0, 4, 2));
    // Left equal to right gives zero width, hence no region.
    EXPECT_TRUE(TEllipseSelectionTool::EllipseRegion(5, 5, 5, 9, QRect(0, 0, 10, 10)).isEmpty());
    EXPECT_TRUE(TEllipseSelectionTool::EllipseRegion(0, 0, 10, 10, QRect()).isEmpty());
    // A huge ellipse is built only where the clip is.
    const QRegion huge = TEllipseSelectionTool::EllipseRegion(-2000000000LL, -2000000000LL, 2000000000LL,
                                                              2000000000LL, QRect(0, 0, 1000, 800));
    // An ellipse centred at the origin with radius 2e9 covers the whole 1000 x 800 clip, so the
    // region is the clip itself and no row outside it is built.
    EXPECT_EQ(huge, QRegion(0, 0, 1000, 800));
    // Far outside the clip: nothing.
    EXPECT_TRUE(TEllipseSelectionTool::EllipseRegion(-4000000000LL, -4000000000LL, -3000000000LL, -3000000000LL,
                                                     QRect(0, 0, 100, 100))
                    .isEmpty());
}

TEST_F(SelectionToolsTest, PolygonPointsStayInPicturePixelsWhenTheViewScrolls)
{
    auto &polygon = tool<TPolygonSelectionTool>(tiPolygon);
    SelectionCombineMode = scmNew;
    QScrollBar *bar = host.viewer()->horizontalScrollBar();
    ASSERT_EQ(host.viewer()->GetOffsetX(), 0);
    // Each point is converted with the current scroll offset, so the first two points stay at
    // their client positions while the offset is 0.
    click(polygon, {10, 10});
    click(polygon, {110, 10});
    bar->setValue(50);
    ASSERT_EQ(host.viewer()->GetOffsetX(), 50);
    // With the view scrolled by 50, client x 60 is picture x 110.
    click(polygon, {60, 110});
    // A move with no button only updates the rubber band and adds no point.
    polygon.MouseMove(TShiftState(), 200, 200);
    // The double click's first press is the last point; its second adds nothing.
    doubleClick(polygon, {0, 110});
    EXPECT_EQ(polygon.PointCount(), 0);

    // The final client point (0,110) is picture (50,110), and the outline closes back to its first
    // point.
    const QPolygon expected({QPoint(10, 10), QPoint(110, 10), QPoint(110, 110), QPoint(50, 110), QPoint(10, 10)});
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(host.areas()->GetItem(0).region(), QRegion(expected, Qt::WindingFill));
}

TEST_F(SelectionToolsTest, PolygonPointsAreTakenInPicturePixels)
{
    auto &polygon = tool<TPolygonSelectionTool>(tiPolygon);
    host.viewer()->SetZoom(200);
    click(polygon, {20, 20});
    // At 200 % the client x 221 is 110.5 picture pixels, kept as 110.
    click(polygon, {221, 20});
    // A right-button press neither adds a point nor drops the ones taken.
    polygon.MouseDown(Qt::RightButton, TShiftStateFlag::ssRight, 50, 50);
    EXPECT_EQ(polygon.Points(), (QList<QPoint>{{10, 10}, {110, 10}}));
}

TEST_F(SelectionToolsTest, EscapeDropsThePolygon)
{
    auto &polygon = tool<TPolygonSelectionTool>(tiPolygon);
    host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 100, 100), true);
    SelectionCombineMode = scmNew;
    click(polygon, {10, 10});
    click(polygon, {110, 10});
    click(polygon, {110, 110});
    int key = Qt::Key_Escape;
    // Escape clears the points, so the following double click has nothing to commit and the wall
    // keeps all 10000 pixels.
    polygon.KeyDown(key, TShiftState());
    EXPECT_EQ(polygon.PointCount(), 0);
    polygon.DblClick();
    EXPECT_EQ(pixelCount(host.areas()->GetItem(0).region()), 10000);
    EXPECT_TRUE(host.changes.isEmpty());
    EXPECT_EQ(host.modifiedCount, 0);
}

TEST_F(SelectionToolsTest, UndoLastPointKeepsTheFirst)
{
    auto &polygon = tool<TPolygonSelectionTool>(tiPolygon);
    SelectionCombineMode = scmNew;
    click(polygon, {10, 10});
    click(polygon, {100, 10});
    click(polygon, {300, 250});
    polygon.UndoLastPoint();
    EXPECT_EQ(polygon.Points(), (QList<QPoint>{{10, 10}, {100, 10}}));
    polygon.UndoLastPoint();
    // The third undo, on a single point, leaves that first point in place.
    polygon.UndoLastPoint();
    EXPECT_EQ(polygon.Points(), QList<QPoint>{QPoint(10, 10)});
    click(polygon, {100, 10});
    doubleClick(polygon, {100, 100});
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(host.areas()->GetItem(0).region(),
              QRegion(QPolygon({QPoint(10, 10), QPoint(100, 10), QPoint(100, 100), QPoint(10, 10)}), Qt::WindingFill));
}

TEST_F(SelectionToolsTest, FreehandOutlineClosesOnRelease)
{
    auto &freehand = tool<TFreehandSelectionTool>(tiFreehand);
    SelectionCombineMode = scmNew;
    // Moves without the button add nothing.
    freehand.MouseMove(TShiftState(), 5, 5);
    freehand.MouseDown(Qt::LeftButton, kLeft, 10, 10);
    for (const QPoint &p : {QPoint(100, 10), QPoint(100, 10), QPoint(100, 100), QPoint(10, 100)})
        freehand.MouseMove(kLeft, p.x(), p.y());
    // The repeated (100,10) is counted once, giving four points.
    EXPECT_EQ(freehand.PointCount(), 4);
    // The release at the last point adds no duplicate; the outline is closed and committed, and
    // its points are cleared.
    freehand.MouseUp(Qt::LeftButton, TShiftState(), 10, 100);
    EXPECT_EQ(freehand.PointCount(), 0);
    // After the release, a move without a button starts no new outline.
    freehand.MouseMove(TShiftState(), 300, 300);
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(host.areas()->GetItem(0).region(),
              QRegion(QPolygon({QPoint(10, 10), QPoint(100, 10), QPoint(100, 100), QPoint(10, 100), QPoint(10, 10)}),
                      Qt::WindingFill));
    ASSERT_EQ(host.changes.size(), 1);
}

TEST_F(SelectionToolsTest, CursorFollowsTheCombineMode)
{
    struct Row
    {
        int index;
        int plain, add, subtract;
    };
    const Row rows[] = {
        {tiRectangle, 5007, 5011, 5012},
        {tiEllipse, 5008, 5013, 5014},
        {tiPolygon, 5010, 5015, 5016},
        {tiFreehand, 5009, 5017, 5018},
    };
    for (const Row &row : rows) {
        TBaseDrawingTool &t = *palette.Tool(row.index);
        // In the fourth mode, intersect, every tool shows its plain cursor again.
        const int expected[4] = {row.plain, row.add, row.subtract, row.plain};
        for (int mode = 0; mode < 4; ++mode) {
            SelectionCombineMode = mode;
            t.MouseMove(TShiftState(), 1, 1);
            EXPECT_EQ(t.Cursor(), expected[mode]) << row.index << " mode " << mode;
            EXPECT_TRUE(ToolCursors::isToolCursor(t.Cursor()));
            EXPECT_EQ(ToolCursors::toolCursor(t.Cursor()).shape(), Qt::BitmapCursor);
        }
    }
    // Ids that are not tool cursors fall back to the arrow.
    EXPECT_EQ(ToolCursors::toolCursor(0).shape(), Qt::ArrowCursor);
    EXPECT_EQ(ToolCursors::toolCursor(5006).shape(), Qt::ArrowCursor);
}

TEST_F(SelectionToolsTest, MarqueeIsDrawnAfterThePictureAndLeavesItUntouched)
{
    auto &rect = tool<TRectSelectionTool>(tiRectangle);
    // Makes the rectangle tool current, so the afterPaint hook below reaches it.
    palette.AllBtnClick(palette.ToolButton(tiRectangle));
    QObject::connect(host.viewer(), &TImageViewer::afterPaint, host.viewer(),
                     [this](QPainter *p) { palette.GetCurrentTool()->AfterPaint(p); });
    const QImage picture = host.viewer()->bitmap();
    const QRgb grey = qRgb(128, 128, 128);
    ASSERT_EQ(render().pixel(50, 80), grey);

    rect.MouseDown(Qt::LeftButton, kLeft, 50, 50);
    rect.MouseMove(kLeft, 150, 150);
    const QImage during = render();
    // The outline runs along x = 50 and x = 149; inside and outside stay grey.
    EXPECT_NE(during.pixel(50, 80), grey);
    EXPECT_NE(during.pixel(149, 80), grey);
    EXPECT_EQ(during.pixel(100, 80), grey);
    EXPECT_EQ(during.pixel(150, 80), grey);
    EXPECT_EQ(during.pixel(49, 80), grey);
    // The picture bitmap is unchanged while dragging; the outline exists only in the rendering.
    EXPECT_EQ(host.viewer()->bitmap(), picture);

    rect.MouseUp(Qt::LeftButton, TShiftState(), 150, 150);
    EXPECT_EQ(render().pixel(50, 80), grey);
    EXPECT_EQ(host.viewer()->bitmap(), picture);
}

// An area of more rectangles than a commit combines on the GUI thread.
QRegion checkerboard(int top = 0)
{
    // The top argument shifts the board vertically, so checkerboard(400) gives a board with other
    // rectangles of the same size.
    return checkerboardRegion(TPictureHost::kRectsCombinedAtOnce, top);
}

// The parameter is the palette index of the tool whose commit is tested.
class LargeAreaCommit : public SelectionToolsTest, public ::testing::WithParamInterface<int>
{
protected:
    // The same outline with each selection tool (client pixels, zoom 100): a drag from
    // (50,100) to (150,250), or a polygon through its corners.
    void gesture(int index)
    {
        TBaseDrawingTool &t = *palette.Tool(index);
        switch (index) {
        // Three clicks and a double click whose first press adds the fourth corner, as doubleClick
        // sends it.
        case tiPolygon:
            click(t, {50, 100});
            click(t, {150, 100});
            click(t, {150, 250});
            doubleClick(t, {50, 250});
            break;
        case tiFreehand:
            t.MouseDown(Qt::LeftButton, kLeft, 50, 100);
            for (const QPoint p : {QPoint(150, 100), QPoint(150, 250), QPoint(50, 250)})
                t.MouseMove(kLeft, p.x(), p.y());
            t.MouseUp(Qt::LeftButton, TShiftState(), 50, 250);
            break;
        default:
            drag(t, {50, 100}, {150, 250});
            break;
        }
    }
    // The shape the tool's gesture marks, as a new area of its own shows it.
    QRegion shapeOf(int index)
    {
        // The mode is saved and restored so the caller's mode, scmAdd by default, applies to the
        // real gesture later.
        const int mode = SelectionCombineMode;
        SelectionCombineMode = scmNew;
        gesture(index);
        SelectionCombineMode = mode;
        // Anything but exactly one area yields an empty region, which the test's ASSERT_FALSE
        // rejects.
        const QRegion shape = host.areas()->Count() == 1 ? host.areas()->GetItem(0).region() : QRegion();
        // Both are cleared so the test starts with no areas and no recorded changes.
        host.areas()->Clear();
        host.changes.clear();
        return shape;
    }
    TQORArea &largeArea(const QRegion &region)
    {
        // Added with an empty rectangle and selected, then given its many-rectangle shape by
        // BuildArea.
        TQORArea &area = host.addRectArea(QStringLiteral("Wall"), QRect(), true);
        area.BuildArea(region, true);
        return area;
    }
    // Builds the expected rectangle collection so the tests compare rectangles exactly, not only
    // the covered pixels.
    static TRectCollection rectsOf(const QRegion &region)
    {
        TRectCollection rects;
        rects.appendRegion(region);
        return rects;
    }
};

// Each tool's commit on an area of many rectangles works away from the GUI thread: the
// timers go on and the wait cursor shows, the area stays as it was meanwhile, and then
// holds exactly what the plain union of the area and the shape gives, with one step.
TEST_P(LargeAreaCommit, TheGuiThreadGoesOnAndTheAreaIsThePlainUnion)
{
    const int index = GetParam();
    const QRegion shape = shapeOf(index);
    ASSERT_FALSE(shape.isEmpty());
    const QRegion board = checkerboard();
    TQORArea &area = largeArea(board);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    bool waitCursor = false;
    QRegion during;
    THeldWork held([&] {
        // Three timer ticks while the commit is pending show that the event loop still runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
        waitCursor = QTest::qWaitFor([] {
            return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        // Recorded inside the callback, so it shows what the area held while the commit was in
        // progress.
        during = area.region();
    });
    gesture(index);
    ASSERT_TRUE(held.ran);
    EXPECT_TRUE(held.entered);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(during, board);
    ASSERT_EQ(host.areas()->Count(), 1);
    // The mode is scmAdd from SetUp, so the expected result is the union.
    const QRegion expected = board.united(shape);
    EXPECT_EQ(area.region(), expected);
    EXPECT_TRUE(area.GetRectangles() == rectsOf(expected));
    ASSERT_EQ(host.changes.size(), 1);
    // The step's "before" is the board the area held before the gesture.
    EXPECT_TRUE(host.changes[0].before == rectsOf(board));
    EXPECT_TRUE(host.changes[0].after == area.GetRectangles());
}

INSTANTIATE_TEST_SUITE_P(SelectionTools, LargeAreaCommit,
                         ::testing::Values(tiRectangle, tiEllipse, tiPolygon, tiFreehand));

// Every combine mode on a large area gives the rectangles of the plain combination.
TEST_F(SelectionToolsTest, EachModeOnALargeAreaGivesThePlainCombination)
{
    const QRegion board = checkerboard();
    // The 100 x 150 marquee the drag from (50,100) to (150,250) covers at zoom 100.
    const QRegion marquee(50, 100, 100, 150);
    for (const int mode : {scmNew, scmAdd, scmSubtract, scmIntersect}) {
        SCOPED_TRACE(mode);
        host.areas()->Clear();
        host.changes.clear();
        TQORArea &area = host.addRectArea(QStringLiteral("Wall"), QRect(), true);
        area.BuildArea(board, true);
        const QRegion expected = mode == scmAdd        ? board.united(marquee)
                                 : mode == scmSubtract ? board.subtracted(marquee)
                                 : mode == scmIntersect ? board.intersected(marquee)
                                                        : marquee;
        SelectionCombineMode = mode;
        // The empty callback only records whether the commit went through the held path.
        const THeldWork held([] {});
        drag(tool<TRectSelectionTool>(tiRectangle), {50, 100}, {150, 250});
        // A new shape is not combined with the area's: it is made at once.
        EXPECT_EQ(held.entered, mode != scmNew);
        TRectCollection rects;
        rects.appendRegion(expected);
        EXPECT_TRUE(area.GetRectangles() == rects);
        EXPECT_EQ(area.region(), expected);
        ASSERT_EQ(host.changes.size(), 1);
        EXPECT_TRUE(host.changes[0].after == rects);
    }
}

// The selected area changed while the commit worked (from another window): the shape is
// combined with the area as it is then, and the step's "before" is that area, so that
// neither change is lost.
TEST_F(SelectionToolsTest, AnAreaChangedDuringALargeCommitIsCombinedAsItIsThen)
{
    TQORArea &area = host.addRectArea(QStringLiteral("Wall"), QRect(), true);
    area.BuildArea(checkerboard(), true);
    const QRegion changed = checkerboard(400);
    // Rebuilds the area while the commit is held, as a change from another window would.
    THeldWork held([&] { area.BuildArea(changed, true); });
    drag(tool<TRectSelectionTool>(tiRectangle), {50, 100}, {150, 250});
    ASSERT_TRUE(held.ran);
    ASSERT_EQ(host.areas()->Count(), 1);
    // The marquee is combined with the changed board, not the one the area had when the drag
    // began.
    EXPECT_EQ(area.region(), changed.united(QRegion(50, 100, 100, 150)));
    ASSERT_EQ(host.changes.size(), 1);
    // The step's "before" is the changed board, so undoing it returns the other window's change as
    // well.
    EXPECT_EQ(host.changes[0].before.toRegion(), changed);
}

} // namespace
