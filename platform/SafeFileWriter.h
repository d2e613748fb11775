#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace tw {

// A file that could not be written; the file that was there is left as it was.
class EFileWriteError : public Exception
{
public:
    EFileWriteError(QString path, QString reason);

    const QString &path() const noexcept { return m_path; }
    // The system's reason, e.g. "No space left on device".
    const QString &reason() const noexcept { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// Writes a file through a temporary file beside it that replaces the old one only
// when every byte has reached the disk. QSaveFile alone is not enough: its commit()
// ignores a failure of the final flush, and small writes are only buffered, so a full
// disk would be reported as success and the old file replaced by a cut one. Without
// commit() (or after any failure) the temporary file is removed and the old file
// stays byte for byte.
class TSafeFileWriter
{
public:
    // Throws EFileWriteError when the temporary file cannot be created.
    explicit TSafeFileWriter(const QString &path);
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter &) = delete;
    TSafeFileWriter &operator=(const TSafeFileWriter &) = delete;

    // Writes all of `bytes`; throws EFileWriteError otherwise.
    void write(const QByteArray &bytes);
    // For writers that take a device (image writers, stream encoders); their errors
    // are caught by commit().
    QIODevice &device() noexcept;
    // Throws EFileWriteError when a write through device() has failed.
    void throwIfFailed();
    // Flushes, checks that every write reached the disk, then replaces the file.
    // Throws EFileWriteError and keeps the old file on any failure.
    void commit();

    const QString &path() const noexcept { return m_path; }

private:
    QString failureReason();
    [[noreturn]] void fail(const QString &reason);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
};

// The whole file in one call, through TSafeFileWriter.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Changes an INI file of QSettings' format through `change` and replaces it as
// TSafeFileWriter does. QSettings itself writes through QSaveFile and would leave an
// empty or cut file on a full disk, losing every other value in it.
void updateIniFile(const QString &path, const std::function<void(QSettings &)> &change);

} // namespace tw
