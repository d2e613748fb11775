#pragma once

#include "BaseDrawingTool.h"

#include <QMetaObject>
#include <QPoint>

#include <vector>

class TfrmToolToolBars;
struct THandToolBar;
struct TZoomToolBar;

// Scrolls the picture by dragging it.
class THandTool : public TBaseDrawingTool
{
public:
    THandTool(TPictureHost &host, TfrmToolToolBars &toolBars);
    ~THandTool() override;

    QWidget *GetToolbar() const override;
    // "Actual Size": zoom 100 (the zoom box is left alone); "Fit On Screen".
    void BindToolbar() override;
    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    // With the button held: each scroll bar moves by the pointer's way back, within
    // 0 and its maximum.
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) override;

private:
    THandToolBar &m_bar;
    TZoomToolBar &m_zoomBar;
    bool m_dragging = false;
    QPoint m_last;
    std::vector<QMetaObject::Connection> m_connections;
};
