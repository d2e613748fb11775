#pragma once

#include "UndoList.h"

#include <memory>

class TImageViewer;
class TPictureHost;
struct TSelectionChange;

// The undo list of the open picture. The caret is the index of the command that Undo
// reverts next, -1 when there is none; after an undo only the command just undone
// stays available for redo.
class TUndoManager
{
public:
    explicit TUndoManager(TPictureHost &host);
    ~TUndoManager();
    TUndoManager(const TUndoManager &) = delete;
    TUndoManager &operator=(const TUndoManager &) = delete;

    bool CanUndo() const noexcept;
    bool CanRedo() const noexcept;
    void Clear();
    // Frees the commands after the caret, appends `command`, keeps at most the
    // option UndoLimit commands (the oldest go) and puts the caret on it. Returns its
    // index.
    int Add(std::unique_ptr<TUndoCommand> command);
    // Adds the step of a committed change of an area's shape by a selection tool, the
    // magic wand or the move tool.
    int AddShapeChange(const TSelectionChange &change);
    // Reverts the command at the caret (requires CanUndo).
    void Undo(TImageViewer &viewer);
    // Repeats the command after the caret (requires CanRedo).
    void Redo(TImageViewer &viewer);

    int Caret() const noexcept { return FUndoCaret; }
    int Count() const noexcept { return int(FUndoItems.size()); }
    const TUndoCommand *GetCommand(int index) const { return FUndoItems.at(std::size_t(index)).GetCommand(); }
    // The limit in force at the next Add.
    static int UndoLimit() noexcept;

private:
    // Runs the command's undo or redo and tells the main window what it changed.
    void apply(TUndoCommand &command, TImageViewer &viewer, bool undo);

    TPictureHost &m_host;
    TUndoList FUndoItems;
    int FUndoCaret = -1;
};
