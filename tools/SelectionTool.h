#pragma once

#include "BaseDrawingTool.h"

#include <QMetaObject>
#include <QRegion>

#include <functional>
#include <vector>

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

protected:
    TSelectionToolBar &ToolBar() const noexcept { return m_toolBar; }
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
    TSelectionToolBar &m_toolBar;
    int m_cursor;
    int m_addCursor;
    int m_subtractCursor;
    std::vector<QMetaObject::Connection> m_connections;
};
