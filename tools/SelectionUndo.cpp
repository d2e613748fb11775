#include "SelectionUndo.h"

#include "PictureHost.h"
#include "QORAreas.h"

#include <utility>

void TSelectionUndo::SetRectsBefore(const TRectCollection &rects)
{
    FRectsBefore = TRectChunks(rects);
}

void TSelectionUndo::SetRectsAfter(const TRectCollection &rects)
{
    FRectsAfter = TRectChunks(rects, &FRectsBefore);
}

void TSelectionUndo::ShareRects(const TSelectionUndo *previous)
{
    if (!previous)
        return;
    const std::vector<tw::ExclusiveRect> before = FRectsBefore.flatten();
    const std::vector<tw::ExclusiveRect> after = FRectsAfter.flatten();
    FRectsBefore = TRectChunks(std::span<const tw::ExclusiveRect>(before), &previous->FRectsAfter);
    FRectsAfter = TRectChunks(std::span<const tw::ExclusiveRect>(after), &FRectsBefore);
}

bool TSelectionUndo::Restore(const TRectChunks &rects, std::optional<TRedoShape> kept)
{
    TQORArea *area = SelectTarget();
    if (!area)
        return false;
    const TQORAreas *areas = area->collection();
    if (kept && areas && areas->PictureSize() == kept->picture)
        area->SetRectangles(kept->rects, std::move(kept->region));
    else
        area->SetRectangles(rects.toCollection());
    Changed(*area);
    return true;
}

void TSelectionUndo::keepForRedo()
{
    m_redoShape.reset();
    TQORAreas *areas = Host().areas();
    const TQORArea *area = areas ? areas->FindById(FQORArea) : nullptr;
    // The area may have been changed since by other means than this list.
    if (!area || !(FRectsAfter == area->GetRectangles()))
        return;
    m_redoShape = TRedoShape{area->GetRectangles(), area->region(), areas->PictureSize()};
}

bool TSelectionUndo::Undo(TImageViewer &)
{
    keepForRedo();
    if (!NewArea)
        return Restore(FRectsBefore);
    TQORAreas *areas = Host().areas();
    const qsizetype index = areas ? areas->IndexOfId(FQORArea) : -1;
    if (index < 0)
        return false;
    Host().SelectArea(nullptr);
    areas->Delete(index);
    Host().RefreshAreaList();
    Host().RepaintPicture();
    return true;
}

bool TSelectionUndo::Redo(TImageViewer &)
{
    std::optional<TRedoShape> kept = std::exchange(m_redoShape, std::nullopt);
    if (!NewArea)
        return Restore(FRectsAfter, std::move(kept));
    TQORAreas *areas = Host().areas();
    if (!areas)
        return false;
    TQORArea &area = Host().AddArea(nullptr);
    area.SetChannelName(areas->UniqueAreaName(areas->Count()));
    // The area is a new one: later steps of this command refer to it.
    FQORArea = area.id();
    Host().SelectArea(&area);
    Host().RefreshAreaList();
    return Restore(FRectsAfter, std::move(kept));
}
