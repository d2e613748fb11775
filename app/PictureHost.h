#pragma once

#include "QORArea.h"
#include "RectCollection.h"

#include <QImage>
#include <QPoint>

#include <functional>
#include <optional>

class TImageViewer;
class TQORAreas;
struct TAwayFromGuiWait;

// A committed change of one area's rectangles by a selection tool, the magic wand or
// the move tool: what an undo step needs to put the area back.
struct TSelectionChange
{
    TQORArea::Id area = 0;
    // A selection's rectangles before and after; a copy's rectangles before. A move
    // leaves both empty: its offset is enough to take it back.
    TRectCollection before;
    TRectCollection after;
    // The area was made by this selection (no area was selected).
    bool newArea = false;
    // The move tool moved the shape by `offset` (picture pixels, as applied), or
    // copied it there when `copied`.
    bool moved = false;
    bool copied = false;
    QPoint offset;
    // A move's shape before it, shared with what the area held: the step keeps it, with
    // the shape after, while it is the latest, so that its undo takes no work.
    std::optional<TAreaShape> movedFrom;
};

// The main window's picture as the drawing tools and the tool windows see it. The main
// window implements it; tools and windows of lower libraries hold this, never the
// window itself, and tests drive them with a fake.
class TPictureHost
{
public:
    // Edit tabs.
    enum TEditMode { emOriginal = 0, emPrepare = 1, emColorize = 2 };

    virtual ~TPictureHost() = default;

    virtual TImageViewer *viewer() const = 0;
    // The areas of the open document (FQORAreas).
    virtual TQORAreas *areas() const = 0;
    // Whether a picture is open (FHasImage).
    virtual bool hasImage() const = 0;

    virtual TEditMode editMode() const = 0;
    // The only way another window changes the mode: sets the tab and runs the switch.
    virtual void SetEditMode(TEditMode mode) = 0;

    // Marks the document modified (FModified).
    virtual void SetModified() = 0;

    // The first selected area, or none.
    virtual TQORArea *GetSelectedArea() const = 0;
    // Makes `area` the only selected one (none deselects all).
    virtual void SelectArea(TQORArea *area) = 0;
    // Appends a copy of `source`, or a new empty area when none; sets the document
    // modified.
    virtual TQORArea &AddArea(const TQORArea *source) = 0;

    // The open document's path; empty when it has none.
    virtual QString documentFileName() const { return {}; }

    // The photograph as loaded (FOriginalBitmap).
    virtual const QImage &originalBitmap() const = 0;
    // The Colorize picture and its replacement after a recolour.
    virtual const QImage &GetColorizeBitmap() const = 0;
    virtual void SetColorizeBitmap(const QImage &bitmap) = 0;

    // Repaints the picture with its area outlines.
    virtual void RepaintPicture() = 0;

    // A selection made a new area: the areas window appends its row.
    virtual void AreaAdded(TQORArea::Id id) = 0;
    // A selection tool committed a change; the undo list records it.
    virtual void SelectionCommitted(const TSelectionChange &change) = 0;
    // The areas window rebuilds its rows (an area was deleted or made by undo).
    virtual void RefreshAreaList() = 0;
    // The viewer shows a picture put back by undo or redo: it becomes the photograph
    // (FOriginalBitmap) and the Prepare and Colorize pictures are made from it.
    virtual void PictureReplaced() = 0;

    // Runs `work` (a selection tool's computation) on a thread of its own and waits for
    // it: the windows go on painting and their timers run, while what the user does
    // meanwhile waits in the window system's queue and is handled in order once the
    // caller, having committed the result, goes back to the event loop. The wait cursor
    // shows when it takes more than a moment. The main window also keeps the document
    // from being replaced or closed meanwhile. What `work` throws is thrown here.
    virtual void RunSelectionWork(const std::function<void()> &work);
    // Combining areas' shapes of at most this many rectangles in all takes a few
    // milliseconds: callers do it on the GUI thread instead of through RunSelectionWork.
    static constexpr qsizetype kRectsCombinedAtOnce = 40000;

protected:
    // How RunSelectionWork waits.
    static TAwayFromGuiWait SelectionWorkWait() noexcept;
};
