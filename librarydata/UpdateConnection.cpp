#include "UpdateConnection.h"

#include "ColorLibConnection.h"
#include "Exception.h"
#include "RemoteConnect.h"
#include "RemoteWatchdog.h"
#include "dmMain.h"

#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QDeadlineTimer>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <mutex>

namespace tw {

namespace {

// How long the end of a connection waits for its worker.
constexpr int shutdownWaitMs = 3000;

int readTimeoutSeconds(const QMap<QString, QString> &settings)
{
    bool ok = false;
    const int seconds = settings.value(QStringLiteral("ReadTimeout")).toInt(&ok);
    return ok && seconds > 0 ? seconds : TRemoteWatchdog::defaultSilenceSeconds;
}

} // namespace

// The worker's way back to the connection, which may be gone by the time a connect
// or a query ends.
struct TUpdateConnection::TLink
{
    std::mutex mutex;
    TUpdateConnection *owner = nullptr;

    void notify()
    {
        const std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, &TUpdateConnection::workDone, Qt::QueuedConnection);
    }
    void forget()
    {
        const std::lock_guard lock(mutex);
        owner = nullptr;
    }
};

struct TUpdateConnection::TJob
{
    std::atomic<bool> done{false};
    bool openFailed = false;
    QString error; // empty when the work succeeded
    TRemoteRows rows;
};

// Owns the connection on its thread; every method runs there.
class TUpdateConnection::TWorker : public QObject
{
public:
    TWorker(std::shared_ptr<TRemoteWatchdog> watchdog, int readTimeout)
        : m_name(QStringLiteral("update-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
        , m_watchdog(std::move(watchdog))
        , m_readTimeout(readTimeout)
    {
    }

    void open(const QMap<QString, QString> &settings, TJob &job)
    {
        m_settings = settings;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        const QString error = connect(db);
        if (!error.isEmpty()) {
            job.openFailed = true;
            job.error = error;
        }
    }

    void run(const QString &sql, const QVariantMap &params, TJob &job)
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (!db.isOpen()) {
            job.error = QStringLiteral("The remote update database is not connected.");
            return;
        }
        QSqlError error = watchedRead(db, sql, params, job.rows);
        // Every query here only reads: when the server ended the session under it (a
        // restart, an administrator) or the connection was reset, it runs once more
        // on a new connection.
        if (error.isValid() && !m_watchdog->fired() && !m_watchdog->aborted() && remotesql::isSessionLost(error)) {
            db.close();
            const QString reconnectError = connect(db);
            if (reconnectError.isEmpty())
                error = watchedRead(db, sql, params, job.rows);
        }
        // Rows read before the watchdog ended the query may be only some of them.
        if (!error.isValid() && !m_watchdog->fired() && !m_watchdog->aborted())
            return;
        job.rows = TRemoteRows();
        if (m_watchdog->aborted()) {
            job.error = QStringLiteral("The query was cancelled.");
        } else if (m_watchdog->fired()) {
            job.error = remotesql::silenceText(m_readTimeout, TdmMain::ServiceSettingsFile());
        } else {
            job.error = remotesql::errorText(error);
            if (db.isOpen()) {
                const TRemoteWatchdog::TWatch watch(*m_watchdog, db.driver());
                QSqlQuery rollback(db);
                rollback.exec(QStringLiteral("ROLLBACK"));
            }
        }
    }

    void close()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    // Opens `db` with the wizard's settings; the reason when it could not, without
    // the password.
    QString connect(QSqlDatabase &db)
    {
        const QString password = m_settings.value(QStringLiteral("Password"));
        applySettings(db, m_settings);
        const QString reason = remotesql::open(db, remotesql::connectSeconds(m_readTimeout), *m_watchdog);
        db.setPassword(QString());
        return remotesql::scrub(reason, password);
    }

    QSqlError watchedRead(const QSqlDatabase &db, const QString &sql, const QVariantMap &params, TRemoteRows &rows)
    {
        const TRemoteWatchdog::TWatch watch(*m_watchdog, db.driver());
        return read(db, sql, params, rows);
    }

    // The query in a read-only transaction of its own; the error that ended it.
    QSqlError read(const QSqlDatabase &db, const QString &sql, const QVariantMap &params, TRemoteRows &rows)
    {
        QSqlQuery control(db);
        for (const QString &statement : remotesql::beginReadOnlyStatements(remotesql::defaultStatementTimeoutMs)) {
            if (!control.exec(statement))
                return control.lastError();
        }
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(sql))
                return query.lastError();
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                query.bindValue(QLatin1Char(':') + it.key(), it.value());
            TRemoteWatchdog &watchdog = *m_watchdog;
            if (!query.exec() || !remotesql::readAll(query, rows, [&watchdog] { watchdog.alive(); }))
                return query.lastError();
        }
        if (!control.exec(QStringLiteral("COMMIT")))
            return control.lastError();
        return {};
    }

    const QString m_name;
    const std::shared_ptr<TRemoteWatchdog> m_watchdog;
    const int m_readTimeout;
    // Kept for a reconnect; never leaves this object.
    QMap<QString, QString> m_settings;
};

