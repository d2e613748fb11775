#include "PictureFile.h"

#include "DocumentError.h"
#include "LargeBuffer.h"
#include "PrefaultAhead.h"
#include "StopScope.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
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

// Memory being filled, grown as the file turns out longer than it said.
struct TBuffer
{
    explicit TBuffer(qint64 bytes)
        : memory(static_cast<char *>(tw::allocateLarge(std::size_t(bytes)))), capacity(bytes)
    {
    }
    ~TBuffer() { tw::freeLarge(memory); }
    TBuffer(const TBuffer &) = delete;
    TBuffer &operator=(const TBuffer &) = delete;

    void grow(qint64 bytes)
    {
        char *const larger = static_cast<char *>(tw::allocateLarge(std::size_t(bytes)));
        std::memcpy(larger, memory, std::size_t(size));
        tw::freeLarge(memory);
        memory = larger;
        capacity = bytes;
    }
    TSharedBytes release()
    {
        return TSharedBytes::adoptLarge(std::exchange(memory, nullptr), std::exchange(size, 0));
    }

    char *memory;
    qint64 capacity;
    qint64 size = 0;
};

// Room first made for a file that reports no size (those in /proc do).
constexpr qint64 kFirstRoom = qint64(64) << 10;

const QString kNotRegular = QStringLiteral("It is not a regular file.");

// The file's bytes up to `maxBytes`: a longer file is refused, or with `cut` read only
// that far.
TSharedBytes readFile(const QString &path, qint64 maxBytes, bool cut)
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
    if (st.st_size > maxBytes && !cut)
        tooLarge();

    // The size is only a hint (a file may grow, or report 0 like those in /proc): read
    // to the end, but never past the limit. The bytes go into memory of their own (huge
    // pages where the kernel grants them): a photograph's worth of fresh small pages
    // costs a fault each, more than reading the file.
    const qint64 most = cut ? maxBytes : maxBytes + 1;
    TBuffer buffer(std::max<qint64>(1, std::min<qint64>(std::max<qint64>(st.st_size + 1, kFirstRoom), most)));
    std::optional<tw::TPrefaultAhead> prefault(std::in_place, buffer.memory, std::size_t(buffer.capacity));
    for (;;) {
        if (buffer.size == most)
            break;
        // Slow storage makes reading the longest step of an open.
        tw::throwIfStopRequested();
        if (buffer.size == buffer.capacity) {
            prefault.reset();
            buffer.grow(std::min<qint64>(buffer.capacity * 2, most));
        }
        const qint64 room = buffer.capacity - buffer.size;
        const ssize_t got = ::read(fd.get(), buffer.memory + buffer.size, std::size_t(room));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            refuse(path, errnoText(errno));
        }
        if (got == 0)
            break;
        buffer.size += got;
        if (buffer.size > maxBytes)
            tooLarge();
    }
    return buffer.release();
}

} // namespace

TSharedBytes readPictureFile(const QString &path, qint64 maxBytes)
{
    return readFile(path, maxBytes, false);
}

TSharedBytes readPictureFileStart(const QString &path, qint64 bytes)
{
    return readFile(path, std::clamp<qint64>(bytes, 0, kMaxPictureFileBytes), true);
}

} // namespace tw::document
