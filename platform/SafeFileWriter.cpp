#include "SafeFileWriter.h"

#include <QDir>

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

} // namespace tw
