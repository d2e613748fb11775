#pragma once

#include <QString>

class TImageViewer;

// One recorded edit of the open picture that can be taken back and repeated.
class TUndoCommand
{
public:
    virtual ~TUndoCommand() = default;

    // Reverts the edit; `target` is the main window's viewer. False when nothing could
    // be changed (the area concerned is gone).
    virtual bool Undo(TImageViewer &target) = 0;
    // Repeats the edit.
    virtual bool Redo(TImageViewer &target) = 0;
    virtual QString GetDescription() const = 0;
    // Drops what the command keeps to be taken back or repeated quickly while it is the
    // latest one: another command came after it.
    virtual void DropKept() noexcept {}
};
