#include "SafeFileWriter.h"

#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tw {

EFileWriteError::EFileWriteError(QString path, QString reason)
    : Exception(QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason))
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

namespace {

// A write cut short by a full disk comes back as a short count with no reason;
// writing the rest again gives the system's reason ("No space left on device").
class TCompleteSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        qint64 done = 0;
        while (done < len) {
            const qint64 written = QSaveFile::writeData(data + done, len - done);
            if (written <= 0)
                return -1;
            done += written;
        }
        return done;
    }
};

} // namespace

TSafeFileWriter::TSafeFileWriter(const QString &path)
    : m_path(path)
    , m_file(std::make_unique<TCompleteSaveFile>(path))
{
    if (!m_file->open(QIODevice::WriteOnly))
        throw EFileWriteError(m_path, m_file->errorString());
}

QIODevice &TSafeFileWriter::device() noexcept
{
    return *m_file;
}

TSafeFileWriter::~TSafeFileWriter()
{
    // QSaveFile removes its temporary file when destroyed uncommitted.
    if (m_file->isOpen())
        m_file->cancelWriting();
}

QString TSafeFileWriter::failureReason()
{
    // A buffer flushed only in part says nothing; flushing the rest again gives the
    // system's reason.
    m_file->flush();
    return m_file->errorString();
}

void TSafeFileWriter::fail(const QString &reason)
{
    m_file->cancelWriting();
    throw EFileWriteError(m_path, reason);
}

void TSafeFileWriter::write(const QByteArray &bytes)
{
    if (!m_file->isOpen())
        throw EFileWriteError(m_path, QStringLiteral("The file is closed"));
    if (m_file->write(bytes) != bytes.size())
        fail(failureReason());
}

void TSafeFileWriter::throwIfFailed()
{
    if (m_file->error() != QFileDevice::NoError)
        fail(failureReason());
}

void TSafeFileWriter::commit()
{
    if (!m_file->isOpen())
        throw EFileWriteError(m_path, QStringLiteral("The file is closed"));
    throwIfFailed();
    if (!m_file->flush())
        fail(failureReason());
    // File systems that allocate late (network, some copy-on-write ones) report a
    // full disk only here; file systems that cannot sync say EINVAL.
    const int fd = m_file->handle();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!m_file->commit())
        throw EFileWriteError(m_path, m_file->errorString());
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    TSafeFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

void updateIniFile(const QString &path, const std::function<void(QSettings &)> &change)
{
    // The file is read again here, checked and within the bounds of a settings file: a
    // change goes into what the file holds now, never into nothing because the disk
    // failed a read (or the file is no settings file at all).
    const TWholeFile existing = readSettingsFile(path);
    if (existing.unreadable())
        throw EFileWriteError(path, QStringLiteral("It could not be read (%1)").arg(existing.reason));
    const QByteArray &before = existing.bytes;

    // QSettings writes a draft in a folder of its own; the draft is read back under
    // another name (so that QSettings' cache cannot answer) before it is copied.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        throw EFileWriteError(path, scratch.errorString());
    const QString draft = scratch.filePath(QStringLiteral("draft.ini"));
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    writeFileAtomically(draft, before);
    QStringList keys;
    {
        QSettings settings(draft, QSettings::IniFormat);
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw EFileWriteError(path, QStringLiteral("The settings could not be written"));
        keys = settings.allKeys();
    }
    if (!QFile::rename(draft, check))
        throw EFileWriteError(path, QStringLiteral("The settings could not be written"));
    QFile written(check);
    if (!written.open(QIODevice::ReadOnly))
        throw EFileWriteError(path, written.errorString());
    const QByteArray after = written.readAll();
    // QSettings ends every line: a draft cut short lacks the last line's end or a key.
    const bool complete = (after.isEmpty() || after.endsWith('\n'))
        && QSettings(check, QSettings::IniFormat).allKeys() == keys;
    if (!complete || written.error() != QFileDevice::NoError)
        throw EFileWriteError(path, QStringLiteral("The settings could not be written completely"));

    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomically(path, after);
}

} // namespace tw
