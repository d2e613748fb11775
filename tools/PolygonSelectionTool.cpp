/*
 * Collects polygon points in picture pixels on left presses and follows the pointer with a rubber
 * line from the last point. A double click closes the polygon and commits its winding-fill region
 * through the selection tool's undoable commit. Each change repaints only the rectangles spanned
 * by the segments it adds or removes, via UpdateLine. Escape or a finished polygon clears the
 * points, and UndoLastPoint steps back one.
 */
#include "PolygonSelectionTool.h"

#include "ImageViewer.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"

#include <QPainter>
#include <QPolygon>

TPolygonSelectionTool::TPolygonSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars)
    : TPolygonSelectionTool(host, toolBars.tbPolygonSelection, ToolCursors::crPolygonSelection,
                            ToolCursors::crPolygonSelectionAdd, ToolCursors::crPolygonSelectionSubtract)
{
    SetShortCut(QKeyCombination(Qt::Key_P));
}

TPolygonSelectionTool::TPolygonSelectionTool(TPictureHost &host, TSelectionToolBar &toolBar, int cursor,
                                             int addCursor, int subtractCursor)
    : TSelectionTool(host, toolBar, cursor, addCursor, subtractCursor)
{
}

TPolygonSelectionTool::~TPolygonSelectionTool() = default;

void TPolygonSelectionTool::MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    if (button != Qt::LeftButton || shift.testFlag(TShiftStateFlag::ssDouble))
        return;
    AppendPoint(ClientToImage(x, y));
}

void TPolygonSelectionTool::MouseMove(TShiftState, int x, int y)
{
    // Runs before the early return, so the cursor is updated with or without points.
    UpdateCursor();
    if (FPoints.isEmpty())
        return;
    const QPoint end = ClientToImage(x, y);
    // An unchanged picture point needs no repaint; at high zoom many pointer moves map to one
    // pixel.
    if (end == FRubberEnd)
        return;
    // The old rubber line is invalidated before its end moves and the new one after, so both are
    // repainted.
    UpdateLine(FAnchor, FRubberEnd);
    FRubberEnd = end;
    UpdateLine(FAnchor, FRubberEnd);
}

void TPolygonSelectionTool::MouseUp(Qt::MouseButton, TShiftState, int, int) {}

void TPolygonSelectionTool::DblClick()
{
    ClosePolygon();
}

void TPolygonSelectionTool::KeyDown(int &key, TShiftState)
{
    if (key != Qt::Key_Escape)
        return;
    ClearPoints();
}

void TPolygonSelectionTool::AppendPoint(QPoint point)
{
    // The current rubber line is invalidated before the anchor moves, so its old pixels are
    // repainted.
    if (!FPoints.isEmpty())
        UpdateLine(FAnchor, FRubberEnd);
    FPoints.append(point);
    FAnchor = point;
    FRubberEnd = point;
    // Repaints the new segment from the previous point, or just the point for the first one.
    UpdateLine(FPoints.size() > 1 ? FPoints[FPoints.size() - 2] : point, point);
}

void TPolygonSelectionTool::ClearPoints()
{
    if (FPoints.isEmpty())
        return;
    FPoints.clear();
    Viewer().update();
}

void TPolygonSelectionTool::ClosePolygon()
{
    if (FPoints.isEmpty())
        return;
    FPoints.append(FPoints.first());
    // Its destructor clears the points when this function leaves, after CommitPolygon, also when
    // an exception passes through.
    struct Clear
    {
        TPolygonSelectionTool *tool;
        ~Clear() { tool->FPoints.clear(); }
    } clear{this};
    Viewer().update();
    CommitPolygon();
}

void TPolygonSelectionTool::CommitPolygon()
{
    // A double click at the start, points on one line or a polygon beside the picture
    // give a shape that the commit refuses.
    CommitSelectionWithUndo(QRegion(QPolygon(FPoints), Qt::WindingFill));
}

void TPolygonSelectionTool::UndoLastPoint()
{
    // At least one point always remains, so there is still an anchor.
    if (FPoints.size() < 2)
        return;
    // The rubber line and the last segment are invalidated before the removal, and the new rubber
    // line from the previous point after it.
    UpdateLine(FAnchor, FRubberEnd);
    UpdateLine(FPoints[FPoints.size() - 2], FPoints.last());
    FPoints.removeLast();
    FAnchor = FPoints.last();
    UpdateLine(FAnchor, FRubberEnd);
}

void TPolygonSelectionTool::UpdateLine(QPoint from, QPoint to) const
{
    UpdateViewer(QRect(ImageToClient(from), ImageToClient(to)));
}

void TPolygonSelectionTool::AfterPaint(QPainter *canvas)
{
    if (!canvas || FPoints.isEmpty())
        return;
    QPolygon line;
    line.reserve(FPoints.size() + 1);
    for (const QPoint &p : FPoints)
        line.append(ImageToClient(p));
    // The rubber end is added only when it differs from the anchor; a lone point is drawn as a
    // dot.
    if (FRubberEnd != FAnchor)
        line.append(ImageToClient(FRubberEnd));
    DrawFeedback(*canvas, [&line](QPainter &p) {
        if (line.size() == 1)
            p.drawPoint(line.first());
        else
            p.drawPolyline(line);
    });
}
