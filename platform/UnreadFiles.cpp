/*
 * Reads files whole within a byte bound and keeps, for the run, the files that could not be read
 * and the notice keys already used, in one function-static record behind one mutex. Paths are
 * keyed by their cleaned absolute form, so two spellings of one file share a mark. Notices go to
 * the installed handler, or to standard error when none is set.
 */
#include "UnreadFiles.h"

#include "FileReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace tw {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct TRecord
{
    std::mutex mutex;
    QSet<QString> unread;
    QSet<QString> told;
    TNoticeHandler handler;
};

TRecord &record()
{
    static TRecord r;
    return r;
}

QString keyOf(const QString &path)
{
    // Made absolute first, then cleaned: "./x.ini" and "sub/../x.ini" give the same key from the
    // same working folder.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void toStandardError(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

TWholeFile readWholeFile(const QString &path, qint64 maxBytes)
{
    TWholeFile result;
    const auto unreadable = [&](const QString &reason) {
        result.outcome = TWholeFile::Outcome::Unreadable;
        result.reason = reason;
        result.bytes.clear();
        return result;
    };
    struct stat info{};
    // The stat comes before opening, so a file over the bound is refused from its size alone.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return result;
        return unreadable(systemReason(errno));
    }
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("it is not a regular file"));
    if (info.st_size > maxBytes)
        return unreadable(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    // One byte past the bound is read, e.g. 1048577 for a bound of 1048576, so a file that grew
    // after the stat is refused rather than cut at the bound.
    result.bytes = readUpTo(file, maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    if (result.bytes.size() > maxBytes)
        return unreadable(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    result.outcome = TWholeFile::Outcome::Read;
    return result;
}

void markUnread(const QString &path, const QString &notice)
{
    const QString key = keyOf(path);
    {
        TRecord &r = record();
        const std::lock_guard lock(r.mutex);
        r.unread.insert(key);
    }
    if (!notice.isEmpty())
        noticeOnce(QStringLiteral("unread:") + key, notice);
}

bool wasUnread(const QString &path)
{
    TRecord &r = record();
    const std::lock_guard lock(r.mutex);
    return r.unread.contains(keyOf(path));
}

void markRead(const QString &path)
{
    TRecord &r = record();
    const std::lock_guard lock(r.mutex);
    r.unread.remove(keyOf(path));
}

TNoticeHandler setNoticeHandler(TNoticeHandler handler)
{
    TRecord &r = record();
    const std::lock_guard lock(r.mutex);
    std::swap(r.handler, handler);
    return handler;
}

void noticeOnce(const QString &key, const QString &text)
{
    // The handler is copied out under the lock and called after the lock is released, so a handler
    // that calls noticeOnce or markUnread does not block on the mutex. The key is recorded before
    // telling, so threads that race on one key tell it only once.
    TNoticeHandler handler;
    {
        TRecord &r = record();
        const std::lock_guard lock(r.mutex);
        if (r.told.contains(key))
            return;
        r.told.insert(key);
        handler = r.handler;
    }
    if (handler)
        handler(text);
    else
        toStandardError(text);
}

} // namespace tw
