#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QMutex>
#include <QPoint>
#include <Qt>
#include <QStringList>

#include <functional>
#include <memory>

class QMimeData;
class QObject;
class QWidget;
class TShellFolder;

// What the shell browser controls share: their view styles, the kinds of entry they
// list, their events, and the helpers for dropped files and the entry menu.
enum TViewStyleEx { vsExIcon = 0, vsExSmallIcon = 1, vsExList = 2, vsExReport = 3, vsExThumbnails = 4 };

enum TShellObjectType : unsigned { otFolders = 0x1, otNonFolders = 0x2, otHidden = 0x4 };

// Asked for every entry a tree or list is about to add; clearing `canAdd` leaves it out.
using TAddFolderEvent = std::function<void(QObject *sender, const TShellFolder &folder, bool &canAdd)>;
// Files dropped from outside the program, at (x, y) in the control's client area;
// `action` is what the drop asked for (copy with Ctrl, move with Shift, else the
// source's proposal).
using TDropFilesEvent =
    std::function<void(QObject *sender, int x, int y, const QStringList &files, Qt::DropAction action)>;

// Icons and type names of entries told by their names alone, never by their contents:
// typing a file by its first bytes reads it, and while a big file is read whoever waits
// on the type database (the window, when the file model's gatherer holds it) waits too.
// Safe to use from the file model's gatherer thread.
class TNameTypeIcons : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
    // The icon of a file of this name (not a folder).
    QIcon iconForName(const QString &fileName) const;

private:
    QMimeDatabase m_types;
    mutable QMutex m_mutex;
    mutable QHash<QString, QIcon> m_icons;
};

namespace tw::shell {

// The one every shell control shares; it outlives them all.
TNameTypeIcons &NameTypeIcons();

// The local paths a drop carries (file URLs), in their order.
QStringList BuildFileList(const QMimeData *data);

// The entry menu of our own: Open, Rename (`rename` starts editing the name in
// place), Move to Trash. `refresh` runs after the entry was moved to the trash.
void InvokeContextMenu(QWidget *control, const TShellFolder &folder, QPoint globalPos,
                       const std::function<void()> &rename, const std::function<void()> &refresh);

} // namespace tw::shell
