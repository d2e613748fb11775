#include "UndoManager.h"

#include "Exception.h"
#include "ImageViewer.h"
#include "Options.h"
#include "PasteUndo.h"
#include "PictureHost.h"
#include "SelectionUndo.h"

#include <algorithm>

TUndoManager::TUndoManager(TPictureHost &host)
    : m_host(host)
{
}

TUndoManager::~TUndoManager() = default;

int TUndoManager::UndoLimit() noexcept
{
    const int limit = Options ? Options->UndoLimit : TOptions::MaxLimit;
    return std::clamp(limit, 1, int(TOptions::MaxLimit));
}

bool TUndoManager::CanUndo() const noexcept
{
    return !FUndoItems.empty() && FUndoCaret >= 0;
}

bool TUndoManager::CanRedo() const noexcept
{
    return FUndoCaret < Count() - 1;
}

void TUndoManager::Clear()
{
    while (!FUndoItems.empty())
        FUndoItems.pop_back();
    FUndoCaret = -1;
}

int TUndoManager::Add(std::unique_ptr<TUndoCommand> command)
{
    if (!command)
        throw EInvalidOperation(QStringLiteral("No command to add to the undo list."));
    while (Count() > FUndoCaret + 1)
        FUndoItems.pop_back();
    if (auto *selection = dynamic_cast<TSelectionUndo *>(command.get())) {
        // The last selection step of the same area holds most of this one's rectangles.
        for (auto it = FUndoItems.rbegin(); it != FUndoItems.rend(); ++it) {
            const auto *previous = dynamic_cast<const TSelectionUndo *>(it->GetCommand());
            if (previous && previous->Area() == selection->Area()) {
                selection->ShareRects(previous);
                break;
            }
        }
    }
    FUndoItems.emplace_back(std::move(command));
    const int limit = UndoLimit();
    while (Count() > limit)
        FUndoItems.pop_front();
    FUndoCaret = Count() - 1;
    return FUndoCaret;
}

void TUndoManager::apply(TUndoCommand &command, TImageViewer &viewer, bool undo)
{
    const bool changed = undo ? command.Undo(viewer) : command.Redo(viewer);
    if (dynamic_cast<const TPasteUndo *>(&command))
        m_host.PictureReplaced();
    if (changed)
        m_host.SetModified();
    viewer.update();
}

void TUndoManager::Undo(TImageViewer &viewer)
{
    if (!CanUndo())
        throw EInvalidOperation(QStringLiteral("There is nothing to undo."));
    apply(*FUndoItems.at(std::size_t(FUndoCaret)).GetCommand(), viewer, true);
    FUndoCaret = std::max(FUndoCaret - 1, -1);
    // Only the command just undone stays available for redo.
    while (Count() > FUndoCaret + 2)
        FUndoItems.pop_back();
}

void TUndoManager::Redo(TImageViewer &viewer)
{
    if (!CanRedo())
        throw EInvalidOperation(QStringLiteral("There is nothing to redo."));
    FUndoCaret = std::min(FUndoCaret + 1, Count() - 1);
    apply(*FUndoItems.at(std::size_t(FUndoCaret)).GetCommand(), viewer, false);
}
