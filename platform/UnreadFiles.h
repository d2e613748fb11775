#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tw {

// A file read whole by a reader that writes it back later.
struct TWholeFile
{
    enum class Outcome { Read, Missing, Unreadable };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    // Why it could not be read: the system's reason, or the bound it is past.
    QString reason;

    bool unreadable() const noexcept { return outcome == Outcome::Unreadable; }
};

// Reads all of `path`. Missing only when the system says there is no such file (a
// stat that fails otherwise, on a failing disk, is no proof of absence); Unreadable
// for anything but a regular file (a FIFO would hold the reader until someone writes
// to it), a file over `maxBytes`, or one that fails to open or to read.
TWholeFile readWholeFile(const QString &path, qint64 maxBytes);

// The files this run could not read. What the program holds of such a file is its
// defaults, not what the file says, so the file is not written over for the rest of
// the run: writers ask before they write. Marking tells the user once, with `notice`
// (none when empty: for readers that tell their user themselves).
void markUnread(const QString &path, const QString &notice);
bool wasUnread(const QString &path);
// For readers that hold the whole of a file again once it could be read.
void markRead(const QString &path);

// How the program tells its user about files: standard error unless a program with
// windows installs its own (it is called on any thread). Hands back the one replaced.
using TNoticeHandler = std::function<void(const QString &text)>;
TNoticeHandler setNoticeHandler(TNoticeHandler handler);
// Tells `text` unless a notice under `key` was given already in this run.
void noticeOnce(const QString &key, const QString &text);

} // namespace tw
