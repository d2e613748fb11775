/*
 * Routes the viewer's mouse, key and paint events to whichever drawing tool the callback returns,
 * as the host's edit mode allows. The tool is asked for again on every event, so a release goes to
 * whatever tool is current by then. FMouseCaptured records whether the last press reached the
 * tool, and a release is forwarded only when it did. In Colorize mode, a tool that does not
 * navigate gets no mouse events: a press selects the area under it, and hovering shows a hand over
 * unlocked areas. After each forwarded event, the viewer's cursor is set from the tool.
 */
#include "ToolRouter.h"

#include "BaseDrawingTool.h"
#include "EditModes.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "MiscUtils.h"
#include "QORAreas.h"
#include "ToolCursors.h"
#include "toolWndTools.h"

#include <QKeyEvent>

#include <utility>

TToolRouter::TToolRouter(TPictureHost &host, TCurrentTool currentTool)
    : m_host(host)
    , m_currentTool(std::move(currentTool))
{
}

TBaseDrawingTool *TToolRouter::tool() const
{
    // An empty callback means no tool. Most handlers then return at once, while Enter and Leave
    // show the default cursor.
    return m_currentTool ? m_currentTool() : nullptr;
}

void TToolRouter::showToolCursor(const TBaseDrawingTool *tool)
{
    if (!tool)
        return;
    const QCursor cursor = ToolCursors::toolCursor(tool->Cursor());
    // Every bitmap cursor reports the same Qt::BitmapCursor shape, so two different tool bitmaps
    // cannot be told apart by shape and are always set. Other shapes are set only when they
    // change.
    if (m_host.viewer()->cursor().shape() != cursor.shape() || cursor.shape() == Qt::BitmapCursor)
        m_host.viewer()->setCursor(cursor);
}

void TToolRouter::showDefaultCursor()
{
    m_host.viewer()->unsetCursor();
}

TQORArea *TToolRouter::areaAt(int x, int y, bool unlockedOnly) const
{
    TQORAreas *areas = m_host.areas();
    // With no areas there is nothing to hit.
    return areas ? FindAreaAtViewPoint(*areas, *m_host.viewer(), x, y, unlockedOnly) : nullptr;
}

void TToolRouter::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    TBaseDrawingTool *current = tool();
    if (!current)
        return;
    const TShiftState shift = ShiftStateFromModifiers(modifiers);
    switch (m_host.editMode()) {
    case TPictureHost::emOriginal:
    case TPictureHost::emPrepare:
        // In Prepare every tool gets the press; in Original only navigating tools do. A refused
        // press leaves FMouseCaptured false, so the matching release is not forwarded either.
        if (m_host.editMode() == TPictureHost::emPrepare || current->Navigation()) {
            FMouseCaptured = true;
            current->MouseDown(button, shift, x, y);
            showToolCursor(current);
        } else {
            FMouseCaptured = false;
            ShowMessageDlgRes(1013, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
        }
        break;
    case TPictureHost::emColorize:
        if (current->Navigation()) {
            FMouseCaptured = true;
            current->MouseDown(button, shift, x, y);
            showToolCursor(current);
        } else {
            showDefaultCursor();
            FMouseCaptured = false;
            // Locked and hidden areas are picked too; without a repaint.
            TQORArea *picked = areaAt(x, y, false);
            if (TQORAreas *areas = m_host.areas()) {
                // Afterwards at most the picked area is selected; a press on empty space (picked
                // is null) deselects all of them.
                for (qsizetype i = 0; i < areas->Count(); ++i)
                    areas->GetItem(i).SetSelected(&areas->GetItem(i) == picked);
            }
            if (SelectionPicked)
                SelectionPicked();
        }
        break;
    }
}

