#pragma once

#include "AreaOutline.h"
#include "BaseDrawingTool.h"
#include "QORArea.h"

#include <QMetaObject>
#include <QPoint>
#include <QRegion>

#include <vector>

class TfrmToolToolBars;
struct TMoveToolBar;

// Moves the selected area's shape over the picture, or with Ctrl copies it into the
// same area; with AutoSelect a click picks the area under the pointer first.
class TMoveTool : public TBaseDrawingTool
{
public:
    TMoveTool(TPictureHost &host, TfrmToolToolBars &toolBars);
    ~TMoveTool() override;

    bool AutoSelect = false;
    bool Moving() const noexcept { return FMoving; }

    QWidget *GetToolbar() const override;
    void PrepareCanvas(QPainter &canvas) override;
    void BindToolbar() override;
    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    // The dragged outline.
    void AfterPaint(QPainter *canvas) override;
    void Deactivate() override;

private:
    TMoveToolBar &m_bar;
    bool FBoundingBox = false;
    bool m_pressed = false;
    bool FMoving = false;
    // The release's work runs: the dragged outline is still drawn.
    bool m_committing = false;
    QPoint m_start;
    QPoint m_last;
    std::vector<QMetaObject::Connection> m_connections;

    // The dragged area at the viewer's zoom, made once per drag (and again only when the
    // area or the zoom changes); each paint makes the outline of the rows it shows.
    struct TDragOutline
    {
        TQORArea::Id area = 0;
        QRegion source;
        TZoomedRegion shape;
    };
    TDragOutline m_outline;
};
