#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace tw::test {

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes (replacing) the file; fails the running test when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);

// Makes a FIFO; fails the running test when it cannot.
void makeFifo(const QString &path);

// While alive, opens the FIFO for writing whenever a reader waits on it, and closes it
// at once: code that wrongly blocks opening a FIFO then reads an empty file instead of
// hanging the test.
class FifoReleaser
{
public:
    explicit FifoReleaser(const QString &fifo);
    ~FifoReleaser();
    FifoReleaser(const FifoReleaser &) = delete;
    FifoReleaser &operator=(const FifoReleaser &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tw::test
