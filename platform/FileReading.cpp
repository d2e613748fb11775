#include "FileReading.h"

#include <QIODevice>

#include <algorithm>

namespace tw {

QByteArray readUpTo(QIODevice &device, qint64 limit)
{
    constexpr qint64 kFirstGrowth = 64 * 1024;
    const qint64 expected = device.isSequential() ? 0 : std::clamp<qint64>(device.size() - device.pos(), 0, limit);
    QByteArray bytes;
    // One byte beyond what the device says it holds, to see its end (or growth) at once.
    bytes.resize(qsizetype(std::min(expected + 1, limit)));
    qint64 got = 0;
    while (got < limit) {
        if (got == bytes.size())
            bytes.resize(qsizetype(std::min(limit, std::max(got * 2, kFirstGrowth))));
        const qint64 n = device.read(bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

} // namespace tw
