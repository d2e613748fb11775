/*
 * Watches a root folder through one QFileSystemWatcher, and with WatchSubTree also up to
 * kMaxWatchedFolders folders below it. A change starts a single-shot timer only when the timer is
 * idle, so OnChange fires kCoalesceMs after the first change of a burst. SetRoot and
 * SetWatchSubTree rebuild the watch list only when their value really changes.
 */
#include "ShellChangeNotifier.h"

#include <QDirIterator>

TShellChangeNotifier::TShellChangeNotifier(QObject *parent)
    : QObject(parent)
{
    FCoalesce.setSingleShot(true);
    FCoalesce.setInterval(kCoalesceMs);
    connect(&FCoalesce, &QTimer::timeout, this, [this] {
        // Folders made or removed meanwhile change what is watched.
        if (FWatchSubTree)
            rewatch();
        emit OnChange();
    });
    auto changed = [this] {
        // An active timer is not restarted, so a steady stream of changes still gives one OnChange
        // per interval instead of postponing it forever.
        if (!FCoalesce.isActive())
            FCoalesce.start();
    };
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, changed);
}

void TShellChangeNotifier::SetRoot(const QString &root)
{
    if (root == FRoot)
        return;
    FRoot = root;
    rewatch();
}

void TShellChangeNotifier::SetWatchSubTree(bool watch)
{
    if (watch == FWatchSubTree)
        return;
    FWatchSubTree = watch;
    rewatch();
}

void TShellChangeNotifier::rewatch()
{
    // All watched folders are dropped first so that a new root replaces the old watch list rather
    // than adding to it.
    const QStringList watched = FWatcher.directories();
    if (!watched.isEmpty())
        FWatcher.removePaths(watched);
    if (FRoot.isEmpty())
        return;
    QStringList folders{FRoot};
    if (FWatchSubTree) {
        QDirIterator it(FRoot, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        // The root counts toward the limit, so at most kMaxWatchedFolders paths are watched in
        // all.
        while (it.hasNext() && folders.size() < kMaxWatchedFolders)
            folders << it.next();
    }
    FWatcher.addPaths(folders);
}
