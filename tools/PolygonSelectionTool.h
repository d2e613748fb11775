#pragma once

#include "SelectionTool.h"

#include <QList>
#include <QPoint>

class TfrmToolToolBars;

// Marks a polygon clicked point by point and closed by a double click. Points are kept
// in picture pixels, so scrolling or zooming in the middle does not move them.
class TPolygonSelectionTool : public TSelectionTool
{
public:
    TPolygonSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars);
    ~TPolygonSelectionTool() override;

    // Left button, not the second press of a double click: appends the point.
    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    // Moves the rubber line's end while there are points.
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    // Escape drops every point; no area changes.
    void KeyDown(int &key, TShiftState shift) override;
    void AfterPaint(QPainter *canvas) override;

    // With points: the first point appended again, the polygon committed, the points
    // cleared. A polygon that encloses no pixel commits nothing.
    virtual void ClosePolygon();
    // The polygon through the points, winding fill, committed with undo.
    virtual void CommitPolygon();
    // With two points or more: the last one is removed and the rubber line starts at
    // the one before. The main window's Undo calls it while the tool holds points.
    void UndoLastPoint();

    // The points so far, picture pixels.
    const QList<QPoint> &Points() const noexcept { return FPoints; }
    qsizetype PointCount() const noexcept { return FPoints.size(); }

protected:
    TPolygonSelectionTool(TPictureHost &host, TSelectionToolBar &toolBar, int cursor, int addCursor,
                          int subtractCursor);

    // Appends a point (picture pixels) and makes it the anchor and the rubber end.
    void AppendPoint(QPoint point);
    // Asks the viewer to repaint the line between two picture points.
    void UpdateLine(QPoint from, QPoint to) const;
    void ClearPoints();

    QList<QPoint> FPoints;
    QPoint FAnchor;
    QPoint FRubberEnd;
};
