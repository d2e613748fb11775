/*
 * Keeps the open picture's undo list as a deque of owned commands plus a caret index, where -1
 * means every command is undone. Add drops the redo tail and links a selection step to the last
 * step of the same area. It then tells the previous command to drop what it kept, appends, and
 * trims the oldest to the limit. AddShapeChange builds a move or selection command from a
 * TSelectionChange. Undo and Redo run through apply, which tells the host what changed and
 * repaints the viewer.
 */
#include "UndoManager.h"

#include "Exception.h"
#include "ImageViewer.h"
#include "Options.h"
#include "PasteUndo.h"
#include "PictureHost.h"
#include "QORAreas.h"
#include "SelectionUndo.h"

#include <algorithm>

TUndoManager::TUndoManager(TPictureHost &host)
    : m_host(host)
{
}

TUndoManager::~TUndoManager() = default;

int TUndoManager::UndoLimit() noexcept
{
    // With no Options the maximum applies; any value is clamped to 1..MaxLimit, so a configured 0
    // still keeps one command.
    const int limit = Options ? Options->UndoLimit : TOptions::MaxLimit;
    return std::clamp(limit, 1, int(TOptions::MaxLimit));
}

bool TUndoManager::CanUndo() const noexcept
{
    return !FUndoItems.empty() && FUndoCaret >= 0;
}

bool TUndoManager::CanRedo() const noexcept
{
    // With an empty list Count() - 1 is -1 and the caret is -1, so this is false; with 3 commands
    // and the caret on 1, index 2 can be redone.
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
    // Adding after undos discards what could be redone: caret 1 with 4 commands pops back to 2.
    while (Count() > FUndoCaret + 1)
        FUndoItems.pop_back();
    // Searches newest to oldest and shares with only the first earlier selection step of the same
    // area.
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
    // What the step before kept for a quick undo serves no more.
    if (!FUndoItems.empty())
        FUndoItems.back().GetCommand()->DropKept();
    FUndoItems.emplace_back(std::move(command));
    const int limit = UndoLimit();
    // Example: limit 3 and 3 commands; the new one makes 4, the oldest goes and the caret lands on
    // index 2.
    while (Count() > limit)
        FUndoItems.pop_front();
    FUndoCaret = Count() - 1;
    return FUndoCaret;
}

int TUndoManager::AddShapeChange(const TSelectionChange &change)
{
    if (change.moved) {
        auto move = std::make_unique<TMoveUndo>(m_host);
        move->SetArea(change.area);
        move->SetOffset(change.offset);
        if (change.copied)
            move->SetCopiedShape(change.before);
        // The shapes are kept only when the change recorded a starting shape and the area can
        // still be found by its id.
        const TQORAreas *areas = m_host.areas();
        const TQORArea *area = areas ? areas->FindById(change.area) : nullptr;
        if (change.movedFrom && area)
            move->KeepShapes(*change.movedFrom, area->Shape());
        return Add(std::move(move));
    }
    auto selection = std::make_unique<TSelectionUndo>(m_host);
    selection->NewArea = change.newArea;
    selection->SetArea(change.area);
    selection->SetRectsBefore(change.before);
    selection->SetRectsAfter(change.after);
    return Add(std::move(selection));
}

void TUndoManager::apply(TUndoCommand &command, TImageViewer &viewer, bool undo)
{
    const bool changed = undo ? command.Undo(viewer) : command.Redo(viewer);
    // A paste replaces the picture, so the host hears of it whether or not the command reports a
    // change.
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
    // From caret 0 this goes to -1, leaving nothing to undo.
    FUndoCaret = std::max(FUndoCaret - 1, -1);
    // Only the command just undone stays available for redo.
    while (Count() > FUndoCaret + 2)
        FUndoItems.pop_back();
}

void TUndoManager::Redo(TImageViewer &viewer)
{
    if (!CanRedo())
        throw EInvalidOperation(QStringLiteral("There is nothing to redo."));
    // The min keeps the index inside the list; CanRedo already guarantees caret + 1 is valid.
    const int next = std::min(FUndoCaret + 1, Count() - 1);
    // The caret moves once the command is redone: a redo that throws (the work it left
    // the GUI thread for was refused) leaves it to be redone again.
    apply(*FUndoItems.at(std::size_t(next)).GetCommand(), viewer, false);
    FUndoCaret = next;
}
