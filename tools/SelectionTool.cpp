/*
 * Holds the machinery shared by the selection tools. The four mode buttons write the global
 * SelectionCombineMode, and UpdateCursor reads it. A commit first snapshots the selected area on
 * the GUI thread (SelectionTarget). CombineForCommit then merges shape and snapshot, inline when
 * small and otherwise through the host's worker call. CommitCombined applies the result,
 * recombining until the snapshot matches the area as it now is, and CommitCombinedWithUndo adds
 * the before and after rectangle lists for the host's undo. Connections to bar controls are kept
 * and cut in the destructor.
 */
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
    // A width of 0 with a cosmetic pen stays one device pixel wide under any zoom transform.
    QPen pen(Qt::black, 0, Qt::DotLine);
    pen.setCosmetic(true);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
}

void TSelectionTool::BindToolbar()
{
    using Click = void (TSelectionTool::*)();
    // Indexed like modeButtons and the scm values: slot 0 is scmNew and slot 3 is scmIntersect.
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
    // Checked again on each activation because another selection tool may have changed the shared
    // mode meanwhile.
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
    // scmNew, scmIntersect and any other value fall to the plain cursor.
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
    // scmNew needs no region, so neither the region nor the picture size is taken for it.
    target.needsRegion = mode == scmAdd || mode == scmSubtract || mode == scmIntersect;
    const TQORArea *selected = Host().GetSelectedArea();
    if (!selected) {
        // With no area, the target keeps id 0 and gets an engaged empty region, so Combine merges
        // with nothing and never builds a region from rectangles.
        target.region = QRegion();
        return target;
    }
    target.area = selected->id();
    // The rectangle list is taken in every mode, because CommitCombined compares it with the
    // area's to tell whether the area changed meanwhile.
    target.rects = selected->GetRectangles();
    if (target.needsRegion) {
        // A region not built yet is built with the combination: from millions of
        // rectangles it takes as long.
        if (const QRegion *kept = selected->keptRegion())
            target.region = *kept;
        if (const TQORAreas *areas = selected->collection())
            target.picture = areas->PictureSize();
    }
    return target;
}

qsizetype TSelectionTool::CombinedRects(const QRegion &region, const TSelectionTarget &target) noexcept
{
    qsizetype rects = region.rectCount();
    // The area's share counts its kept region when it has one, and its raw rectangle list
    // otherwise. A 1000-rect selection added to an area of 5000 rectangles with no region counts
    // 6000.
    if (target.needsRegion)
        rects += target.region ? target.region->rectCount() : target.rects.Count();
    return rects;
}

TCombinedSelection TSelectionTool::Combine(const QRegion &region, const QRect &picture, TSelectionTarget target,
                                           int mode)
{
    TCombinedSelection combined;
    // The target is taken by value so the lambda below can build its region in place, and the
    // built region travels on inside the result.
    combined.mode = mode;
    // Nothing outside the photograph is ever marked, however large the shape.
    combined.selection = region.intersected(picture);
    // A shape that covers no pixel of the photograph (a click, a drag beside it) marks
    // nothing: it would otherwise wipe the selected area (New, Intersect) or add an
    // empty one. Decided on the clipped shape, for every tool alike.
    if (!combined.selection.isEmpty()) {
        const QRegion &selection = combined.selection;
        // Builds the area's region at most once, on first use, and only in the modes that reach
        // it.
        const auto areaRegion = [&target]() -> const QRegion & {
            if (!target.region)
                target.region = target.rects.regionInside(target.picture);
            return *target.region;
        };
        switch (mode) {
        case scmAdd:
            combined.result = selection.united(areaRegion());
            break;
        case scmSubtract:
            combined.result = areaRegion().subtracted(selection);
            break;
        case scmIntersect:
            combined.result = selection.intersected(areaRegion());
            break;
        default:
            combined.result = selection;
            break;
        }
        // The result's rectangle list is made here too, so it is also off the GUI thread when
        // Combine runs there.
        combined.rects.appendRegion(combined.result);
    }
    combined.target = std::move(target);
    return combined;
}

void TSelectionTool::RunAwayFromGui(const std::function<void()> &work)
{
    // The pause object lives until RunSelectionWork returns, so it covers the whole work.
    const TQORAreas::TAheadPause pause(Host().areas());
    Host().RunSelectionWork(work);
}

TCombinedSelection TSelectionTool::CombineForCommit(const QRegion &region, TSelectionTarget target, int mode)
{
    const QRect picture = Viewer().pictureRect();
    if (CombinedRects(region, target) <= TPictureHost::kRectsCombinedAtOnce)
        return Combine(region, picture, std::move(target), mode);
    // The result is read right after RunSelectionWork returns, so the work must have run by then.
    std::optional<TCombinedSelection> combined;
    RunAwayFromGui([&] { combined = Combine(region, picture, std::move(target), mode); });
    return std::move(*combined);
}

bool TSelectionTool::CommitSelection(const QRegion &region)
{
    if (!Host().areas())
        throw EInvalidOperation(QStringLiteral("The picture has no areas."));
    // The mode is read once so the snapshot and the combination use the same one.
    const int mode = SelectionCombineMode;
    return CommitCombined(CombineForCommit(region, SelectionTarget(mode), mode));
}

bool TSelectionTool::CommitCombined(TCombinedSelection combined, TSelectionChange *change)
{
    TPictureHost &host = Host();
    TQORAreas *areas = host.areas();
    if (!areas)
        throw EInvalidOperation(QStringLiteral("The picture has no areas."));
    if (combined.selection.isEmpty())
        return false;

    // Combined with another area, or with this one before it changed (while the
    // combination worked away from the GUI thread): again, with the area as it is.
    TQORArea *area = host.GetSelectedArea();
    // Loops while the selected area differs from the snapshot by id or rectangles, or while a
    // snapshot of some area meets no selected area. Each pass recombines the already clipped
    // selection with a fresh snapshot, so the loop ends once nothing changed during a combination.
    while (area ? combined.target.area != area->id() || !(combined.target.rects == area->GetRectangles())
                : combined.target.area != 0) {
        const QRegion selection = combined.selection;
        combined = CombineForCommit(selection, SelectionTarget(combined.mode), combined.mode);
        area = host.GetSelectedArea();
    }

    // No area after the loop means the final snapshot had id 0, so the selection makes a new area.
    const bool newArea = area == nullptr;
    if (change) {
        // The area as the selection met it, changes made while it worked included.
        change->newArea = newArea;
        if (area)
            change->before = area->GetRectangles();
    }
    if (newArea) {
        // The new area is named from the current count and selected before its shape is set.
        area = &host.AddArea(nullptr);
        area->SetChannelName(areas->UniqueAreaName(areas->Count()));
        host.SelectArea(area);
    }
    area->SetShape(combined.rects, combined.result);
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
    const int mode = SelectionCombineMode;
    CommitCombinedWithUndo(CombineForCommit(region, SelectionTarget(mode), mode));
}

void TSelectionTool::CommitCombinedWithUndo(TCombinedSelection combined)
{
    TSelectionChange change;
    // A selection that clipped to nothing commits nothing and records no undo step.
    if (!CommitCombined(std::move(combined), &change))
        return;
    const TQORArea *area = Host().GetSelectedArea();
    if (!area)
        return;
    change.area = area->id();
    // change.before was filled by CommitCombined from the area as the final combination met it;
    // after is read once the new shape is in place.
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
    // save and restore stop the white pen, the dotted pen and the disabled antialiasing from
    // leaking into later painting. Antialiasing off keeps both one-pixel passes on the same
    // pixels.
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
