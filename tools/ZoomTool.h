#pragma once

#include "BaseDrawingTool.h"

#include <QMetaObject>
#include <QString>

#include <vector>

class TfrmToolToolBars;
struct TZoomToolBar;

// The zoom as the zoom boxes show it: "###0.##" and "%".
QString ZoomText(double zoom);
// With a picture open: the viewer takes `zoom` when it differs and the zoom tools'
// box shows the viewer's zoom.
void ApplyZoom(TPictureHost &host, TZoomToolBar &bar, double zoom);
// With a picture open: the viewer zooms to fit and the box shows the zoom.
void FitOnScreen(TPictureHost &host, TZoomToolBar &bar);

// Zooms by clicking (one factor step, centred on the point) or by dragging a marquee
// that then fills the view. Alt turns the zoom-in tool into zoom out.
class TZoomTool : public TBaseDrawingTool
{
public:
    TZoomTool(TPictureHost &host, TfrmToolToolBars &toolBars, bool zoomIn);
    ~TZoomTool() override;

    bool ZoomIn() const noexcept { return FZoomIn; }

    QWidget *GetToolbar() const override;
    void PrepareCanvas(QPainter &canvas) override;
    void BindToolbar() override;
    void KeyDown(int &key, TShiftState shift) override;
    void KeyUp(int &key, TShiftState shift) override;
    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void AfterPaint(QPainter *canvas) override;
    void Activate() override;
    void Deactivate() override;

    // The zoom box's Enter: its text as a number (EConvertError for one that is not).
    void ZoomBoxEnter();

private:
    void updateCursor(TShiftState shift) noexcept;
    void setMarquee(bool shown, QPoint end);

    TZoomToolBar &m_bar;
    bool FZoomIn;
    bool m_pressed = false;
    bool m_marqueeShown = false;
    QPoint m_start;
    QPoint m_end;
    std::vector<QMetaObject::Connection> m_connections;
};

class TZoomInTool : public TZoomTool
{
public:
    TZoomInTool(TPictureHost &host, TfrmToolToolBars &toolBars) : TZoomTool(host, toolBars, true) {}
};

class TZoomOutTool : public TZoomTool
{
public:
    TZoomOutTool(TPictureHost &host, TfrmToolToolBars &toolBars) : TZoomTool(host, toolBars, false) {}
};
