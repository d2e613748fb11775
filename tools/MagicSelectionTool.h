#pragma once

#include "SelectionTool.h"

class TfrmToolToolBars;
struct TMagicToolBar;

// The magic wand: a click marks the patch of similar colour around the clicked pixel
// and combines it with the selected area like every selection tool.
class TMagicSelectionTool : public TSelectionTool
{
public:
    TMagicSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars);
    ~TMagicSelectionTool() override;

    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    // Left button: runs the wand at the point and commits its region with undo.
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) override;

private:
    TMagicToolBar &m_bar;
};
