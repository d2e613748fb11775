/*
 * Gives icons and type names judged by file name alone through the MIME database, caching one icon
 * per MIME type under a mutex. It also holds the drop and entry-menu helpers that the shell
 * controls share. InvokeContextMenu enables its actions by the folder's capabilities and runs the
 * chosen one inside guarded.
 */
#include "ShellCtrls.h"

#include "MessageDlg.h"
#include "ShellFileOperation.h"
#include "ShellFolder.h"

#include <QMenu>
#include <QMimeData>
#include <QUrl>

QIcon TNameTypeIcons::icon(const QFileInfo &info) const
{
    if (info.isDir())
        return QFileIconProvider::icon(Folder);
    return iconForName(info.fileName());
}

QString TNameTypeIcons::type(const QFileInfo &info) const
{
    if (info.isDir())
        return QFileIconProvider::type(info);
    // MatchExtension decides the type from the name, so the file is never opened.
    return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
}

QIcon TNameTypeIcons::iconForName(const QString &fileName) const
{
    const QMimeType type = m_types.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The lock guards only the icon cache; the MIME lookup above runs outside it.
    QMutexLocker lock(&m_mutex);
    auto found = m_icons.constFind(type.name());
    if (found == m_icons.constEnd()) {
        // Falls back from the type's theme icon to its generic icon and then to the plain file
        // icon; whichever is found is cached, so each type is looked up once.
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        if (icon.isNull())
            icon = QFileIconProvider::icon(File);
        found = m_icons.insert(type.name(), icon);
    }
    return found.value();
}

namespace tw::shell {

TNameTypeIcons &NameTypeIcons()
{
    // Never destroyed: a file model's gatherer may still ask it while the program ends.
    static TNameTypeIcons *const icons = new TNameTypeIcons;
    return *icons;
}

QStringList BuildFileList(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    // Non-local URLs are dropped, and a null payload gives an empty list.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

void InvokeContextMenu(QWidget *control, const TShellFolder &folder, QPoint globalPos,
                       const std::function<void()> &rename, const std::function<void()> &refresh)
{
    QMenu menu(control);
    QAction *open = menu.addAction(QStringLiteral("&Open"));
    QAction *renameAction = menu.addAction(QStringLiteral("Rena&me"));
    QAction *trash = menu.addAction(QStringLiteral("Move to &Trash"));
    const unsigned caps = folder.Capabilities();
    // Rename needs both a callback and the folder's rename capability.
    renameAction->setEnabled(rename && (caps & TShellFolder::caRename));
    trash->setEnabled(caps & TShellFolder::caDelete);
    const QString path = folder.PathName();
    // exec blocks until the menu closes and returns nullptr when it is dismissed; that matches no
    // action, so nothing runs.
    QAction *chosen = menu.exec(globalPos);
    guarded([&] {
        if (chosen == open)
            folder.ExecuteDefault();
        else if (chosen == renameAction)
            rename();
        else if (chosen == trash) {
            // The trash action uses the path that was read before the menu opened.
            tw::fileops::MoveToTrash(path);
            // refresh is optional and runs only after the move returns without throwing.
            if (refresh)
                refresh();
        }
    });
}

} // namespace tw::shell
