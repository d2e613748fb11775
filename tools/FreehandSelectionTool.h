#pragma once

#include "PolygonSelectionTool.h"

// Marks the outline drawn with the left button held; releasing the button closes it.
class TFreehandSelectionTool : public TPolygonSelectionTool
{
public:
    TFreehandSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars);
    ~TFreehandSelectionTool() override;

    // Left button: the outline's first point.
    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    // While drawing: appends the point.
    void MouseMove(TShiftState shift, int x, int y) override;
    // Left button: closes and commits the outline.
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void Deactivate() override;

private:
    bool m_drawing = false;
};
