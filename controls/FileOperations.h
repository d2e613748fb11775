#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <utility>

// Moving and copying files and folders so that the source is never lost: a move on one
// file system is a rename that never replaces; across file systems the copy is made
// under a temporary name, renamed into place, and only then is the source removed.
// A failed or cancelled transfer removes its partial target and keeps the source.
namespace tw::fileops {

// Renames without replacing an existing entry. Answers the system's reason, empty on
// success.
QString renameNoReplace(const QString &from, const QString &to);

enum class TTransferKind { Move, Copy };

class TFileTransfer
{
public:
    // The rename used for moves (the system's renameat2 without replacing); answers 0
    // or an errno value. Tests replace it to force the copying path.
    using TRename = std::function<int(const QByteArray &from, const QByteArray &to)>;

    explicit TFileTransfer(const std::atomic<bool> *cancel = nullptr);

    // Moves or copies `source` to `target`, which must not exist. Links move and copy
    // as links. Throws Exception with the system's reason; EAbort when cancelled.
    void transfer(const QString &source, const QString &target, TTransferKind kind);

    // Bytes copied so far, for a progress display on another thread.
    qint64 bytesCopied() const noexcept { return m_bytes.load(std::memory_order_relaxed); }

    void setRename(TRename rename) { m_rename = std::move(rename); }

private:
    void copyEntry(const QString &source, const QString &target);
    void copyFile(const QString &source, const QString &target);
    void checkCancel() const;
    // `path` as the user knows it: inside the temporary copy, the same place under the
    // target's name, since the temporary name means nothing to the user.
    QString shown(const QString &path) const;

    const std::atomic<bool> *m_cancel;
    std::atomic<qint64> m_bytes{0};
    TRename m_rename;
    // The temporary copy being made and the target it becomes.
    std::pair<QString, QString> m_partial;
};

// Whether `path` is `folder` or lies inside it (exact, case-sensitive paths).
bool isSameOrInside(const QString &path, const QString &folder);

} // namespace tw::fileops
