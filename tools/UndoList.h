#pragma once

#include "UndoCommand.h"

#include <deque>
#include <memory>

// One entry of the undo list; owns its command.
class TUndoListItem
{
public:
    explicit TUndoListItem(std::unique_ptr<TUndoCommand> command) : m_command(std::move(command)) {}

    TUndoCommand *GetCommand() const noexcept { return m_command.get(); }
    void SetCommand(std::unique_ptr<TUndoCommand> command) { m_command = std::move(command); }

private:
    std::unique_ptr<TUndoCommand> m_command;
};

// The undo manager's commands, oldest first. A deque: the limit drops the oldest while
// the newest are added.
using TUndoList = std::deque<TUndoListItem>;
