/*
 * Drives a drag of the selected area. MouseDown records the start point and, with AutoSelect,
 * selects the area under the pointer. MouseMove records the latest point while a selected area
 * exists. AfterPaint draws the area's frame shifted by the drag, caching the zoomed shape in
 * m_outline per area, zoom and region. MouseUp turns the view offset into picture pixels, clamps
 * it and reshapes the area through TMoveUndo::Reshape before reporting the change to the host,
 * with m_committing keeping the frame drawn meanwhile. BindToolbar connects the toolbar actions,
 * and the destructor disconnects each of them.
 */
#include "MoveTool.h"

#include "EditModes.h"
#include "ImageViewer.h"
#include "MoveUndo.h"
#include "Options.h"
#include "PictureHost.h"
#include "QORAreas.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"

#include <QAction>
#include <QScopeGuard>
#include <QPainter>
#include <QToolBar>

TMoveTool::TMoveTool(TPictureHost &host, TfrmToolToolBars &toolBars)
    : TBaseDrawingTool(host)
    , m_bar(toolBars.tbMove)
{
    SetShortCut(QKeyCombination(Qt::Key_V));
    SetCursor(ToolCursors::crMove);
}

TMoveTool::~TMoveTool()
{
    // The connected lambdas capture this, so disconnecting here keeps the actions from calling
    // into a destroyed tool.
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

QWidget *TMoveTool::GetToolbar() const
{
    // This only ever checks the action; an unchecked option leaves the action as it is.
    if (m_bar.tbShowLabels && Options && Options->ShowAreaLabels)
        m_bar.tbShowLabels->setChecked(true);
    return m_bar.bar;
}

void TMoveTool::PrepareCanvas(QPainter &canvas)
{
    // Width 0 with a cosmetic pen draws a one-pixel dotted line whatever the painter's scale.
    QPen pen(Qt::black, 0, Qt::DotLine);
    pen.setCosmetic(true);
    canvas.setPen(pen);
    canvas.setBrush(QBrush(Qt::black, Qt::Dense4Pattern));
}

void TMoveTool::BindToolbar()
{
    if (!m_bar.bar)
        return;
    TPictureHost &host = Host();
    m_connections.push_back(QObject::connect(m_bar.tbAutoSelect, &QAction::toggled, m_bar.bar,
                                             [this](bool on) { AutoSelect = on; }));
    m_connections.push_back(QObject::connect(m_bar.tbBoundingBox, &QAction::toggled, m_bar.bar, [this, &host](bool on) {
        // An unchanged state returns early, so a repeated toggle neither writes the option nor
        // repaints.
        if (on == FBoundingBox)
            return;
        FBoundingBox = on;
        if (Options)
            Options->ShowAreaBounds = on;
        host.RepaintPicture();
    }));
    m_connections.push_back(QObject::connect(m_bar.tbShowLabels, &QAction::toggled, m_bar.bar, [&host](bool on) {
        // GetToolbar's setChecked(true) arrives here with the option already on and so returns
        // without a repaint.
        if (!Options || Options->ShowAreaLabels == on)
            return;
        Options->ShowAreaLabels = on;
        host.RepaintPicture();
    }));
}

void TMoveTool::MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    // The press of a double click starts no drag.
    if (button != Qt::LeftButton || shift.testFlag(TShiftStateFlag::ssDouble))
        return;
    m_pressed = true;
    FMoving = false;
    // Both points are view coordinates; AfterPaint and MouseUp use their difference as the drag's
    // offset.
    m_start = m_last = QPoint(x, y);
    if (AutoSelect && Host().areas()) {
        // The area found at the view point is selected before the drag begins, so this same press
        // drags it.
        Host().SelectArea(FindAreaAtViewPoint(*Host().areas(), Viewer(), x, y, false));
        Host().RefreshAreaList();
    }
}

void TMoveTool::MouseMove(TShiftState, int x, int y)
{
    // Cleared on every move, so FMoving is true only if the latest move came during a press with a
    // selected area; MouseUp commits only then.
    FMoving = false;
    if (!m_pressed || !Host().GetSelectedArea())
        return;
    FMoving = true;
    m_last = QPoint(x, y);
    Viewer().update();
}

