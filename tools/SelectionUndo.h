#pragma once

#include "MoveUndo.h"

#include <QRegion>
#include <QSize>

#include <optional>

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
    // The area's shape as an undo left it, kept for the redo: the area's own rectangles
    // and region (shared, not copied), on a picture of that size.
    struct TRedoShape
    {
        TRectCollection rects;
        QRegion region;
        QSize picture;
    };

    // Keeps the area's shape for the redo when it is the one this step made.
    void keepForRedo();
    // Selects the area and gives it `rects`, or the kept shape when it still fits;
    // false when the area is gone.
    bool Restore(const TRectChunks &rects, std::optional<TRedoShape> kept = std::nullopt);

    TRectChunks FRectsBefore;
    TRectChunks FRectsAfter;
    // Only a step just undone can be redone (the manager frees those after it), so one
    // shape at most is kept at a time.
    std::optional<TRedoShape> m_redoShape;
};
