#pragma once

#include "MoveUndo.h"

// A change of one area's shape by a selection tool or the magic wand: the area's
// complete rectangle lists before and after. When the selection made the area
// (NewArea), undo deletes it and redo makes it anew.
class TSelectionUndo : public TMoveUndo
{
public:
    using TMoveUndo::TMoveUndo;

    bool NewArea = false;

    void SetRectsBefore(const TRectCollection &rects);
    void SetRectsAfter(const TRectCollection &rects);
    const TRectChunks &RectsBefore() const noexcept { return FRectsBefore; }
    const TRectChunks &RectsAfter() const noexcept { return FRectsAfter; }
    // Stores the lists again, sharing the rectangles `previous` (the last step of the
    // same area) holds where they are equal.
    void ShareRects(const TSelectionUndo *previous);

    bool Undo(TImageViewer &target) override;
    bool Redo(TImageViewer &target) override;

private:
    // Selects the area and gives it `rects`; false when the area is gone.
    bool Restore(const TRectChunks &rects);

    TRectChunks FRectsBefore;
    TRectChunks FRectsAfter;
};
