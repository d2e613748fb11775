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

bool TSelectionTool::CommitSelection(const QRegion &region)
{
    TPictureHost &host = Host();
    TQORAreas *areas = host.areas();
    if (!areas)
        throw EInvalidOperation(QStringLiteral("The picture has no areas."));

    // Nothing outside the photograph is ever marked, however large the shape.
    const QRegion selection = region.intersected(Viewer().pictureRect());
    // A shape that covers no pixel of the photograph (a click, a drag beside it) marks
    // nothing: it would otherwise wipe the selected area (New, Intersect) or add an
    // empty one. Decided on the clipped shape, for every tool alike.
    if (selection.isEmpty())
        return false;

    TQORArea *area = host.GetSelectedArea();
    const bool newArea = area == nullptr;
    if (newArea) {
        area = &host.AddArea(nullptr);
        area->SetChannelName(areas->UniqueAreaName(areas->Count()));
        host.SelectArea(area);
    }

    QRegion result;
    switch (SelectionCombineMode) {
    case scmAdd:
        result = selection.united(area->region());
        break;
    case scmSubtract:
        result = area->region().subtracted(selection);
        break;
    case scmIntersect:
        result = selection.intersected(area->region());
        break;
    default:
        result = selection;
        break;
    }
    area->BuildArea(result, true);
    area->InvalidateArea();
    host.RepaintPicture();
    if (newArea)
        host.AreaAdded(area->id());
    return true;
}

void TSelectionTool::CommitSelectionWithUndo(const QRegion &region)
{
    TSelectionChange change;
    if (const TQORArea *selected = Host().GetSelectedArea())
        change.before = selected->GetRectangles();
    else
        change.newArea = true;
    if (!CommitSelection(region))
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
