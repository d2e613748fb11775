#include "SelectionTool.h"

#include "Exception.h"
#include "ImageViewer.h"
#include "PictureHost.h"
#include "QORAreas.h"
#include "frmToolToolBars.h"

#include <QAction>
#include <QPainter>
#include <QToolBar>

int SelectionCombineMode = scmAdd;

TSelectionTool::TSelectionTool(TPictureHost &host, TSelectionToolBar &toolBar, int cursor, int addCursor,
                               int subtractCursor)
    : TBaseDrawingTool(host)
    , m_toolBar(toolBar)
    , m_cursor(cursor)
    , m_addCursor(addCursor)
    , m_subtractCursor(subtractCursor)
{
    SetCursor(cursor);
}

TSelectionTool::~TSelectionTool()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

void TSelectionTool::KeepConnection(QMetaObject::Connection connection)
{
    m_connections.push_back(std::move(connection));
}

QWidget *TSelectionTool::GetToolbar() const
{
    return m_toolBar.bar;
}

void TSelectionTool::PrepareCanvas(QPainter &canvas)
{
    QPen pen(Qt::black, 0, Qt::DotLine);
    pen.setCosmetic(true);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
}

void TSelectionTool::BindToolbar()
{
    using Click = void (TSelectionTool::*)();
    static constexpr Click clicks[4] = {&TSelectionTool::NormalSelectionClick, &TSelectionTool::AdditiveSelectionClick,
                                        &TSelectionTool::SubtractiveSelectionClick,
                                        &TSelectionTool::IntersectSelectionClick};
    for (std::size_t mode = 0; mode < 4; ++mode) {
        QAction *button = m_toolBar.modeButtons[mode];
        KeepConnection(QObject::connect(button, &QAction::triggered, button,
                                        [this, click = clicks[mode]] { (this->*click)(); }));
    }
    if (SelectionCombineMode >= 0 && SelectionCombineMode < 4)
        m_toolBar.modeButtons[std::size_t(SelectionCombineMode)]->setChecked(true);
}

void TSelectionTool::Activate()
{
    TBaseDrawingTool::Activate();
    if (SelectionCombineMode >= 0 && SelectionCombineMode < 4)
        m_toolBar.modeButtons[std::size_t(SelectionCombineMode)]->setChecked(true);
}

void TSelectionTool::SetCombineMode(int mode)
{
    SelectionCombineMode = mode;
}

void TSelectionTool::NormalSelectionClick()
{
    SetCombineMode(scmNew);
}

void TSelectionTool::AdditiveSelectionClick()
{
    SetCombineMode(scmAdd);
}

void TSelectionTool::SubtractiveSelectionClick()
{
    SetCombineMode(scmSubtract);
}

void TSelectionTool::IntersectSelectionClick()
{
    SetCombineMode(scmIntersect);
}

void TSelectionTool::UpdateCursor() noexcept
{
    switch (SelectionCombineMode) {
    case scmAdd:
        SetCursor(m_addCursor);
        break;
    case scmSubtract:
        SetCursor(m_subtractCursor);
        break;
    default:
        SetCursor(m_cursor);
        break;
    }
}

TSelectionTarget TSelectionTool::SelectionTarget(int mode) const
{
    TSelectionTarget target;
    if (const TQORArea *selected = Host().GetSelectedArea()) {
        target.area = selected->id();
        target.rects = selected->GetRectangles();
        if (mode == scmAdd || mode == scmSubtract || mode == scmIntersect)
            target.region = selected->region();
    }
    return target;
}

TCombinedSelection TSelectionTool::Combine(const QRegion &region, const QRect &picture, TSelectionTarget target,
                                           int mode)
{
    TCombinedSelection combined;
    combined.mode = mode;
    // Nothing outside the photograph is ever marked, however large the shape.
    combined.selection = region.intersected(picture);
    // A shape that covers no pixel of the photograph (a click, a drag beside it) marks
    // nothing: it would otherwise wipe the selected area (New, Intersect) or add an
    // empty one. Decided on the clipped shape, for every tool alike.
    if (!combined.selection.isEmpty()) {
        const QRegion &selection = combined.selection;
        switch (mode) {
        case scmAdd:
            combined.result = selection.united(target.region);
            break;
        case scmSubtract:
            combined.result = target.region.subtracted(selection);
            break;
        case scmIntersect:
            combined.result = selection.intersected(target.region);
            break;
        default:
            combined.result = selection;
            break;
        }
        combined.rects.appendRegion(combined.result);
    }
    combined.target = std::move(target);
    return combined;
}

bool TSelectionTool::CommitSelection(const QRegion &region)
{
    if (!Host().areas())
        throw EInvalidOperation(QStringLiteral("The picture has no areas."));
    return CommitCombined(Combine(region, Viewer().pictureRect(), SelectionTarget(SelectionCombineMode), SelectionCombineMode));
}

bool TSelectionTool::CommitCombined(TCombinedSelection combined)
{
    TPictureHost &host = Host();
    TQORAreas *areas = host.areas();
    if (!areas)
        throw EInvalidOperation(QStringLiteral("The picture has no areas."));
    if (combined.selection.isEmpty())
        return false;

    TQORArea *area = host.GetSelectedArea();
    // Combined with another area, or with this one before it changed: again, with the
    // area as it is.
    const bool sameTarget = area ? combined.target.area == area->id() && combined.target.rects == area->GetRectangles()
                                 : combined.target.area == 0;
    if (!sameTarget)
        combined = Combine(combined.selection, Viewer().pictureRect(), SelectionTarget(combined.mode), combined.mode);

    const bool newArea = area == nullptr;
    if (newArea) {
        area = &host.AddArea(nullptr);
        area->SetChannelName(areas->UniqueAreaName(areas->Count()));
        host.SelectArea(area);
    }
    // The region inside the areas' picture, as the area keeps it.
    const QSize picture = areas->PictureSize();
    QRegion shape = picture.isEmpty() ? combined.result : combined.result & QRect(QPoint(0, 0), picture);
    area->SetRectangles(combined.rects, std::move(shape));
    area->InvalidateArea();
    host.RepaintPicture();
    if (newArea)
        host.AreaAdded(area->id());
    return true;
}

void TSelectionTool::CommitSelectionWithUndo(const QRegion &region)
{
    if (!Host().areas())
        throw EInvalidOperation(QStringLiteral("The picture has no areas."));
    CommitCombinedWithUndo(Combine(region, Viewer().pictureRect(), SelectionTarget(SelectionCombineMode), SelectionCombineMode));
}

void TSelectionTool::CommitCombinedWithUndo(TCombinedSelection combined)
{
    TSelectionChange change;
    if (const TQORArea *selected = Host().GetSelectedArea())
        change.before = selected->GetRectangles();
    else
        change.newArea = true;
    if (!CommitCombined(std::move(combined)))
        return;
    const TQORArea *area = Host().GetSelectedArea();
    if (!area)
        return;
    change.area = area->id();
    change.after = area->GetRectangles();
    Host().SetModified();
    Host().SelectionCommitted(change);
}

void TSelectionTool::UpdateViewer(const QRect &rect) const
{
    if (!rect.isNull())
        Viewer().update(rect.normalized().adjusted(-2, -2, 2, 2));
}

void TSelectionTool::DrawFeedback(QPainter &canvas, const std::function<void(QPainter &)> &draw)
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    QPen under(Qt::white, 0, Qt::SolidLine);
    under.setCosmetic(true);
    canvas.setPen(under);
    canvas.setBrush(Qt::NoBrush);
    draw(canvas);
    PrepareCanvas(canvas);
    draw(canvas);
    canvas.restore();
}
