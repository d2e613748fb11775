#pragma once

#include "RemoteSql.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class QSqlDatabase;
class QThread;

namespace tw {

class TRemoteWatchdog;

// A wizard's session on the maker's remote update database: one connection with
// the service's settings and time limits, opened when the wizard starts and closed
// when it ends, living on a thread of its own. A caller on the GUI thread waits
// for its rows with events processed, so the window keeps painting and its
// "Cancel" and the program's termination are handled; a query whose rows stop
// coming is ended after the read time-out ("ReadTimeout", seconds).
class TUpdateConnection : public QObject
{
    Q_OBJECT

public:
    // Connects with `settings` (Host, Port, Database, User, Password, SSLMode,
    // ReadTimeout as the service gives them). Throws EDbMainOpen when the database
    // refused or did not answer, Exception when the settings are unusable, EAbort
    // when cancelled or the program is ending.
    explicit TUpdateConnection(const QMap<QString, QString> &settings);
    // Ends a running query and closes the connection on its thread.
    ~TUpdateConnection() override;

    // Runs one query in a read-only transaction of its own (RunUpdateQuery). Throws
    // Exception with the database's message, EAbort when cancelled.
    TRemoteRows Run(const QString &sql, const QVariantMap &params);
    // Ends the running query at once; this and every later call throws EAbort.
    void Cancel();

    // Whether `settings` can point a connection anywhere.
    static bool usable(const QMap<QString, QString> &settings);
    // Points `db` at the database of `settings`, with the service's time limits; an
    // SSL mode that is not one of libpq's leaves options that cannot connect.
    static void applySettings(QSqlDatabase &db, const QMap<QString, QString> &settings);

signals:
    void workDone();

private:
    struct TJob;
    class TWorker;
    void wait(const std::shared_ptr<TJob> &job);
    void shutdown();

    QThread *m_thread = nullptr;
    TWorker *m_worker = nullptr;
    std::shared_ptr<TRemoteWatchdog> m_watchdog;
    bool m_cancelled = false;
};

} // namespace tw
