/*
 * Small file helpers for tests: reading and writing whole files, making FIFOs, reading the bytes
 * this process has read, and a thread that keeps opening a FIFO for writing so that a reader
 * blocked on it is let go.
 */
#include "TestFiles.h"
#include "BytesRead.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::test {

// Parses the rchar line of /proc/self/io; -1 when the file or the line is missing.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size()) << qPrintable(path);
}

void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << qPrintable(path);
}

FifoReleaser::FifoReleaser(const QString &fifo)
{
    // The thread holds its own encoded name and tries again every 20 ms until the destructor sets
    // m_stop.
    m_thread = std::thread([this, name = QFile::encodeName(fifo)] {
        while (!m_stop) {
            // Without a reader this fails (ENXIO) instead of waiting.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

FifoReleaser::~FifoReleaser()
{
    m_stop = true;
    // The flag is set before the join, so the loop ends within one 20 ms sleep.
    m_thread.join();
}

} // namespace tw::test
