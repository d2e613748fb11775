/*
 * Supplies the shared base of the drawing tools: empty defaults for the optional hooks, showing
 * and hiding the option tool bar on Activate and Deactivate, and conversion between the viewer's
 * client pixels and picture pixels. Both conversions go through Viewer(), which asks the host for
 * its viewer on each call and throws when there is none. The deleter runs SaveSettings inside
 * guarded before deleting, so a failing save still frees the tool.
 */
#include "BaseDrawingTool.h"

#include "Exception.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "PictureHost.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any screen, well inside what QPainter takes.
constexpr qint64 kClientLimit = 1 << 24;

// The comparisons are negated so that NaN fails the first test and yields -kClientLimit instead of
// reaching an int conversion. Examples: 3e9 gives 16777216, and -5.7 truncates to -5.
int clampToClient(double value)
{
    if (!(value > -double(kClientLimit)))
        return int(-kClientLimit);
    if (!(value < double(kClientLimit)))
        return int(kClientLimit);
    return int(std::trunc(value));
}

} // namespace

TBaseDrawingTool::TBaseDrawingTool(TPictureHost &host)
    : m_host(host)
{
}

TBaseDrawingTool::~TBaseDrawingTool() = default;

void TBaseDrawingTool::PrepareCanvas(QPainter &) {}

QWidget *TBaseDrawingTool::GetToolbar() const
{
    return nullptr;
}

void TBaseDrawingTool::LoadSettings() {}

void TBaseDrawingTool::SaveSettings() {}

void TBaseDrawingTool::BindToolbar() {}

void TBaseDrawingTool::DblClick() {}

void TBaseDrawingTool::KeyDown(int &, TShiftState) {}

void TBaseDrawingTool::KeyUp(int &, TShiftState) {}

void TBaseDrawingTool::AfterPaint(QPainter *) {}

void TBaseDrawingTool::MouseEnter() {}

void TBaseDrawingTool::MouseLeave() {}

void TBaseDrawingTool::Activate()
{
    if (QWidget *bar = GetToolbar())
        bar->show();
}

void TBaseDrawingTool::Deactivate()
{
    if (QWidget *bar = GetToolbar())
        bar->hide();
}

TImageViewer &TBaseDrawingTool::Viewer() const
{
    TImageViewer *viewer = m_host.viewer();
    if (!viewer)
        throw EInvalidOperation(QStringLiteral("The picture has no viewer."));
    return *viewer;
}

QPoint TBaseDrawingTool::ClientToImage(int x, int y) const
{
    const TImageViewer &viewer = Viewer();
    // Offsets are added before the truncating conversion: client (10, 20) with offsets (100, 0)
    // becomes workspace (110, 20).
    return viewer.WorkspaceToImage(QPoint(x + viewer.GetOffsetX(), y + viewer.GetOffsetY()));
}

QPoint TBaseDrawingTool::ImageToClient(qint64 x, qint64 y) const
{
    // The viewer's own ImageToWorkspace rule, trunc(zoom x 0.01 x value), in double
    // so that a far-off corner (a huge fixed-size marquee) cannot overflow.
    const TImageViewer &viewer = Viewer();
    // Zoom is in percent, so 150 gives 1.5. Picture x 5 gives trunc(7.5) = 7, less the offset. The
    // clamp comes before the subtraction, so the result stays in int range.
    const double scale = viewer.zoom() * 0.01;
    return QPoint(clampToClient(std::trunc(scale * double(x))) - viewer.GetOffsetX(),
                  clampToClient(std::trunc(scale * double(y))) - viewer.GetOffsetY());
}

void TDrawingToolDeleter::operator()(TBaseDrawingTool *tool) const noexcept
{
    if (!tool)
        return;
    // SaveSettings is a virtual call, so it must run while the whole object still exists, before
    // delete.
    guarded([tool] { tool->SaveSettings(); });
    delete tool;
}
