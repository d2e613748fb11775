#pragma once

#include "PictureHost.h"

#include <QKeyCombination>

#include <functional>

class QKeyEvent;
class QPainter;
class TBaseDrawingTool;

// Hands the viewer's mouse and key events to the current drawing tool as the edit mode
// allows: every tool works in Prepare, the tools that only move or zoom the view work
// in every mode, the others are refused in Original (message 1013); in Colorize a
// click picks the area under it. The viewer's cursor follows the tool.
class TToolRouter
{
public:
    using TCurrentTool = std::function<TBaseDrawingTool *()>;

    TToolRouter(TPictureHost &host, TCurrentTool currentTool);

    // Keys that select a tool (the palette answers whether one did).
    std::function<bool(QKeyCombination)> SelectToolByShortCut;
    // The zoom keys' commands.
    std::function<void()> ZoomIn;
    std::function<void()> ZoomOut;
    // A click in Colorize changed the selection: the areas window's list repaints.
    std::function<void()> SelectionPicked;

    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void DblClick();
    void MouseEnter();
    void MouseLeave();
    void KeyDown(QKeyEvent *event);
    void KeyUp(QKeyEvent *event);
    void AfterPaint(QPainter *canvas);

    // The last press reached the tool.
    bool MouseCaptured() const noexcept { return FMouseCaptured; }

private:
    TBaseDrawingTool *tool() const;
    void showToolCursor(const TBaseDrawingTool *tool);
    void showDefaultCursor();
    TQORArea *areaAt(int x, int y, bool unlockedOnly) const;

    TPictureHost &m_host;
    TCurrentTool m_currentTool;
    bool FMouseCaptured = false;
};
