/*
 * Undoes and redoes a selection's change to one area. When the selection did not make the area,
 * both fall back to TMoveUndo. Otherwise undo deletes the area found by id. Redo makes and names a
 * new area, stores its id in FQORArea and gives it FRectsAfter through Restore.
 */
#include "SelectionUndo.h"

#include "PictureHost.h"
#include "QORAreas.h"

bool TSelectionUndo::Undo(TImageViewer &target)
{
    if (!NewArea)
        return TMoveUndo::Undo(target);
    TQORAreas *areas = Host().areas();
    const qsizetype index = areas ? areas->IndexOfId(FQORArea) : -1;
    // An id that is no longer in the list gives -1, so undo reports failure and changes nothing.
    if (index < 0)
        return false;
    Host().SelectArea(nullptr);
    areas->Delete(index);
    Host().RefreshAreaList();
    Host().RepaintPicture();
    return true;
}

bool TSelectionUndo::Redo(TImageViewer &target)
{
    if (!NewArea)
        return TMoveUndo::Redo(target);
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
