/*
 * Mounts a tmpfs of the asked size in kilobytes in a private folder under the process temporary
 * root, and unmounts it when the object is destroyed. The constructor stops at the first obstacle
 * (not root, no folder, a failed mount) and records it as the skip reason. m_mounted is set only
 * after a successful mount, and both the destructor and fill() go by it. fill() writes pages until
 * the file system refuses, then trims the filler so the asked number of bytes is free again.
 */
#include "SmallFileSystem.h"

#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tw::test {

namespace {
// Unit of the filler's writes and of the rounding of the bytes to leave free.
constexpr qint64 kPage = 4096;
}

TSmallFileSystem::TSmallFileSystem(int kilobytes)
    : m_dir(processTempRoot() + QStringLiteral("/small-fs-XXXXXX"))
{
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("a small full file system needs root to mount a tmpfs");
        return;
    }
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    m_mountPoint = m_dir.filePath(QStringLiteral("mnt"));
    QDir().mkpath(m_mountPoint);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    // With the default of 64 kilobytes the options read "size=64k,mode=0755".
    if (::mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_skipReason = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

TSmallFileSystem::~TSmallFileSystem()
{
    if (!m_mounted)
        return;
    const QByteArray point = QFile::encodeName(m_mountPoint);
    // A file a failed test left open keeps the mount busy: detach it then.
    if (::umount(point.constData()) != 0)
        ::umount2(point.constData(), MNT_DETACH);
}

QString TSmallFileSystem::filePath(const QString &name) const
{
    return m_mountPoint + QLatin1Char('/') + name;
}

qint64 TSmallFileSystem::freeBytes() const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(m_mountPoint).constData(), &info) != 0)
        return -1;
    // Blocks available to an unprivileged writer times the fragment size; -1 when the mount point
    // cannot be queried.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool TSmallFileSystem::fill(qint64 freeBytes)
{
    if (!m_mounted)
        return false;
    const QByteArray path = QFile::encodeName(filePath(QStringLiteral(".filler")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray page(kPage, '\xA5');
    // Appends whole pages until a write is refused; only a stop with ENOSPC counts as full.
    while (::write(fd, page.constData(), size_t(page.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    bool ok = full;
    if (ok && freeBytes > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // Truncating frees the tail: asking for 10000 free bytes cuts 8192 bytes (two pages) off
        // the filler, and a filler shorter than that fails.
        const off_t keep = size - off_t(freeBytes / kPage * kPage);
        ok = keep >= 0 && ::ftruncate(fd, keep) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace tw::test