bool TUpdateConnection::usable(const QMap<QString, QString> &settings)
{
    // Without a host and a database there is nothing to reach: fail rather than fall
    // back to a local default server.
    return !settings.value(QStringLiteral("Host")).isEmpty() && !settings.value(QStringLiteral("Database")).isEmpty()
        && remotesql::isSslMode(settings.value(QStringLiteral("SSLMode")));
}

void TUpdateConnection::applySettings(QSqlDatabase &db, const QMap<QString, QString> &settings)
{
    db.setHostName(settings.value(QStringLiteral("Host")));
    bool portOk = false;
    const int port = settings.value(QStringLiteral("Port")).toInt(&portOk);
    db.setPort(portOk ? port : -1);
    db.setDatabaseName(settings.value(QStringLiteral("Database")));
    db.setUserName(settings.value(QStringLiteral("User")));
    db.setPassword(settings.value(QStringLiteral("Password")));
    // Only one of libpq's own modes reaches the options; anything else is refused there.
    const QString sslMode = settings.value(QStringLiteral("SSLMode"));
    db.setConnectOptions(remotesql::isSslMode(sslMode)
                             ? remotesql::connectOptions(sslMode, remotesql::connectSeconds(readTimeoutSeconds(settings)))
                             : QStringLiteral("sslmode=invalid"));
}

TUpdateConnection::TUpdateConnection()
    : m_link(std::make_shared<TLink>())
{
    m_link->owner = this;
}

TUpdateConnection::~TUpdateConnection()
{
    shutdown();
}

void TUpdateConnection::post(const std::shared_ptr<TJob> &job, std::function<void(TWorker &, TJob &)> work)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, link = m_link, job, work = std::move(work)] {
        work(*worker, *job);
        job->done = true;
        link->notify();
    }, Qt::QueuedConnection);
}

void TUpdateConnection::Open(const QMap<QString, QString> &settings)
{
    if (m_cancelled)
        throw EAbort();
    if (m_thread)
        throw Exception(QStringLiteral("The remote update database is already connected."));
    if (!usable(settings))
        throw Exception(TdmMain::SettingsMissingText());
    const int readTimeout = readTimeoutSeconds(settings);
    m_watchdog = std::make_shared<TRemoteWatchdog>(std::chrono::seconds(readTimeout));
    m_thread = new QThread;
    m_worker = new TWorker(m_watchdog, readTimeout);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    auto job = std::make_shared<TJob>();
    post(job, [settings](TWorker &worker, TJob &j) { worker.open(settings, j); });
    wait([&job] { return job->done.load(); });
    if (job->openFailed)
        throw EDbMainOpen(TdmMain::ConnectFailedText(job->error));
}

void TUpdateConnection::shutdown()
{
    if (!m_thread)
        return;
    m_link->forget();
    // Nothing runs after this: a statement or a connect still waiting ends now.
    m_watchdog->abort();
    QThread *thread = m_thread;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] {
        worker->close();
        // Deleted as the thread ends.
        worker->deleteLater();
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    m_worker = nullptr;
    m_thread = nullptr;
    // The abort ends the worker's wait at once, so the connection is closed and the
    // thread has ended when this returns: the program's end may follow, and must not
    // find the worker inside the driver. Only a host name lookup inside libpq cannot
    // be ended; after a while the thread is left to end, and delete itself, alone.
    if (thread->wait(QDeadlineTimer(shutdownWaitMs))) {
        delete thread;
        return;
    }
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}

TRemoteRows TUpdateConnection::Run(const QString &sql, const QVariantMap &params)
{
    if (m_cancelled)
        throw EAbort();
    if (!m_thread)
        throw Exception(QStringLiteral("The remote update database is not connected."));
    auto job = std::make_shared<TJob>();
    post(job, [sql, params](TWorker &worker, TJob &j) { worker.run(sql, params, j); });
    wait([&job] { return job->done.load(); });
    if (!job->error.isEmpty())
        throw Exception(job->error);
    return std::move(job->rows);
}

void TUpdateConnection::Await(TPendingCall &call)
{
    const QMetaObject::Connection answered =
        connect(&call, &TPendingCall::finished, this, &TUpdateConnection::workDone);
    try {
        wait([&call] { return call.isFinished(); });
    } catch (...) {
        disconnect(answered);
        throw;
    }
    disconnect(answered);
}

void TUpdateConnection::Cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_watchdog)
        m_watchdog->abort();
    emit workDone();
}

void TUpdateConnection::wait(const std::function<bool()> &done)
{
    QEventLoop loop;
    bool woken = false;
    connect(this, &TUpdateConnection::workDone, &loop, [&] {
        woken = true;
        loop.quit();
    });
    while (!done() && !m_cancelled) {
        woken = false;
        loop.exec();
        // Only the program's end leaves the loop otherwise: its loops were told to exit.
        if (!woken)
            Cancel();
    }
    if (m_cancelled)
        throw EAbort();
}

} // namespace tw
