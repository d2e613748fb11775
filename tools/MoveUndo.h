#pragma once

#include "QORArea.h"
#include "RectChunks.h"
#include "UndoCommand.h"

#include <QPoint>

class TPictureHost;

// A move of one area's shape by the move tool: the area (by id, so that a deleted area
// is noticed) and the offset applied, in picture pixels. A move is undone by moving
// back, so a step costs the same on a wall of 20,000 rectangles as on a square. A copy
// (the shape kept and added again at the offset) also holds the shape it copied, as
// the union cannot be taken apart again.
class TMoveUndo : public TUndoCommand
{
public:
    explicit TMoveUndo(TPictureHost &host);

    void SetArea(TQORArea::Id area) noexcept { FQORArea = area; }
    TQORArea::Id Area() const noexcept { return FQORArea; }
    // The offset the step applied (after clamping at the picture's edge).
    void SetOffset(QPoint offset) noexcept { FOffset = offset; }
    QPoint Offset() const noexcept { return FOffset; }
    // Makes the step a copy of `rects`, the area's rectangles before it.
    void SetCopiedShape(const TRectCollection &rects);
    bool IsCopy() const noexcept { return FCopy; }
    // The rectangles the step holds: none for a move.
    const TRectChunks &CopiedShape() const noexcept { return FCopiedShape; }

    // Moves the area's shape by `offset`, or adds it again there when `copy`; the
    // rectangles are rebuilt from the result and the outline is invalidated. `shape` is
    // the union of the area's rectangles, not clipped to the picture, so that a shape
    // moved partly off the picture comes back whole.
    static void MoveArea(TQORArea &area, const QRegion &shape, QPoint offset, bool copy);
    static void MoveArea(TQORArea &area, QPoint offset, bool copy);

    bool Undo(TImageViewer &target) override;
    bool Redo(TImageViewer &target) override;
    QString GetDescription() const override;

protected:
    TPictureHost &Host() const noexcept { return m_host; }
    // The command's area, made the selected one; none when it is gone.
    TQORArea *SelectTarget() const;
    // Tells the main window the selected area's rectangles changed.
    void Changed(TQORArea &area) const;

    TQORArea::Id FQORArea = 0;

private:
    TPictureHost &m_host;
    QPoint FOffset;
    bool FCopy = false;
    TRectChunks FCopiedShape;
};
