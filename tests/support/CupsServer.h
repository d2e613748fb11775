#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace tw::test {

// A private CUPS scheduler for one test: cupsd in the foreground on a Unix socket in a
// temporary folder, with its own configuration, spool and logs. While it runs,
// CUPS_SERVER and libcups' server of the calling thread point at it, so Qt's print
// support and the program's libcups calls see its queues only. Queues print to
// /dev/null. The scheduler stops with the object (and with the test process).
class TCupsServer
{
public:
    TCupsServer();
    ~TCupsServer();
    TCupsServer(const TCupsServer &) = delete;
    TCupsServer &operator=(const TCupsServer &) = delete;

    bool isRunning() const noexcept { return m_running; }
    // Why it is not running.
    const QString &error() const noexcept { return m_error; }
    QString socketPath() const;

    // lpadmin, cupsreject: false (with error()) when the command fails.
    bool addQueue(const QString &name);
    bool rejectJobs(const QString &name);
    bool removeQueue(const QString &name);
    // Jobs the queue has taken, finished or not.
    int jobCount(const QString &name);
    // The job attributes of each of the queue's jobs, oldest first, by name, each value
    // as the scheduler's text (what ipptool would show).
    QList<QMap<QByteArray, QByteArray>> jobAttributes(const QString &name);

private:
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    void stop();

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
    QByteArray m_previousServer;
    bool m_hadPreviousServer = false;
    bool m_running = false;
    QString m_error;
};

} // namespace tw::test
