/*
 * Shows the folder chain from the root down to the current path, followed by the mounted volumes,
 * and keeps a linked tree and list on the same folder. SetPath, reached when the user picks a row,
 * updates this box through PartnerPathChanged and then passes the cleaned path to the partners.
 * rebuild regenerates every row and stores each row's full path as its item data.
 */
#include "ShellComboBox.h"

#include "MessageDlg.h"
#include "ShellFolder.h"
#include "ShellListView.h"
#include "ShellTreeView.h"

#include <QDir>
#include <QStorageInfo>

TCustomShellComboBox::TCustomShellComboBox(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Separator rows carry no data, so their empty path is skipped; an EInvalidPath thrown by
        // SetPath goes to guarded and does not escape the signal.
        const QString path = itemData(index).toString();
        if (!path.isEmpty())
            guarded([&] { SetPath(path); });
    });
    SetRoot(QStringLiteral("rfDesktop"));
}

void TCustomShellComboBox::SetRoot(const QString &root)
{
    const QString folder = tw::shell::ResolveRoot(root);
    FRoot = folder;
    FPath = folder;
    rebuild();
}

void TCustomShellComboBox::SetPath(const QString &folder)
{
    // This box goes first, so an invalid folder throws before any partner is told, and the
    // partners get the cleaned FPath.
    PartnerPathChanged(folder);
    if (FTree)
        FTree->PartnerPathChanged(FPath);
    if (FList)
        FList->PartnerPathChanged(FPath);
}

void TCustomShellComboBox::PartnerPathChanged(const QString &folder)
{
    const QString cleaned = QDir::cleanPath(folder);
    if (!QFileInfo(cleaned).isDir())
        throw EInvalidPath(QStringLiteral("Error setting path: \"%1\"").arg(folder));
    // The same path is a no-op without a signal, but only when rows exist, so a box left empty
    // still builds.
    if (cleaned == FPath && count() > 0)
        return;
    FPath = cleaned;
    rebuild();
    emit PathChanged(FPath);
}

void TCustomShellComboBox::rebuild()
{
    FRebuilding = true;
    clear();
    // From the root down to the current folder, one level of indent each.
    QStringList levels;
    // Walks up with QFileInfo::path until the root or "/" is reached. For example, root /home and
    // path /home/a/b give /home, /home/a, /home/a/b, shown as "/home", "  a", "    b" with current
    // 2. A root that is not an ancestor ends the walk at "/".
    for (QString p = FPath; !p.isEmpty(); p = QFileInfo(p).path()) {
        levels.prepend(p);
        if (p == FRoot || p == QLatin1String("/"))
            break;
    }
    int current = 0;
    for (int i = 0; i < levels.size(); ++i) {
        const QString name = i == 0 ? levels[i] : QFileInfo(levels[i]).fileName();
        addItem(QString(i * 2, QLatin1Char(' ')) + name, levels[i]);
        current = i;
    }
    // The mounted volumes, as the drives were.
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    bool separated = false;
    for (const QStorageInfo &volume : volumes) {
        // Volumes whose root already appears as a path row are skipped, and the separator is added
        // only before the first volume actually listed.
        if (!volume.isValid() || !volume.isReady() || levels.contains(volume.rootPath()))
            continue;
        if (!separated) {
            insertSeparator(count());
            separated = true;
        }
        addItem(volume.displayName(), volume.rootPath());
    }
    setCurrentIndex(current);
    FRebuilding = false;
}

void TCustomShellComboBox::SetShellTreeView(TCustomShellTreeView *tree)
{
    if (tree == FTree)
        return;
    FTree = tree;
    // The partner is linked back only when it does not already point here, so the two mutual
    // setters stop after one round.
    if (tree && tree->ShellComboBox() != this)
        tree->SetShellComboBox(this);
}

void TCustomShellComboBox::SetShellListView(TCustomShellListView *list)
{
    if (list == FList)
        return;
    FList = list;
    if (list && list->ShellComboBox() != this)
        list->SetShellComboBox(this);
}

TCustomShellTreeView *TCustomShellComboBox::ShellTreeView() const
{
    return FTree;
}

TCustomShellListView *TCustomShellComboBox::ShellListView() const
{
    return FList;
}
