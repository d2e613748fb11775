#pragma once

#include "MoveUndo.h"

// A change of one area's shape by a selection tool or the magic wand. When the
// selection made the area (NewArea), undo deletes it and redo makes it anew.
class TSelectionUndo : public TMoveUndo
{
public:
    using TMoveUndo::TMoveUndo;

    bool NewArea = false;

    bool Undo(TImageViewer &target) override;
    bool Redo(TImageViewer &target) override;
};
