#include "SelectionUndo.h"

#include "PictureHost.h"
#include "QORAreas.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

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
    // Taken from the area as that step left it, and nothing has changed it since: the
    // lists hold the same rectangles already, and each of this step's chunks is shared.
    if (FRectsBefore.sharesEveryChunk(previous->FRectsAfter))
        return;
    // Read in place where a list lies in one block, as a list taken whole from an area
    // does: a copy of millions of rectangles is made only of what is new.
    std::vector<tw::ExclusiveRect> beforeCopy, afterCopy;
    const auto rectsOf = [](const TRectChunks &list, std::vector<tw::ExclusiveRect> &copy) {
        if (const std::optional<std::span<const tw::ExclusiveRect>> block = list.contiguous())
            return *block;
        copy = list.flatten();
        return std::span<const tw::ExclusiveRect>(copy);
    };
    TRectChunks before(rectsOf(FRectsBefore, beforeCopy), &previous->FRectsAfter);
    TRectChunks after(rectsOf(FRectsAfter, afterCopy), &before);
    FRectsBefore = std::move(before);
    FRectsAfter = std::move(after);
}

bool TSelectionUndo::Restore(const TRectChunks &rects, std::optional<TRedoShape> kept)
{
    TQORArea *area = SelectTarget();
    if (!area)
        return false;
    const TQORAreas *areas = area->collection();
    const QSize picture = areas ? areas->PictureSize() : QSize();
    if (kept && picture == kept->picture) {
        area->SetRectangles(kept->rects, std::move(kept->region));
    } else {
        // The list and its region grow with the area: made away from the GUI thread. The
        // chunks are never changed once made, so the work reads them as they are.
        area = Reshape(Host(), FQORArea, [&rects, picture](const TAreaShape &) -> std::optional<TAreaShape> {
            return TAreaShape::OfRects(rects.toCollection(), picture);
        });
        if (!area)
            return false;
    }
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
