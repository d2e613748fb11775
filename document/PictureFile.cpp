#include "PictureFile.h"

#include "DocumentError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tw::document {

namespace {

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw EQORImageError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

class Descriptor
{
public:
    explicit Descriptor(int fd) noexcept : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const noexcept { return m_fd; }

private:
    int m_fd;
};

const QString kNotRegular = QStringLiteral("It is not a regular file.");

} // namespace

QByteArray readPictureFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        refuse(path, errnoText(ENOENT));
    // A device is not even opened: opening some has effects of its own.
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        refuse(path, errnoText(errno));
    if (!S_ISREG(before.st_mode))
        refuse(path, kNotRegular);
    // O_NONBLOCK: should the name have become a FIFO meanwhile, open() cannot wait.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        refuse(path, errnoText(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        refuse(path, errnoText(errno));
    if (!S_ISREG(st.st_mode))
        refuse(path, kNotRegular);
    const auto tooLarge = [&] {
        refuse(path, QStringLiteral("It is larger than %1 MiB.").arg(maxBytes >> 20));
    };
    if (st.st_size > maxBytes)
        tooLarge();

    // The size is only a hint (a file may grow, or report 0 like those in /proc): read
    // to the end, but never past the limit.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::max<qint64>(st.st_size, 0)) + 1);
    constexpr qint64 kChunk = qint64(1) << 20;
    for (;;) {
        const qint64 room = std::min<qint64>(kChunk, maxBytes + 1 - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(room));
        const ssize_t got = ::read(fd.get(), bytes.data() + at, std::size_t(room));
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(at);
                continue;
            }
            refuse(path, errnoText(errno));
        }
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            break;
        if (bytes.size() > maxBytes)
            tooLarge();
    }
    return bytes;
}

} // namespace tw::document
