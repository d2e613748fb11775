/*
 * Freehand variant of the polygon selection tool. A left press starts a fresh outline at the
 * pressed picture point, each move appends points while drawing, and the left release closes the
 * polygon through the base class. m_drawing links the three handlers, and Deactivate clears it
 * together with the points, so switching tools mid-stroke leaves no half-built outline.
 */
#include "FreehandSelectionTool.h"

#include "ToolCursors.h"
#include "frmToolToolBars.h"

TFreehandSelectionTool::TFreehandSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars)
    : TPolygonSelectionTool(host, toolBars.tbFreehandSelection, ToolCursors::crFreehandSelection,
                            ToolCursors::crFreehandSelectionAdd, ToolCursors::crFreehandSelectionSubtract)
{
    SetShortCut(QKeyCombination(Qt::Key_F));
}

TFreehandSelectionTool::~TFreehandSelectionTool() = default;

void TFreehandSelectionTool::MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    // Only a left press starts an outline; the second press of a double click is ignored.
    if (button != Qt::LeftButton || shift.testFlag(TShiftStateFlag::ssDouble))
        return;
    ClearPoints();
    AppendPoint(ClientToImage(x, y));
    m_drawing = true;
}

void TFreehandSelectionTool::MouseMove(TShiftState, int x, int y)
{
    UpdateCursor();
    // Escape while drawing drops the outline; the rest of the stroke adds nothing.
    if (!m_drawing || FPoints.isEmpty())
        return;
    const QPoint point = ClientToImage(x, y);
    // Consecutive duplicates are skipped: at high zoom, several moves map to the same picture
    // pixel.
    if (point != FPoints.last())
        AppendPoint(point);
}

void TFreehandSelectionTool::MouseUp(Qt::MouseButton button, TShiftState, int, int)
{
    if (button != Qt::LeftButton || !m_drawing)
        return;
    // Drawing is cleared before ClosePolygon, so later moves add nothing to the closed outline.
    m_drawing = false;
    ClosePolygon();
}

void TFreehandSelectionTool::Deactivate()
{
    m_drawing = false;
    ClearPoints();
    TPolygonSelectionTool::Deactivate();
}
