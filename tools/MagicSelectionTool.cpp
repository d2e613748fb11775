#include "MagicSelectionTool.h"

#include "ImageViewer.h"
#include "MagicW.h"
#include "PictureHost.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"

#include <QSpinBox>

#include <optional>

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
    // The work reads this copy: the viewer's picture may change meanwhile.
    const QImage picture = viewer.bitmap();
    if (at.x() >= picture.width() || at.y() >= picture.height())
        return;
    const QRgb seed = picture.pixel(at);
    const int mode = SelectionCombineMode;
    const QRect pictureRect = viewer.pictureRect();
    TSelectionTarget target = SelectionTarget(mode);
    std::optional<TCombinedSelection> combined;
    // The fill, its region and the combination with the area grow with the picture and
    // the area: away from the GUI thread.
    RunAwayFromGui([&] {
        if (std::optional<QRegion> region = TMagicW::Run(picture, at.x(), at.y(), tolerance, seed))
            combined = Combine(*region, pictureRect, std::move(target), mode);
    });
    if (combined)
        CommitCombinedWithUndo(std::move(*combined));
}
