/*
 * Shows the file system's folders below a root as a tree, reading them through a QFileSystemModel
 * that TShellTreeModel filters so the root is the single top node. SetRoot resolves the root name,
 * points the proxy and the file model at that folder and selects it. Selection moves through
 * selectPath, when set in code, or currentChanged, when the user moves it; either way the linked
 * list view and combo box learn the folder and PathChanged is emitted. FSelecting keeps
 * currentChanged from telling partners of selections that selectPath makes. Drags from inside the
 * program go to OnDragOver and OnDragDrop, and drops from outside go to OnDropFiles.
 */
#include "ShellTreeView.h"

#include "MessageDlg.h"
#include "ShellComboBox.h"
#include "ShellFolder.h"
#include "ShellListView.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QFileSystemModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSortFilterProxyModel>

// The file system's folders with the root as the single top node: at the level of the
// root's parent only the root itself is shown.
class TShellTreeModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The resolved folder rather than the root name. SetRoot writes it, filterAcceptsRow compares
    // paths against it, and selectPath refuses folders outside it.
    QString root;

protected:
    // With root /data/pics, /data is kept because the root lies below it, /data/other is dropped,
    // and /data/pics/2020 is kept. A root of / keeps every path.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        // The cast holds because the constructor makes FFileModel the source model.
        auto *files = static_cast<QFileSystemModel *>(sourceModel());
        const QModelIndex index = files->index(row, 0, parent);
        const QString path = files->filePath(index);
        if (path == root)
            return true;
        // Above or beside the root: only the way down to it.
        if (!path.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/')))
            return root.startsWith(path == QLatin1String("/") ? path : path + QLatin1Char('/'));
        return true;
    }
};

TCustomShellTreeView::TCustomShellTreeView(QWidget *parent)
    : QTreeView(parent)
    , FFileModel(new QFileSystemModel(this))
    , FProxy(new TShellTreeModel(this))
{
    FFileModel->setReadOnly(true);
    // Before the first listing: the model's gatherer types every file it meets.
    FFileModel->setIconProvider(&tw::shell::NameTypeIcons());
    // A dynamic filter re-sorts and re-filters rows as the file model loads folders lazily.
    FProxy->setSourceModel(FFileModel);
    FProxy->setDynamicSortFilter(true);
    setModel(FProxy);
    for (int column = 1; column < FFileModel->columnCount(); ++column)
        hideColumn(column);
    setHeaderHidden(true);
    // The single top node gets no expand handle.
    setRootIsDecorated(false);
    setEditTriggers(NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragEnabled(true);
    setDragDropMode(DragDrop);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    // The filter is set before SetRoot, so the first listing already uses it.
    applyFilter();
    SetRoot(QStringLiteral("rfDesktop"));
}

TCustomShellTreeView::~TCustomShellTreeView() = default;

// Folders and drives are always listed, files only with otNonFolders and hidden entries only with
// otHidden. With the default otFolders, only folders are shown.
void TCustomShellTreeView::applyFilter()
{
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (FObjectTypes & otNonFolders)
        filters |= QDir::Files;
    if (FObjectTypes & otHidden)
        filters |= QDir::Hidden;
    FFileModel->setFilter(filters);
}

void TCustomShellTreeView::SetObjectTypes(unsigned types)
{
    FObjectTypes = types;
    applyFilter();
}

// ResolveRoot runs first, so nothing has changed if it throws. The proxy's root must be set before
// invalidate so that the filter runs against the new folder.
void TCustomShellTreeView::SetRoot(const QString &root)
{
    const QString folder = tw::shell::ResolveRoot(root);
    FRoot = root;
    FProxy->root = folder;
    FFileModel->setRootPath(folder);
    FProxy->invalidate();
    // The root's parent is the invisible top: the root is the one node shown there.
    const QModelIndex rootIndex = FProxy->mapFromSource(FFileModel->index(folder));
    setRootIndex(rootIndex.parent());
    expand(rootIndex);
    selectPath(folder);
}

void TCustomShellTreeView::Rebuild()
{
    // The path is read before SetRoot, which selects the root. An empty path leaves the root
    // selected.
    const QString path = GetPath();
    SetRoot(FRoot);
    if (!path.isEmpty())
        SetPath(path);
}

QString TCustomShellTreeView::GetPath() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? FFileModel->filePath(FProxy->mapToSource(current)) : QString();
}

QString TCustomShellTreeView::PathAt(QPoint viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? FFileModel->filePath(FProxy->mapToSource(index)) : QString();
}

QRect TCustomShellTreeView::PathRect(const QString &folder) const
{
    // cleanPath lets /a/b/ find the node of /a/b. A folder that is not loaded yet, or is filtered
    // out, gives an empty rect.
    const QModelIndex index = FProxy->mapFromSource(FFileModel->index(QDir::cleanPath(folder)));
    return index.isValid() ? visualRect(index) : QRect();
}

