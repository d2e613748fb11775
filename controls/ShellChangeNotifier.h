#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells of changes in a folder (and its sub-folders with WatchSubTree). A burst of
// changes, such as a camera's folder being copied in, is one OnChange.
class TShellChangeNotifier : public QObject
{
    Q_OBJECT

public:
    enum TNotifyFilter : unsigned {
        nfFileNameChange = 0x1,
        nfDirNameChange = 0x2,
        nfAttributeChange = 0x4,
        nfSizeChange = 0x8,
        nfWriteChange = 0x10,
        nfSecurityChange = 0x20,
    };

    // Sub-folders watched at most with WatchSubTree: the watcher needs one handle each.
    static constexpr int kMaxWatchedFolders = 256;
    // Changes closer together than this are told once.
    static constexpr int kCoalesceMs = 100;

    explicit TShellChangeNotifier(QObject *parent = nullptr);

    unsigned NotifyFilters() const noexcept { return FNotifyFilters; }
    // The watcher tells of entries and contents alike; the filters are kept for callers.
    void SetNotifyFilters(unsigned filters) { FNotifyFilters = filters; }
    QString Root() const { return FRoot; }
    void SetRoot(const QString &root);
    bool WatchSubTree() const noexcept { return FWatchSubTree; }
    void SetWatchSubTree(bool watch);

signals:
    void OnChange();

private:
    void rewatch();

    unsigned FNotifyFilters = nfFileNameChange | nfDirNameChange;
    QString FRoot;
    bool FWatchSubTree = true;
    QFileSystemWatcher FWatcher;
    QTimer FCoalesce;
};
