#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tw::test {

// A file system of a few pages (tmpfs) mounted in a private temporary folder for the
// life of the object, to see what writers do when the disk is full. Mounting needs
// root; where it is not possible, skipReason() says why and the test skips:
//
//     TSmallFileSystem disk;
//     if (!disk.isMounted())
//         GTEST_SKIP() << disk.skipReason().toStdString();
class TSmallFileSystem
{
public:
    explicit TSmallFileSystem(int kilobytes = 64);
    ~TSmallFileSystem();
    TSmallFileSystem(const TSmallFileSystem &) = delete;
    TSmallFileSystem &operator=(const TSmallFileSystem &) = delete;

    bool isMounted() const noexcept { return m_mounted; }
    const QString &skipReason() const noexcept { return m_skipReason; }
    // A path on the small file system.
    QString filePath(const QString &name) const;

    // Takes up all free space but `freeBytes` (rounded down to whole pages) with a
    // filler file; returns false when it could not.
    bool fill(qint64 freeBytes = 0);
    // Free bytes as the file system reports them.
    qint64 freeBytes() const;

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace tw::test
