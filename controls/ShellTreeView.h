#pragma once

#include "ShellCtrls.h"

#include <QPointer>
#include <QTreeView>

class QFileSystemModel;
class TCustomShellComboBox;
class TCustomShellListView;
class TShellTreeModel;

// The folders below a root as a tree whose single top node is the root; nodes fill
// when first expanded, and the tree follows changes on disk.
class TCustomShellTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TCustomShellTreeView(QWidget *parent = nullptr);
    ~TCustomShellTreeView() override;

    bool AutoContextMenus = true;
    TDropFilesEvent OnDropFiles;
    // A drag from inside the program over the tree: answers whether a drop is welcome
    // at the point (viewport coordinates).
    std::function<bool(QObject *source, QPoint pos, Qt::KeyboardModifiers modifiers)> OnDragOver;
    std::function<void(QObject *source, QPoint pos)> OnDragDrop;
    // Names are not edited in place when this answers false.
    std::function<bool(const QString &folder)> OnEditing;

    unsigned ObjectTypes() const noexcept { return FObjectTypes; }
    void SetObjectTypes(unsigned types);

    QString Root() const { return FRoot; }
    // A root name or a folder; throws EInvalidPath and keeps the previous root.
    void SetRoot(const QString &root);
    // Selects and expands down to the folder and tells the linked list and combo box.
    // A folder that vanished selects its nearest existing parent; one outside the
    // root throws EInvalidPath.
    void SetPath(const QString &folder);
    // The selected folder; empty when none.
    QString GetPath() const;
    // The folder of the node at a point of the viewport; empty when none is there.
    QString PathAt(QPoint viewportPos) const;
    // Where the folder's node is shown (viewport coordinates); empty when it is not.
    QRect PathRect(const QString &folder) const;
    // Makes the nodes afresh, keeping the selected folder.
    void Rebuild();

    void SetShellListView(TCustomShellListView *list);
    void SetShellComboBox(TCustomShellComboBox *combo);
    TCustomShellListView *ShellListView() const;
    TCustomShellComboBox *ShellComboBox() const;

    void PartnerPathChanged(const QString &folder);

signals:
    void PathChanged(const QString &folder);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void selectPath(const QString &folder);
    void applyFilter();

    QString FRoot;
    unsigned FObjectTypes = otFolders;
    bool FSelecting = false;
    QFileSystemModel *FFileModel;
    TShellTreeModel *FProxy;
    QPointer<TCustomShellListView> FList;
    QPointer<TCustomShellComboBox> FCombo;
};

class TShellTreeView : public TCustomShellTreeView
{
    Q_OBJECT

public:
    using TCustomShellTreeView::TCustomShellTreeView;
};
