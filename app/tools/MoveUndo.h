#pragma once

#include "QORArea.h"
#include "RectChunks.h"
#include "UndoCommand.h"

class TPictureHost;

// A change of one area's rectangles by the move tool: the area (by id, so that a
// deleted area is noticed) and its complete rectangle lists before and after.
class TMoveUndo : public TUndoCommand
{
public:
    explicit TMoveUndo(TPictureHost &host);

    void SetArea(TQORArea::Id area) noexcept { FQORArea = area; }
    TQORArea::Id Area() const noexcept { return FQORArea; }
    void SetRectsBefore(const TRectCollection &rects);
    void SetRectsAfter(const TRectCollection &rects);
    const TRectChunks &RectsBefore() const noexcept { return FRectsBefore; }
    const TRectChunks &RectsAfter() const noexcept { return FRectsAfter; }
    // Stores the lists again, sharing the rectangles `previous` (the last step of the
    // same area) holds where they are equal.
    void ShareRects(const TMoveUndo *previous);

    bool Undo(TImageViewer &target) override;
    bool Redo(TImageViewer &target) override;
    QString GetDescription() const override;

protected:
    TPictureHost &Host() const noexcept { return m_host; }
    // Selects the area and gives it `rects`; false when the area is gone.
    bool Restore(const TRectChunks &rects);

    TQORArea::Id FQORArea = 0;
    TRectChunks FRectsBefore;
    TRectChunks FRectsAfter;

private:
    TPictureHost &m_host;
};
