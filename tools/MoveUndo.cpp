#include "MoveUndo.h"

#include "PictureHost.h"
#include "QORAreas.h"

TMoveUndo::TMoveUndo(TPictureHost &host)
    : m_host(host)
{
}

void TMoveUndo::SetCopiedShape(const TRectCollection &rects)
{
    FCopy = true;
    FCopiedShape = TRectChunks(rects);
}

void TMoveUndo::MoveArea(TQORArea &area, const QRegion &shape, QPoint offset, bool copy)
{
    const QRegion shifted = shape.translated(offset);
    // A copy keeps the old shape; the union holds each pixel once.
    area.BuildArea(copy ? shape.united(shifted) : shifted, true);
    area.InvalidateArea();
}

void TMoveUndo::MoveArea(TQORArea &area, QPoint offset, bool copy)
{
    MoveArea(area, area.shape(), offset, copy);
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

bool TMoveUndo::Undo(TImageViewer &)
{
    TQORArea *area = SelectTarget();
    if (!area)
        return false;
    if (FCopy)
        area->SetRectangles(FCopiedShape.toCollection());
    else
        MoveArea(*area, -FOffset, false);
    Changed(*area);
    return true;
}

bool TMoveUndo::Redo(TImageViewer &)
{
    TQORArea *area = SelectTarget();
    if (!area)
        return false;
    if (FCopy)
        area->SetRectangles(FCopiedShape.toCollection());
    MoveArea(*area, FOffset, FCopy);
    Changed(*area);
    return true;
}

QString TMoveUndo::GetDescription() const
{
    return QString();
}
