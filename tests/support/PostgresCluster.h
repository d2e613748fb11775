#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace tw::test {

// A throw-away PostgreSQL cluster made by the test run itself: initdb and pg_ctl
// in a private temporary folder, listening only on a Unix socket in that folder.
// When the process runs as root (CI), the server runs as the "postgres" account,
// which PostgreSQL requires. The cluster is stopped and removed by stop() or the
// destructor; a small watchdog does the same if the process dies first.
class PostgresCluster
{
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    // Creates and starts the cluster. On failure returns false and sets `error`.
    bool start(QString *error);
    // The same from a copy of a cluster made once for all test processes of this
    // account: started, filled by `fill` and stopped, kept in the system temporary
    // folder under `key` (which must change whenever what `fill` does changes).
    bool startFromTemplate(const QByteArray &key, const std::function<bool(PostgresCluster &, QString *)> &fill,
                           QString *error);
    void stop();
    bool isRunning() const noexcept { return m_running; }

    // Host for libpq/QPSQL: the socket folder (a path, so libpq uses the socket).
    QString host() const;
    int port() const noexcept { return m_port; }
    // The server's socket file, for a relay to forward to.
    QString socketPath() const;
    // The bootstrap superuser; trusted on the socket, nobody else is.
    static QString superuser() { return QStringLiteral("postgres"); }

    // Runs SQL through psql as the superuser, stopping at the first error.
    bool runSql(const QString &database, const QByteArray &sql, QString *error) const;
    bool runSqlFile(const QString &database, const QString &path, QString *error) const;
    // Runs SQL through psql and returns its unaligned, tuples-only output.
    bool querySql(const QString &database, const QByteArray &sql, QByteArray *output,
                  QString *error) const;

    static QString binDir();

private:
    bool makeFolder(QString *error);
    bool configure(QString *error);
    bool launch(QString *error);
    // Stops the server (pg_ctl's shut-down `mode`) and its watchdog; the folder stays.
    void halt(const QString &mode);
    bool runAsServerUser(const QString &program, const QStringList &args, QString *error) const;
    void startWatchdog();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dataDir;
    QString m_socketDir;
    int m_port = 5432;
    bool m_running = false;
    qint64 m_watchdogPid = 0;
};

} // namespace tw::test
