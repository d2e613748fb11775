#pragma once

#include "QORArea.h"
#include "RectChunks.h"
#include "UndoCommand.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

class TPictureHost;

// A move of one area's shape by the move tool: the area (by id, so that a deleted area
// is noticed) and the offset applied, in picture pixels. A move is undone by moving
// back, so a step costs the same on a wall of 20,000 rectangles as on a square. A copy
// (the shape kept and added again at the offset) also holds the shape it copied, as
// the union cannot be taken apart again. The latest step also keeps the area's shapes
// before and after it, shared with the area, so that its undo and redo swap them in
// without work; an older step moves, or builds, away from the GUI thread.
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
    // Keeps the area's shapes before and after the step: while the area holds one of
    // them, undo or redo gives it the other one as it is.
    void KeepShapes(TAreaShape before, TAreaShape after);
    bool KeepsShapes() const noexcept { return m_kept.has_value(); }
    void DropKept() noexcept override { m_kept.reset(); }

    // The shape `whole` (the union of every rectangle, reaching off the picture too)
    // moved by `offset`, or with the moved shape added to it when `copy`, for a picture
    // of size `picture`. Any thread.
    static TAreaShape MovedShape(const QRegion &whole, QPoint offset, bool copy, const QSize &picture);
    // Gives area `id` the shape `make` builds from the area's shape, the work done away
    // from the GUI thread (TPictureHost::RunSelectionWork); an area changed meanwhile
    // gets what `make` builds from it as it is then, so that nothing done to it is lost.
    // `make` answers none when nothing is to change. Returns the area when it changed
    // (and `before`, when given, receives its shape before), none otherwise.
    using TMakeShape = std::function<std::optional<TAreaShape>(const TAreaShape &)>;
    static TQORArea *Reshape(TPictureHost &host, TQORArea::Id id, const TMakeShape &make,
                             TAreaShape *before = nullptr);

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
    // The area's shape back as it was before the step (undo), or as the step made it.
    bool Apply(bool undo);

    TPictureHost &m_host;
    QPoint FOffset;
    bool FCopy = false;
    TRectChunks FCopiedShape;
    struct TKept
    {
        TAreaShape before;
        TAreaShape after;
    };
    std::optional<TKept> m_kept;
};