void TMoveTool::AfterPaint(QPainter *canvas)
{
    TQORArea *area = Host().GetSelectedArea();
    // Drawn only during a press or the release's work, and only once the pointer has left its
    // start point.
    if (!canvas || !(m_pressed || m_committing) || !area || m_last == m_start)
        return;
    const TImageViewer &viewer = Viewer();
    const int offsetX = viewer.GetOffsetX(), offsetY = viewer.GetOffsetY();
    // The zoomed shape is rebuilt only when the area, the zoom or the region differs from the
    // cached one; comparing the region catches an area reshaped under the same id.
    if (m_outline.area != area->id() || m_outline.shape.zoom() != viewer.zoom()
        || m_outline.source != area->region()) {
        m_outline.shape = TZoomedRegion(area->region(), viewer.zoom());
        m_outline.area = area->id();
        m_outline.source = area->region();
    }
    // The one-pixel frame just inside the area's edge, moved with the pointer: its part
    // in the client area.
    const QPoint moved = m_last - m_start;
    const QRect client = viewer.CalculateClientRect();
    // The client rect moved by the scroll offset and back by the drag: the part of the unmoved
    // shape that lands in view. E.g. offset (100,0), drag (20,5) and client (0,0,800,600) give
    // (80,-5,800,600).
    const QRect shown = client.translated(QPoint(offsetX, offsetY) - moved); // workspace
    // The outline is made only for those rows, then moved by the drag and back into client
    // coordinates.
    const QRegion frame = m_outline.shape.outline(shown)
                              .regionWithin(shown)
                              .translated(moved - QPoint(offsetX, offsetY));
    if (frame.isEmpty())
        return;
    // The clip keeps both fills to the frame's pixels; the white fill first gives the dotted
    // pattern a fixed background.
    canvas->save();
    canvas->setClipRegion(frame);
    canvas->fillRect(frame.boundingRect(), QBrush(Qt::white));
    canvas->fillRect(frame.boundingRect(), QBrush(Qt::black, Qt::Dense4Pattern));
    canvas->restore();
}

void TMoveTool::MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    if (button != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    TImageViewer &viewer = Viewer();
    // The dragged outline stays where the pointer left it until the area is there.
    m_last = QPoint(x, y);
    m_committing = true;
    // Clears m_committing and the cached outline on every return below.
    const auto committed = qScopeGuard([this] {
        m_committing = false;
        m_outline = {};
    });
    // A release with no drag only repaints, which removes any frame already drawn.
    if (!FMoving) {
        viewer.update();
        return;
    }
    FMoving = false;
    viewer.update();
    TQORArea *area = Host().GetSelectedArea();
    if (!area)
        return;
    const QPoint moved(x - m_start.x(), y - m_start.y());
    if (moved.isNull())
        return;
    const QPoint d = viewer.WorkspaceToImage(moved);
    // Less than a picture pixel at this zoom: nothing moves, nothing is recorded.
    if (d.isNull())
        return;
    const QSize picture = viewer.bitmap().size();
    // Shapes are built for the area collection's picture size when there is a collection, else for
    // the bitmap's.
    const QSize areasPicture = Host().areas() ? Host().areas()->PictureSize() : picture;
    const bool copy = shift.testFlag(TShiftStateFlag::ssCtrl);
    QPoint applied;
    // The shape's union, moved and made into rectangles, grows with the area: away from
    // the GUI thread.
    TAreaShape before;
    area = TMoveUndo::Reshape(
        Host(), area->id(),
        [&](const TAreaShape &from) -> std::optional<TAreaShape> {
            const QRegion whole = from.Whole();
            QPoint offset = d;
            const QRect box = whole.boundingRect().translated(offset);
            // Only the right and bottom edges clamp: the box's left stays at most width-2 and its
            // top at most height-2. E.g. width 100, box left 90, d.x 20: left 110, so offset.x
            // becomes 20-12=8.
            if (box.left() > picture.width() - 2)
                offset.rx() -= box.left() - (picture.width() - 2);
            if (box.top() > picture.height() - 2)
                offset.ry() -= box.top() - (picture.height() - 2);
            // Written inside the work, which Reshape may run twice; it ends holding the offset of
            // the run whose shape was kept.
            applied = offset;
            // Clamping can cancel the move entirely; none makes Reshape leave the area as it is.
            if (offset.isNull())
                return std::nullopt;
            return TMoveUndo::MovedShape(whole, offset, copy, areasPicture);
        },
        &before);
    // The area is gone or nothing changed: no step is recorded.
    if (!area)
        return;

    TSelectionChange change;
    change.area = area->id();
    change.moved = true;
    change.copied = copy;
    // The step records the offset applied, so that undo moves back by exactly it.
    change.offset = applied;
    // before.rects is read before `before` is moved into movedFrom on the next line.
    if (change.copied)
        change.before = before.rects;
    change.movedFrom = std::move(before);
    Host().SetModified();
    Host().SelectionCommitted(change);
    Host().RepaintPicture();
}

void TMoveTool::Deactivate()
{
    m_pressed = false;
    m_outline = {};
    FMoving = false;
    TBaseDrawingTool::Deactivate();
}
