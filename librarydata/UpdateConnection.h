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

class TPendingCall;
class TRemoteWatchdog;

// A wizard's session on the maker's remote update database: one connection with
// the service's settings and time limits, opened when the wizard starts and closed
// when it ends, living on a thread of its own. Everything the wizard waits for on
// the remote waits here, in one nested event loop: the service's answers (its
// settings, its stored queries) and the rows of its queries. The window keeps
// painting meanwhile, and its "Cancel" and the program's termination end the wait;
// a query whose rows stop coming is ended after the read time-out ("ReadTimeout",
// seconds), and a connect that is not usable within the connect time-out (at most
// the read time-out) is ended too, the driver's own set-up included.
class TUpdateConnection : public QObject
{
    Q_OBJECT

public:
    // Not yet open; Cancel already ends whatever is waited for through it.
    TUpdateConnection();
    // Ends a running query or connect, closes the connection on its thread and waits
    // for that thread to end (a moment; see shutdown()).
    ~TUpdateConnection() override;

    // Connects with `settings` (Host, Port, Database, User, Password, SSLMode,
    // ReadTimeout as the service gives them). Throws Exception when the settings are
    // unusable, EDbMainOpen when the database refused or did not answer, EAbort when
    // cancelled meanwhile or the program is ending.
    void Open(const QMap<QString, QString> &settings);
    // Runs one query in a read-only transaction of its own (RunUpdateQuery). Throws
    // Exception with the database's message, EAbort when cancelled.
    TRemoteRows Run(const QString &sql, const QVariantMap &params);
    // Waits for the service's answer to `call` as Run waits for rows; throws EAbort
    // when cancelled meanwhile or the program is ending (the call is left running).
    void Await(TPendingCall &call);
    // Ends the running wait at once; this and every later call throws EAbort.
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
    // Processes events until `done` holds; throws EAbort once cancelled.
    void wait(const std::function<bool()> &done);
    void shutdown();

    QThread *m_thread = nullptr;
    TWorker *m_worker = nullptr;
    std::shared_ptr<TRemoteWatchdog> m_watchdog;
    std::shared_ptr<TLink> m_link;
    bool m_cancelled = false;
};

} // namespace tw
