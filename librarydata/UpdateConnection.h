#pragma once

#include "RemoteSql.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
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
    // A connection for `settings` (Host, Port, Database, User, Password, SSLMode,
    // ReadTimeout as the service gives them), not yet open. Throws Exception when the
    // settings are unusable.
    explicit TUpdateConnection(const QMap<QString, QString> &settings);
    // Ends a running query; the connection closes on its thread, which ends on its
    // own when a connect is still running (bounded by the connect time-out).
    ~TUpdateConnection() override;

    // Connects. Throws EDbMainOpen when the database refused or did not answer, EAbort
    // when cancelled meanwhile or the program is ending.
    void Open();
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
    struct TLink;
    class TWorker;
    void post(const std::shared_ptr<TJob> &job, std::function<void(TWorker &, TJob &)> work);
    void wait(const std::shared_ptr<TJob> &job);
    void shutdown();

    QThread *m_thread = nullptr;
    TWorker *m_worker = nullptr;
    std::shared_ptr<TRemoteWatchdog> m_watchdog;
    std::shared_ptr<TLink> m_link;
    QMap<QString, QString> m_settings;
    bool m_cancelled = false;
};

} // namespace tw
