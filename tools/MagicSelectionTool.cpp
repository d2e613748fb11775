#include "MagicSelectionTool.h"

#include "ImageViewer.h"
#include "MagicW.h"
#include "ToolCursors.h"
#include "WaitCursor.h"
#include "frmToolToolBars.h"

#include <QGuiApplication>
#include <QSpinBox>

TMagicSelectionTool::TMagicSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars)
    : TSelectionTool(host, toolBars.tbMagicSelection, ToolCursors::crMagicWand, ToolCursors::crMagicWandAdd,
                     ToolCursors::crMagicWandSubtract)
    , m_bar(toolBars.tbMagicSelection)
{
    SetShortCut(QKeyCombination(Qt::Key_W));
}

TMagicSelectionTool::~TMagicSelectionTool() = default;

void TMagicSelectionTool::MouseDown(Qt::MouseButton, TShiftState, int, int)
{
}

void TMagicSelectionTool::MouseMove(TShiftState, int, int)
{
    UpdateCursor();
}

void TMagicSelectionTool::MouseUp(Qt::MouseButton button, TShiftState, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    const int tolerance = m_bar.edtTolerance ? m_bar.edtTolerance->value() : 20;
    const TImageViewer &viewer = Viewer();
    // Outside is decided before the truncating conversion: -1 at 200 % would become 0.
    const int wx = x + viewer.GetOffsetX();
    const int wy = y + viewer.GetOffsetY();
    if (wx < 0 || wy < 0)
        return;
    const QPoint at = viewer.WorkspaceToImage(QPoint(wx, wy));
    const QImage &picture = viewer.bitmap();
    if (at.x() >= picture.width() || at.y() >= picture.height())
        return;
    const QRgb seed = picture.pixel(at);
    std::optional<QRegion> region;
    {
        const TWaitCursor wait;
        region = TMagicW::Run(picture, at.x(), at.y(), tolerance, seed);
        if (region)
            CommitSelectionWithUndo(*region);
    }
}
