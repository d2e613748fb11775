/*
 * Builds, replays and reverts the move tool's reshapes of one area. Reshape reads the area's shape
 * and runs the caller's builder through the host's selection work while the collection's ahead
 * work is paused. It then finds the area again by id and rebuilds from the current shape if the
 * area no longer holds the rectangles read. Apply swaps in a kept shape at once when the area
 * still holds its partner; otherwise it rebuilds and keeps the new before and after pair.
 */
#include "MoveUndo.h"

#include "PictureHost.h"
#include "QORAreas.h"

#include <utility>

namespace {

// Whether the area holds the very rectangles `shape` holds (not a list equal to them).
bool holds(const TQORArea &area, const TAreaShape &shape) noexcept
{
    // Compares addresses and lengths, not rectangles: an equal list elsewhere counts as different,
    // and the test costs the same for any size.
    const auto mine = area.GetRectangles().items(), theirs = shape.rects.items();
    return mine.data() == theirs.data() && mine.size() == theirs.size();
}

} // namespace

TMoveUndo::TMoveUndo(TPictureHost &host)
    : m_host(host)
{
}

void TMoveUndo::SetCopiedShape(const TRectCollection &rects)
{
    FCopy = true;
    FCopiedShape = TRectChunks(rects);
}

void TMoveUndo::KeepShapes(TAreaShape before, TAreaShape after)
{
    m_kept = TKept{std::move(before), std::move(after)};
}

TAreaShape TMoveUndo::MovedShape(const QRegion &whole, QPoint offset, bool copy, const QSize &picture)
{
    const QRegion shifted = whole.translated(offset);
    // A copy keeps the old shape; the union holds each pixel once.
    return TAreaShape::OfRegion(copy ? whole.united(shifted) : shifted, picture);
}

TQORArea *TMoveUndo::Reshape(TPictureHost &host, TQORArea::Id id, const TMakeShape &make, TAreaShape *before)
{
    TQORAreas *areas = host.areas();
    TQORArea *area = areas ? areas->FindById(id) : nullptr;
    if (!area)
        return nullptr;
    TAreaShape from = area->Shape();
    std::optional<TAreaShape> made;
    {
        // Making areas ready ahead would take the cores the work needs, for a shape it
        // is about to change.
        const TQORAreas::TAheadPause pause(areas);
        host.RunSelectionWork([&] { made = make(from); });
    }
    areas = host.areas();
    // The area is found again by id rather than through the pointer taken before the work.
    area = areas ? areas->FindById(id) : nullptr;
    if (!area)
        return nullptr;
    // The area changed during the work: the builder runs again here, from the shape the area has
    // now, so that change is not overwritten.
    if (!holds(*area, from)) {
        from = area->Shape();
        made = make(from);
    }
    if (!made)
        return nullptr;
    area->SetShape(std::move(*made));
    area->InvalidateArea();
    if (before)
        *before = std::move(from);
    return area;
}

TQORArea *TMoveUndo::SelectTarget() const
{
    TQORAreas *areas = m_host.areas();
    TQORArea *area = areas ? areas->FindById(FQORArea) : nullptr;
    if (area)
        m_host.SelectArea(area);
    return area;
}

void TMoveUndo::Changed(TQORArea &area) const
{
    area.InvalidateArea();
    m_host.RepaintPicture();
}

bool TMoveUndo::Apply(bool undo)
{
    TQORArea *area = SelectTarget();
    if (!area)
        return false;
    // Undo expects the area to hold the after shape and redo the before one; then the other kept
    // shape is installed without building.
    if (m_kept && holds(*area, undo ? m_kept->after : m_kept->before)) {
        area->SetShape(undo ? m_kept->before : m_kept->after);
        Changed(*area);
        return true;
    }
    // An area outside any collection gets an empty picture size.
    const QSize picture = area->collection() ? area->collection()->PictureSize() : QSize();
    const QPoint offset = FOffset;
    const bool copy = FCopy;
    // The chunks are never changed once made: the work reads them as they are.
    const TRectChunks *copied = FCopy ? &FCopiedShape : nullptr;
    TAreaShape from;
    area = Reshape(
        m_host, FQORArea,
        [&](const TAreaShape &shape) -> std::optional<TAreaShape> {
            if (!copy)
                return MovedShape(shape.Whole(), undo ? -offset : offset, false, picture);
            // A copy's undo restores the stored rectangles exactly; its redo rebuilds the union
            // from them, not from the area's current shape.
            TAreaShape original = TAreaShape::OfRects(copied->toCollection(), picture);
            if (undo)
                return original;
            return MovedShape(original.Whole(), offset, true, picture);
        },
        &from);
    if (!area)
        return false;
    // `from` is the shape before this replay: for undo it is the step's after shape, and the area
    // now holds its before.
    if (undo)
        m_kept = TKept{area->Shape(), std::move(from)};
    else
        m_kept = TKept{std::move(from), area->Shape()};
    Changed(*area);
    return true;
}

bool TMoveUndo::Undo(TImageViewer &)
{
    return Apply(true);
}

bool TMoveUndo::Redo(TImageViewer &)
{
    return Apply(false);
}

QString TMoveUndo::GetDescription() const
{
    return QString();
}
