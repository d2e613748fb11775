#include "Exception.h"
#include "FakePictureHost.h"
#include "HeldWork.h"
#include "MoveTool.h"
#include "MoveUndo.h"
#include "SelectionUndo.h"
#include "UndoManager.h"
#include "frmToolToolBars.h"
#include "toolWndTools.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// A comb of `teeth` teeth on its back: a shape of many rectangles.
QRegion comb(QPoint at, int teeth)
{
    QRegion shape(at.x(), at.y() + 40, teeth * 4, 4);
    for (int tooth = 0; tooth < teeth; ++tooth)
        shape += QRegion(at.x() + tooth * 4, at.y(), 2, 40 + tooth % 7);
    return shape;
}

TRectCollection rectsOf(const QRegion &region)
{
    TRectCollection rects;
    rects.appendRegion(region);
    return rects;
}

// Whether the area holds the very rectangles of `rects`, not a copy of them.
bool sharesRects(const TQORArea &area, const TRectCollection &rects)
{
    return area.GetRectangles().items().data() == rects.items().data() && area.GetRectangles() == rects;
}

// The move tool on a 1000 x 800 picture at 100 %, with a comb of 120 teeth selected,
// and the undo list the main window keeps of what the tools commit.
class MoveToolTest : public ::testing::Test
{
protected:
    MoveToolTest()
    {
        host.areas()->SetPictureSize(QSize(1000, 800));
        host.viewer()->SetZoom(100.0);
        area.BuildArea(shape, true);
        area.SetSelected(true);
    }

    TMoveTool &moveTool() { return dynamic_cast<TMoveTool &>(*palette.Tool(tiMove)); }
    // A drag of the move tool by `by` client pixels; its change recorded for undo.
    void drag(QPoint by, TShiftState shift = {})
    {
        const QPoint from(200, 150), to = from + by;
        const qsizetype changes = host.changes.size();
        moveTool().MouseDown(Qt::LeftButton, TShiftStateFlag::ssLeft, from.x(), from.y());
        moveTool().MouseMove(TShiftStateFlag::ssLeft, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        moveTool().MouseMove(TShiftStateFlag::ssLeft, to.x(), to.y());
        moveTool().MouseUp(Qt::LeftButton, shift, to.x(), to.y());
        if (host.changes.size() > changes)
            manager.AddShapeChange(host.changes.back());
    }

    FakePictureHost host{QSize(1000, 800)};
    TfrmToolToolBars toolBars;
    TtoolWndTools palette{nullptr, host, toolBars};
    TUndoManager manager{host};
    const QRegion shape = comb(QPoint(40, 60), 120);
    TQORArea &area = host.addRectArea(QStringLiteral("Comb"), QRect(), false);
};

// The release's work runs away from the GUI thread: timers go on and the wait cursor
// shows while the area keeps its shape; then the area is the plain translation of its
// shape, in rectangles and region, and the step holds the offset.
TEST_F(MoveToolTest, AReleaseMovesTheShapeAwayFromTheGuiThread)
{
    ASSERT_GT(shape.rectCount(), 100);
    const TRectCollection before = area.GetRectangles();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    bool unchangedDuring = false, waitCursor = false;
    THeldWork held([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
        waitCursor = QTest::qWaitFor([] {
            return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        unchangedDuring = area.GetRectangles() == before && area.region() == shape;
    });
    drag(QPoint(30, 20));
    ASSERT_TRUE(held.ran);
    EXPECT_TRUE(held.entered);
    EXPECT_TRUE(unchangedDuring);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(area.region(), shape.translated(30, 20));
    EXPECT_TRUE(area.GetRectangles() == rectsOf(shape.translated(30, 20)));
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_TRUE(host.changes[0].moved);
    EXPECT_EQ(host.changes[0].offset, QPoint(30, 20));
}

// The latest step keeps both shapes: its undo and redo give back the very rectangles
// and region, with no work, each time again.
TEST_F(MoveToolTest, TheLatestStepsUndoAndRedoSwapTheShapesWithoutWork)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        const TRectCollection before = area.GetRectangles();
        const QRegion beforeRegion = area.region();
        drag(QPoint(-60, 25), copy ? TShiftState(TShiftStateFlag::ssCtrl) : TShiftState());
        const TRectCollection after = area.GetRectangles();
        const QRegion moved = copy ? beforeRegion.united(beforeRegion.translated(-60, 25))
                                   : beforeRegion.translated(-60, 25);
        ASSERT_EQ(area.region(), moved & QRect(0, 0, 1000, 800));
        const TWorkCount work;
        for (int round = 0; round < 2; ++round) {
            manager.Undo(*host.viewer());
            EXPECT_TRUE(sharesRects(area, before));
            EXPECT_EQ(area.region(), beforeRegion);
            manager.Redo(*host.viewer());
            EXPECT_TRUE(sharesRects(area, after));
            EXPECT_EQ(area.region(), moved & QRect(0, 0, 1000, 800));
        }
        EXPECT_EQ(work.count, 0);
    }
}

// A step that is not the latest (or whose area another way changed) moves back away
// from the GUI thread, to exactly the rectangles and region the area had, and its redo
// exactly to those it made; a copy as well as a move, and a shape moved partly off the
// picture comes back whole.
TEST_F(MoveToolTest, AnOlderStepIsUndoneAndRedoneAwayFromTheGuiThreadExactly)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        const TRectCollection original = area.GetRectangles();
        const QRegion originalRegion = area.region();
        // Partly off the picture to the left.
        drag(QPoint(-100, 10), copy ? TShiftState(TShiftStateFlag::ssCtrl) : TShiftState());
        const TRectCollection first = area.GetRectangles();
        const QRegion firstRegion = area.region();
        drag(QPoint(5, 5));
        ASSERT_EQ(manager.Count(), 2);

        const TWorkCount work;
        manager.Undo(*host.viewer());
        EXPECT_EQ(work.count, 0); // the latest step
        EXPECT_TRUE(area.GetRectangles() == first);
        manager.Undo(*host.viewer());
        EXPECT_EQ(work.count, 1);
        EXPECT_TRUE(area.GetRectangles() == original);
        EXPECT_EQ(area.region(), originalRegion);
        EXPECT_EQ(area.shape(), shape);
        manager.Redo(*host.viewer());
        EXPECT_TRUE(area.GetRectangles() == first);
        EXPECT_EQ(area.region(), firstRegion);
        // What the area held before the undo came back as it was.
        EXPECT_EQ(work.count, 1);
        manager.Clear();
        area.BuildArea(shape, true);
    }
}

} // namespace