void TCustomShellTreeView::SetPath(const QString &folder)
{
    // Partners get GetPath rather than folder, because selectPath may have cleaned the path or
    // fallen back to a parent. If selectPath throws, no partner is told.
    selectPath(folder);
    const QString path = GetPath();
    if (FList)
        FList->PartnerPathChanged(path);
    if (FCombo)
        FCombo->PartnerPathChanged(path);
}

// Partners are not told back, so a change passed between linked controls does not bounce between
// them.
void TCustomShellTreeView::PartnerPathChanged(const QString &folder)
{
    selectPath(folder);
}

void TCustomShellTreeView::selectPath(const QString &folder)
{
    const QString rootFolder = FProxy->root;
    const QString wanted = QDir::cleanPath(folder);
    // The root is given a trailing '/' so that root /data refuses /data2/x.
    if (!QFileInfo(wanted).isAbsolute() || !(wanted == rootFolder || rootFolder == QLatin1String("/")
                                             || wanted.startsWith(rootFolder + QLatin1Char('/'))))
        throw EInvalidPath(QStringLiteral("Error setting path: \"%1\"").arg(folder));
    // A folder moved or removed meanwhile: its nearest existing parent instead.
    const QString existing = tw::shell::NearestExistingFolder(wanted);
    const QModelIndex index = FProxy->mapFromSource(FFileModel->index(existing));
    if (!index.isValid())
        throw EInvalidPath(QStringLiteral("Error setting path: \"%1\"").arg(folder));
    // currentChanged sees FSelecting and leaves telling partners to the caller.
    FSelecting = true;
    // Every ancestor is expanded so the node is visible and its parents are loaded.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    scrollTo(index);
    FSelecting = false;
    emit PathChanged(existing);
}

void TCustomShellTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // Only selections made outside selectPath, such as clicks or keys, reach the partners from
    // here.
    if (FSelecting || !current.isValid())
        return;
    const QString path = GetPath();
    guarded([&] {
        if (FList)
            FList->PartnerPathChanged(path);
        if (FCombo)
            FCombo->PartnerPathChanged(path);
    });
    emit PathChanged(path);
}

// The equality check ends the mutual call: the list calls back SetShellTreeView(this), which finds
// list == FList and returns.
void TCustomShellTreeView::SetShellListView(TCustomShellListView *list)
{
    if (list == FList)
        return;
    FList = list;
    if (list && list->ShellTreeView() != this)
        list->SetShellTreeView(this);
}

void TCustomShellTreeView::SetShellComboBox(TCustomShellComboBox *combo)
{
    if (combo == FCombo)
        return;
    FCombo = combo;
    if (combo && combo->ShellTreeView() != this)
        combo->SetShellTreeView(this);
}

void TCustomShellTreeView::mousePressEvent(QMouseEvent *event)
{
    // The right button selects the node too.
    if (event->button() == Qt::RightButton) {
        // The node is selected before the base handler runs, so the context menu acts on the node
        // under the cursor. The change goes through currentChanged, so partners follow.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
    }
    QTreeView::mousePressEvent(event);
}

void TCustomShellTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    const QString path = PathAt(event->pos());
    // No menu appears over empty space or when AutoContextMenus is off.
    if (!AutoContextMenus || path.isEmpty())
        return;
    tw::shell::InvokeContextMenu(
        this, TShellFolder(path), event->globalPos(), nullptr, [] {});
}

void TCustomShellTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is allowed for any drag from inside the program or any drag with URLs;
    // dragMoveEvent decides each position.
    if (event->mimeData()->hasUrls() || event->source())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCustomShellTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint pos = event->position().toPoint();
    bool accept = false;
    // An internal drag without OnDragOver is refused everywhere.
    if (event->source() && OnDragOver) {
        guarded([&] { accept = OnDragOver(event->source(), pos, event->modifiers()); });
    } else if (!event->source()) {
        // From outside: anywhere, so that a drop on empty space can say why it fails.
        accept = event->mimeData()->hasUrls();
    }
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCustomShellTreeView::dropEvent(QDropEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A drop with no matching handler is left unaccepted.
    if (event->source() && OnDragDrop) {
        event->acceptProposedAction();
        guarded([&] { OnDragDrop(event->source(), pos); });
    } else if (!event->source() && OnDropFiles) {
        const QStringList files = tw::shell::BuildFileList(event->mimeData());
        event->acceptProposedAction();
        guarded([&] { OnDropFiles(this, pos.x(), pos.y(), files, event->dropAction()); });
    }
}

TCustomShellListView *TCustomShellTreeView::ShellListView() const
{
    // The QPointer turns null once the partner is destroyed.
    return FList;
}

TCustomShellComboBox *TCustomShellTreeView::ShellComboBox() const
{
    return FCombo;
}