void TToolRouter::MouseMove(Qt::KeyboardModifiers modifiers, int x, int y)
{
    TBaseDrawingTool *current = tool();
    if (!current)
        return;
    const TShiftState shift = ShiftStateFromModifiers(modifiers);
    // Moves reach the tool in every case except Colorize with a non-navigating tool, where only
    // the cursor reacts.
    if (m_host.editMode() != TPictureHost::emColorize || current->Navigation()) {
        current->MouseMove(shift, x, y);
        showToolCursor(current);
    } else if (areaAt(x, y, true)) {
        m_host.viewer()->setCursor(Qt::PointingHandCursor);
    } else {
        showDefaultCursor();
    }
}

void TToolRouter::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    TBaseDrawingTool *current = tool();
    if (!current)
        return;
    const TShiftState shift = ShiftStateFromModifiers(modifiers);
    // Released before the tool runs: a tool that waits for work with the event loop
    // running never takes a later release for the end of its own press.
    const bool captured = std::exchange(FMouseCaptured, false);
    // A non-navigating tool refused a press in Original was never captured, so it gets no release,
    // only its cursor.
    if (m_host.editMode() != TPictureHost::emColorize) {
        // The document is modified by a committed selection, not by every release.
        if (captured)
            current->MouseUp(button, shift, x, y);
        showToolCursor(current);
    } else if (current->Navigation()) {
        if (captured)
            current->MouseUp(button, shift, x, y);
        showToolCursor(current);
    } else {
        showDefaultCursor();
    }
}

void TToolRouter::DblClick()
{
    TBaseDrawingTool *current = tool();
    if (!current)
        return;
    // Unlike a press, a double click is refused only in Original; in Colorize any tool gets it.
    if (m_host.editMode() != TPictureHost::emOriginal || current->Navigation())
        current->DblClick();
    else
        ShowMessageDlgRes(1013, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
    showToolCursor(current);
}

void TToolRouter::MouseEnter()
{
    TBaseDrawingTool *current = tool();
    // In Colorize, entering or leaving shows the default cursor and the tool is not told.
    if (m_host.editMode() == TPictureHost::emColorize || !current) {
        showDefaultCursor();
        return;
    }
    current->MouseEnter();
    showToolCursor(current);
}

void TToolRouter::MouseLeave()
{
    TBaseDrawingTool *current = tool();
    if (m_host.editMode() == TPictureHost::emColorize || !current) {
        showDefaultCursor();
        return;
    }
    current->MouseLeave();
    showToolCursor(current);
}

void TToolRouter::KeyDown(QKeyEvent *event)
{
    // The event's own modifiers count too: the keyboard's state may not have caught up
    // with the key, and Ctrl+Z taken as Z would pick the zoom tool.
    const TShiftState shift = GetShiftStateAsync() | ShiftStateFromModifiers(event->modifiers());
    // A key that selects a tool is consumed: neither the zoom keys nor the new tool see it.
    if (SelectToolByShortCut && SelectToolByShortCut(TtoolWndTools::ShortCutOf(event->key(), shift))) {
        showToolCursor(tool());
        return;
    }
    // Each of the two keys per zoom direction is consumed here even when its callback is unset, so
    // the tool never receives it.
    switch (event->key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        if (ZoomIn)
            ZoomIn();
        return;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        if (ZoomOut)
            ZoomOut();
        return;
    default:
        break;
    }
    if (TBaseDrawingTool *current = tool()) {
        int key = event->key();
        // The tool gets only the event's own modifiers, not the asynchronous state merged in for
        // shortcuts.
        current->KeyDown(key, ShiftStateFromModifiers(event->modifiers()));
        showToolCursor(current);
    }
}

void TToolRouter::KeyUp(QKeyEvent *event)
{
    if (TBaseDrawingTool *current = tool()) {
        int key = event->key();
        current->KeyUp(key, ShiftStateFromModifiers(event->modifiers()));
        showToolCursor(current);
    }
}

void TToolRouter::AfterPaint(QPainter *canvas)
{
    if (TBaseDrawingTool *current = tool())
        current->AfterPaint(canvas);
}
