/*
 * Records one area's rectangle lists before and after a move, and on undo or redo gives the area
 * one of them. Each list is held as shared chunks, so equal runs of rectangles are stored once.
 * Restore finds the area by id each time, so an area that is gone makes undo and redo return false
 * without selecting or repainting anything.
 */
#include "MoveUndo.h"

#include "PictureHost.h"
#include "QORAreas.h"

TMoveUndo::TMoveUndo(TPictureHost &host)
    : m_host(host)
{
}

void TMoveUndo::SetRectsBefore(const TRectCollection &rects)
{
    FRectsBefore = TRectChunks(rects);
}

void TMoveUndo::SetRectsAfter(const TRectCollection &rects)
{
    // Built against FRectsBefore so that runs unchanged by the move reuse its chunks; set the
    // before list first or nothing is shared.
    FRectsAfter = TRectChunks(rects, &FRectsBefore);
}

void TMoveUndo::ShareRects(const TMoveUndo *previous)
{
    if (!previous)
        return;
    const std::vector<tw::ExclusiveRect> before = FRectsBefore.flatten();
    const std::vector<tw::ExclusiveRect> after = FRectsAfter.flatten();
    // Before is rebuilt against the previous step's after list, and only then is after rebuilt
    // against this new before.
    FRectsBefore = TRectChunks(std::span<const tw::ExclusiveRect>(before), &previous->FRectsAfter);
    FRectsAfter = TRectChunks(std::span<const tw::ExclusiveRect>(after), &FRectsBefore);
}

bool TMoveUndo::Restore(const TRectChunks &rects)
{
    TQORAreas *areas = m_host.areas();
    TQORArea *area = areas ? areas->FindById(FQORArea) : nullptr;
    if (!area)
        return false;
    m_host.SelectArea(area);
    area->SetRectangles(rects.toCollection());
    area->InvalidateArea();
    m_host.RepaintPicture();
    return true;
}

bool TMoveUndo::Undo(TImageViewer &)
{
    return Restore(FRectsBefore);
}

bool TMoveUndo::Redo(TImageViewer &)
{
    return Restore(FRectsAfter);
}

QString TMoveUndo::GetDescription() const
{
    return QString();
}
