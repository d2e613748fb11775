#pragma once

#include "BaseDrawingTool.h"
#include "QORArea.h"
#include "RectCollection.h"

#include <QMetaObject>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

struct TSelectionChange;
struct TSelectionToolBar;

// How a finished selection meets the selected area; one value for every selection
// tool and the magic wand.
enum TSelectionCombineMode : int {
    scmNew = 0,       // the selection replaces the area's shape
    scmAdd = 1,       // union of area and selection
    scmSubtract = 2,  // the area minus the selection
    scmIntersect = 3, // the intersection of area and selection
};
// The combine mode of all selection tools; scmAdd at start.
extern int SelectionCombineMode;

// The area a selection is combined with, as it is when the selection is made: none
// (id 0) when no area is selected and the selection makes a new one.
struct TSelectionTarget
{
    TQORArea::Id area = 0;
    TRectCollection rects;
    // The area's region where the mode needs it: the one the area keeps, or none when it
    // had none built, and Combine builds it from `rects` inside `picture` as the area
    // would.
    std::optional<QRegion> region;
    QSize picture;
    // Whether the mode combines the selection with the area's shape.
    bool needsRegion = false;
};

// A selection combined with its target, ready to commit: made on any thread from the
// target as it was (TSelectionTool::Combine).
struct TCombinedSelection
{
    TSelectionTarget target;
    int mode = scmAdd;
    // The selection within the picture; empty when it covers no pixel of it, and
    // nothing is then committed.
    QRegion selection;
    // The area's new shape and its rectangles.
    QRegion result;
    TRectCollection rects;
};

// A tool that marks areas: its finished shape, a region in picture pixels, is combined
// with the selected area by SelectionCombineMode, or becomes a new area when none is
// selected.
class TSelectionTool : public TBaseDrawingTool
{
public:
    // `cursor`, `addCursor` and `subtractCursor` are the tool's cursors by mode.
    TSelectionTool(TPictureHost &host, TSelectionToolBar &toolBar, int cursor, int addCursor, int subtractCursor);
    ~TSelectionTool() override;

    QWidget *GetToolbar() const override;
    // A dotted black pen and no brush.
    void PrepareCanvas(QPainter &canvas) override;
    // The four mode buttons to the four click operations.
    void BindToolbar() override;
    // Shows the bar with the button of the current combine mode pressed.
    void Activate() override;

    virtual void SetCombineMode(int mode);
    virtual void NormalSelectionClick();
    virtual void AdditiveSelectionClick();
    virtual void SubtractiveSelectionClick();
    virtual void IntersectSelectionClick();

    // Combines `region` (picture pixels) with the selected area, or with a new area
    // when none is selected. The region is first clipped to the picture; when nothing
    // of it is left, nothing changes and the answer is false.
    bool CommitSelection(const QRegion &region);
    // CommitSelection, recorded for undo: the host gets the area's rectangles before
    // and after (SelectionCommitted) and the document is marked modified. A region
    // that commits nothing records nothing.
    void CommitSelectionWithUndo(const QRegion &region);

    // The selected area as a selection combined by `mode` would now meet it (its region
    // only where the mode needs it). GUI thread; takes no time, whatever the area.
    TSelectionTarget SelectionTarget(int mode) const;
    // Combines `region` (picture pixels), clipped to `picture`, with `target` by `mode`:
    // all the work of a commit that grows with the shapes, for any thread.
    static TCombinedSelection Combine(const QRegion &region, const QRect &picture, TSelectionTarget target,
                                      int mode);
    // The rectangles the combination of `region` with `target` works through (the
    // selection's and, where the mode needs it, the area's): up to
    // TPictureHost::kRectsCombinedAtOnce it is made on the GUI thread.
    static qsizetype CombinedRects(const QRegion &region, const TSelectionTarget &target) noexcept;
    // Commits a combined selection as CommitSelectionWithUndo does. When the selected
    // area is no longer the target as it was, the selection is combined again with the
    // area as it is now, so that nothing done to the areas meanwhile is lost.
    void CommitCombinedWithUndo(TCombinedSelection combined);

protected:
    TSelectionToolBar &ToolBar() const noexcept { return m_toolBar; }
    // Runs `work` away from the GUI thread through the host (RunSelectionWork), making
    // areas ready ahead paused meanwhile: it would take the cores the work needs, for a
    // shape the work is about to change.
    void RunAwayFromGui(const std::function<void()> &work);
    // Combine, away from the GUI thread unless it is small.
    TCombinedSelection CombineForCommit(const QRegion &region, TSelectionTarget target, int mode);
    // The cursor of the current combine mode: add for scmAdd, subtract for scmSubtract,
    // the plain one otherwise.
    void UpdateCursor() noexcept;
    // Asks the viewer to repaint `rect` (client pixels), grown by the width of a line.
    void UpdateViewer(const QRect &rect) const;
    // Keeps a connection from a tool-bar control to this tool; it is cut when the tool
    // goes, so that a bar outliving its tool never calls into it.
    void KeepConnection(QMetaObject::Connection connection);
    // Runs `draw` twice, with a solid white pen and then with PrepareCanvas' dotted
    // black one, so that the feedback shows on light and dark pictures alike.
    void DrawFeedback(QPainter &canvas, const std::function<void(QPainter &)> &draw);

private:
    // CommitSelection of a combined selection: false when it commits nothing. `change`,
    // when given, gets the area's rectangles as the selection met them, or that it made
    // the area.
    bool CommitCombined(TCombinedSelection combined, TSelectionChange *change = nullptr);

    TSelectionToolBar &m_toolBar;
    int m_cursor;
    int m_addCursor;
    int m_subtractCursor;
    std::vector<QMetaObject::Connection> m_connections;
};
