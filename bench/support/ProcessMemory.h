#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

// This process's memory, as /proc/self/status gives it.
namespace tw::bench {

// A field of /proc/self/status in KB: "VmRSS:" the resident memory now, "VmHWM:" its
// peak since the last reset; 0 when it cannot be read.
inline qint64 residentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Resets the peak to the resident memory now, and answers that (KB).
inline qint64 resetPeakKb()
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    return residentKb("VmRSS:");
}

} // namespace tw::bench
