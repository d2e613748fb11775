#include "ShellCtrls.h"

#include "MessageDlg.h"
#include "ShellFileOperation.h"
#include "ShellFolder.h"

#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace tw::shell {

QStringList BuildFileList(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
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
    renameAction->setEnabled(rename && (caps & TShellFolder::caRename));
    trash->setEnabled(caps & TShellFolder::caDelete);
    const QString path = folder.PathName();
    QAction *chosen = menu.exec(globalPos);
    guarded([&] {
        if (chosen == open)
            folder.ExecuteDefault();
        else if (chosen == renameAction)
            rename();
        else if (chosen == trash) {
            tw::fileops::MoveToTrash(path);
            if (refresh)
                refresh();
        }
    });
}

} // namespace tw::shell
