#include "SelectionUndo.h"

#include "PictureHost.h"
#include "QORAreas.h"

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

bool TSelectionUndo::Restore(const TRectChunks &rects)
{
    TQORArea *area = SelectTarget();
    if (!area)
        return false;
    area->SetRectangles(rects.toCollection());
    Changed(*area);
    return true;
}

bool TSelectionUndo::Undo(TImageViewer &)
{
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
    if (!NewArea)
        return Restore(FRectsAfter);
    TQORAreas *areas = Host().areas();
    if (!areas)
        return false;
    TQORArea &area = Host().AddArea(nullptr);
    area.SetChannelName(areas->UniqueAreaName(areas->Count()));
    // The area is a new one: later steps of this command refer to it.
    FQORArea = area.id();
    Host().SelectArea(&area);
    Host().RefreshAreaList();
    return Restore(FRectsAfter);
}
