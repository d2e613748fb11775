/*
 * Navigation tool that scrolls the viewer by dragging. A left press records the client point, each
 * move shifts both scroll bars by the pointer's movement since the last event, and a left release
 * ends the drag. BindToolbar connects the tool bar's two actions with lambdas that hold references
 * to the host and the zoom tool bar. The destructor disconnects them, because the connections'
 * context is the tool bar widget, not the tool.
 */
#include "HandTool.h"

#include "ImageViewer.h"
#include "PictureHost.h"
#include "ToolCursors.h"
#include "ZoomTool.h"
#include "frmToolToolBars.h"

#include <QAction>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>

THandTool::THandTool(TPictureHost &host, TfrmToolToolBars &toolBars)
    : TBaseDrawingTool(host)
    , m_bar(toolBars.tbHand)
    , m_zoomBar(toolBars.tbZoom)
{
    SetShortCut(QKeyCombination(Qt::Key_H));
    SetNavigation(true);
    SetCursor(ToolCursors::crHand);
}

THandTool::~THandTool()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

QWidget *THandTool::GetToolbar() const
{
    return m_bar.bar;
}

void THandTool::BindToolbar()
{
    if (!m_bar.bar)
        return;
    TPictureHost &host = Host();
    m_connections.push_back(QObject::connect(m_bar.tbHandActualPixels, &QAction::triggered, m_bar.bar, [&host] {
        // Zoom changes only when there is both a viewer and a picture.
        if (TImageViewer *viewer = host.viewer(); viewer && host.hasImage())
            viewer->SetZoom(100.0);
    }));
    TZoomToolBar &zoomBar = m_zoomBar;
    m_connections.push_back(QObject::connect(m_bar.tbHandFitOnScreen, &QAction::triggered, m_bar.bar,
                                             [&host, &zoomBar] { FitOnScreen(host, zoomBar); }));
}

void THandTool::MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    // The hand cursor is set again on every mouse event.
    SetCursor(ToolCursors::crHand);
    if (button != Qt::LeftButton || shift.testFlag(TShiftStateFlag::ssDouble))
        return;
    m_dragging = true;
    m_last = QPoint(x, y);
}

void THandTool::MouseMove(TShiftState, int x, int y)
{
    SetCursor(ToolCursors::crHand);
    if (!m_dragging)
        return;
    TImageViewer &viewer = Viewer();
    const auto scroll = [](QScrollBar *bar, int delta) {
        // Hidden or disabled scroll bars are left alone, as is a zero movement.
        if (delta == 0 || !bar->isVisible() || !bar->isEnabled())
            return;
        // Clamped rather than dropped: a fast drag past the end still reaches it.
        bar->setValue(std::clamp(bar->value() + delta, 0, bar->maximum()));
    };
    // The delta is last minus current: moving right from 50 to 60 gives -10, so the picture
    // follows the pointer.
    scroll(viewer.horizontalScrollBar(), m_last.x() - x);
    scroll(viewer.verticalScrollBar(), m_last.y() - y);
    // The last point is updated even when a bar was clamped, so the next move is measured from
    // here.
    m_last = QPoint(x, y);
}

void THandTool::MouseUp(Qt::MouseButton button, TShiftState, int, int)
{
    SetCursor(ToolCursors::crHand);
    // Releasing any other button leaves the drag going.
    if (button == Qt::LeftButton)
        m_dragging = false;
}
