#pragma once

#include "BaseDrawingTool.h"
#include "DockingForm.h"

#include <QKeyCombination>

#include <array>

class QAbstractButton;
class QToolButton;
class TfrmToolToolBars;
class TPictureHost;

// The tool palette: owns the drawing tools in their palette slots, one button per
// tool, and knows the current tool. Switching always deactivates the old tool before
// activating the new one, so exactly one option tool bar shows.
class TtoolWndTools : public TDockingForm
{
    Q_OBJECT

public:
    static constexpr int HelpContextId = 1122;
    static constexpr int DesignWidth = 54;
    static constexpr int DesignHeight = 148;

    // Creates the tools in palette order and makes the start tool current (its bar
    // shown, the tool not activated). `owner` is the main window.
    TtoolWndTools(QWidget *owner, TPictureHost &host, TfrmToolToolBars &toolBars);
    ~TtoolWndTools() override;

    // The current tool; none when no tool is current.
    TBaseDrawingTool *GetCurrentTool() const noexcept;
    int CurrentToolIndex() const noexcept { return FCurrentTool; }
    // The tool in palette slot `index`; none for an empty slot or an index out of range.
    TBaseDrawingTool *Tool(int index) const noexcept;
    // The button of slot `index`; none for a tool that does not exist.
    QToolButton *ToolButton(int index) const noexcept;

    // Stores the index and presses the buttons of that tool, releasing the others.
    void SelectTool(int index);
    // Every tool button's handler: the current tool deactivated, the button's tool
    // selected and activated; the main window gets the keyboard back.
    void AllBtnClick(QAbstractButton *sender);
    // The first tool whose ShortCut is `shortCut` becomes current (the old one
    // deactivated, the new one activated); false, and nothing changed, when none has it.
    bool SelectToolByShortCut(QKeyCombination shortCut);
    // The shortcut value of a key pressed with `shift` (Shift, Ctrl and Alt count).
    static QKeyCombination ShortCutOf(int key, TShiftState shift) noexcept;

private:
    void createTools(TPictureHost &host, TfrmToolToolBars &toolBars);
    void createButtons();
    void switchTo(int index);

    std::array<TDrawingToolPtr, DrawingToolCount> FTools;
    std::array<QToolButton *, DrawingToolCount> FButtons{};
    int FCurrentTool = -1;
};

// Set once by the main window when it creates the palette.
extern TtoolWndTools *toolWndTools;
