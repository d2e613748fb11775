/*
 * Carries out the transfers declared in the header. A move first tries the replaceable no-replace
 * rename; only EXDEV (another file system) falls through to copying. A copy walks links, folders
 * and regular files recursively into a hidden random name beside the target, then renames that
 * into place without replacing. While copying, m_partial holds the temporary and target names, so
 * that error messages name paths under the target. The cancel flag is checked before each entry
 * and each chunk, and m_bytes counts the written bytes for another thread.
 */
#include "FileOperations.h"

#include "Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tw::fileops {

namespace {

// Bytes read per step: 1 << 20 = 1,048,576.
constexpr qint64 kChunk = qint64(1) << 20;

// Uses renameat2 with RENAME_NOREPLACE when the headers define it, and otherwise issues the system
// call by number. Answers 0 on success and errno otherwise, which transfer compares with EXDEV.
int systemRenameNoReplace(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
#else
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 1u) == 0)
        return 0;
#endif
    return errno;
}

// The system's message for an errno value, decoded from the local 8-bit encoding.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Builds "path: reason" with the platform's separators. It never returns.
[[noreturn]] void fail(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why));
}

// lstat examines the link itself, not its target, so a dangling link still counts as a link.
bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// lstat rather than QFileInfo::exists, so that a dangling link counts as existing and is never
// overwritten.
bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Removes an entry that this transfer made: a link, a file or a whole folder.
void removeEntry(const QString &path)
{
    // The link test comes first: a link to a folder is removed as a link, so the folder's contents
    // are never removed recursively.
    if (!isLink(path) && QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Draws random 32-bit values as eight hex digits until the name is free, for example
// ".report.txt.part-0a1b2c3d" in the target's folder. The leading dot hides it on Unix, and it
// shares the target's file system, so the final rename never crosses file systems.
QString temporaryBeside(const QString &target)
{
    const QFileInfo info(target);
    for (;;) {
        const QString name = QStringLiteral(".%1.part-%2")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString candidate = QDir(info.path()).filePath(name);
        if (!exists(candidate))
            return candidate;
    }
}

} // namespace

// Empty on success, otherwise the system's text for the errno.
QString renameNoReplace(const QString &from, const QString &to)
{
    const int error = systemRenameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
    return error == 0 ? QString() : reason(error);
}

// Compares cleaned paths as text. Adding '/' keeps "/a/bc" from counting as inside "/a/b", while
// "/a/b/c" does. "/" already ends in '/' and is not doubled.
bool isSameOrInside(const QString &path, const QString &folder)
{
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

TFileTransfer::TFileTransfer(const std::atomic<bool> *cancel)
    : m_cancel(cancel)
    , m_rename(&systemRenameNoReplace)
{
}

// A relaxed load is enough: the flag publishes no other data.
void TFileTransfer::checkCancel() const
{
    if (m_cancel && m_cancel->load(std::memory_order_relaxed))
        throw EAbort();
}

void TFileTransfer::transfer(const QString &source, const QString &target, TTransferKind kind)
{
    if (!exists(source))
        fail(source, reason(ENOENT));
    if (exists(target))
        fail(target, reason(EEXIST));
    // Refuses to put a folder inside itself, for example /a into /a/b, which would copy endlessly.
    // A link is not walked, so it is exempt.
    if (!isLink(source) && QFileInfo(source).isDir() && isSameOrInside(target, source))
        throw Exception(QStringLiteral("Cannot move or copy \"%1\" into itself.").arg(source));
    checkCancel();

    // A rename that succeeds finishes the move. EXDEV means another file system and falls through
    // to the copy; any other error is thrown.
    if (kind == TTransferKind::Move) {
        const int error = m_rename(QFile::encodeName(source), QFile::encodeName(target));
        if (error == 0)
            return;
        if (error != EXDEV)
            fail(source, reason(error));
    }

    // A copy (also a move across file systems): made under a temporary name beside
    // the target, so that nothing incomplete ever carries the target's name.
    const QString partial = temporaryBeside(target);
    m_partial = {partial, target};
    // Clears m_partial on every exit, normal or thrown, so later messages are not remapped.
    const auto forget = qScopeGuard([this] { m_partial = {}; });
    // Any failure, EAbort included, removes the partial copy and rethrows, so nothing is left
    // beside the target.
    try {
        copyEntry(source, partial);
        checkCancel();
        // No replacing here either: if the target appeared during the copy, this fails instead of
        // overwriting it.
        const QString renamed = renameNoReplace(partial, target);
        if (!renamed.isEmpty())
            fail(target, renamed);
    } catch (...) {
        removeEntry(partial);
        throw;
    }
    if (kind == TTransferKind::Move) {
        // The copy is complete and in place: only now does the source go.
        removeEntry(source);
        // When the removal leaves the source behind, the complete copy stays at the target and the
        // exception reports the source.
        if (exists(source))
            fail(source, QStringLiteral("copied, but the original could not be removed"));
    }
}

// For example, with partial "/d/.x.part-1f" and target "/d/x", "/d/.x.part-1f/sub/f" becomes
// "/d/x/sub/f". Paths outside the partial copy come back unchanged.
QString TFileTransfer::shown(const QString &path) const
{
    const auto &[partial, target] = m_partial;
    if (partial.isEmpty() || !isSameOrInside(path, partial))
        return path;
    return target + path.mid(partial.size());
}

void TFileTransfer::copyEntry(const QString &source, const QString &target)
{
    checkCancel();
    const QByteArray from = QFile::encodeName(source);
    if (isLink(source)) {
        // readlink does not end its text with a terminator, so the buffer is cut to the n bytes it
        // returned. The link text is copied unchanged, so a relative link stays relative.
        QByteArray link(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(from.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            fail(source, reason(errno));
        link.truncate(n);
        if (::symlink(link.constData(), QFile::encodeName(target).constData()) != 0)
            fail(shown(target), reason(errno));
        return;
    }
    const QFileInfo info(source);
    if (info.isDir()) {
        // Created as 0700 so that its contents can be written. The source's permissions come only
        // after the children, so a read-only source folder does not block the copy into it.
        if (::mkdir(QFile::encodeName(target).constData(), 0700) != 0)
            fail(shown(target), reason(errno));
        const QDir dir(source);
        // Hidden and system entries are included, and . and .. are excluded.
        for (const QString &name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            copyEntry(dir.filePath(name), QDir(target).filePath(name));
        }
        QFile::setPermissions(target, info.permissions());
        return;
    }
    // Anything that is neither a link nor a folder goes to copyFile, which rejects entries that
    // are not regular files.
    copyFile(source, target);
}

void TFileTransfer::copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!QFileInfo(source).isFile())
        fail(source, QStringLiteral("not a regular file"));
    if (!in.open(QIODevice::ReadOnly))
        fail(source, in.errorString());
    // Written with the system's calls, so that a full disk reports itself as such.
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        fail(shown(target), reason(errno));
    // Closes the descriptor before throwing, so that no failure path leaks it.
    auto failClosing = [&](int error) {
        ::close(out);
        fail(shown(target), reason(error));
    };
    QByteArray chunk;
    for (;;) {
        // On cancellation the descriptor is closed here; transfer's catch removes the partial
        // file.
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            ::close(out);
            throw EAbort();
        }
        chunk = in.read(kChunk);
        // read answers empty both at the end and on error; error() tells the two apart.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                ::close(out);
                fail(source, in.errorString());
            }
            break;
        }
        // write may take only part of the chunk, so the rest is written in a loop. EINTR retries,
        // and a write of 0 bytes is reported as ENOSPC.
        for (qsizetype done = 0; done < chunk.size();) {
            const ssize_t n = ::write(out, chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                failClosing(n < 0 ? errno : ENOSPC);
            done += n;
        }
        // Counted only once the whole chunk is written. Relaxed ordering is enough for a progress
        // figure.
        m_bytes.fetch_add(chunk.size(), std::memory_order_relaxed);
    }
    // Flushes the data to disk before the rename gives it the target's name. An error from close
    // is reported too.
    if (::fsync(out) != 0)
        failClosing(errno);
    if (::close(out) != 0)
        fail(shown(target), reason(errno));
    QFile::setPermissions(target, in.permissions());
}

} // namespace tw::fileops
