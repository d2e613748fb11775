#pragma once

#include "QORTreeView.h"

#include <QEvent>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QMenu;
class QSplitter;
class QToolBar;

// The tree of a colour-library window: nodes named by text and carrying a record id,
// drawn with a folder (image 0) or a leaf (image 1). Without nodes it shows a text in
// the middle of its client; a click where there is no node deselects.
class TLibraryTree : public TQORTreeView
{
    Q_OBJECT

public:
    TLibraryTree(QWidget *parent, std::function<QString()> emptyText);

    // A node at the end of `parent` (a top-level one without a parent); no id leaves
    // the node without data.
    TQORTreeNode *AddLibraryNode(QTreeWidgetItem *parent, const QString &text, std::optional<qint32> id,
                                 bool hasChildren, int image);
    // One node per (text, id), sorted by text without regard to case; a parent that gets
    // none is marked childless. Levels of more than awayFromGuiRows rows are made away
    // from the GUI thread.
    void AddSortedChildren(QTreeWidgetItem *parent, QList<std::pair<QString, qint64>> rows, bool hasChildren,
                           int image);
    QIcon NodeImage(int image) const;
    static constexpr int awayFromGuiRows = 4096;
    // Moves a node among its siblings to its place by text without regard to case,
    // keeping the current node and what is expanded below it; later: once the event loop
    // is back, when the node's text is being committed by its editor.
    void PlaceSorted(QTreeWidgetItem *node);
    void PlaceSortedLater(QTreeWidgetItem *node);

    // Pops `menu` up where the tree's context menu is asked for.
    void SetPopupMenu(QMenu *menu);
    // Deselects without a change notice and frees every node with its data.
    void ClearAll();

    // The depth of a node below the top level (0 for a top-level node).
    static int Level(const QTreeWidgetItem *node);
    // Whether a node has children or is marked as possibly having some.
    static bool MayHaveChildren(const QTreeWidgetItem *node);
    // The "Collapse" command of a tree menu: enabled on a node that may have children,
    // captioned "Collapse" on an expanded node and "Expand" otherwise.
    static void UpdateCollapseAction(QAction *action, const QTreeWidgetItem *node);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<QString()> m_emptyText;
    mutable QIcon m_folderImage;
    mutable QIcon m_leafImage;
};

// Suspends a tree's painting and shows the wait cursor while it lives.
class TTreeReload
{
public:
    explicit TTreeReload(QWidget *tree);
    ~TTreeReload();
    TTreeReload(const TTreeReload &) = delete;
    TTreeReload &operator=(const TTreeReload &) = delete;

private:
    QWidget *m_tree;
};

// The message a colour-library window posts to itself when shown, so that what follows
// the first showing runs once the window is on screen.
class TPostedMessage : public QEvent
{
public:
    explicit TPostedMessage(int message)
        : QEvent(typeOf(message))
    {
    }
    static QEvent::Type typeOf(int message) { return QEvent::Type(QEvent::User + message); }
};

// Makes `action` a colour list's "Copy QOR": Ctrl+C while the focus is in a widget that
// carries the action, so that a window docked beside another keeps its own Ctrl+C.
void SetCopyCodeShortcut(QAction *action);

// The client of a colour-library window: `toolBar` on top, named "ToolBar1", and below it
// a vertical splitter taking the rest, returned for the tree and the details.
QSplitter *BuildLibraryClient(QWidget *client, QToolBar *toolBar);
