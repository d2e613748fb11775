#pragma once

#include "LinkvaultSettings.h"
#include "RemoteSql.h"
#include "ServerError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace tw {

// A failure of the remote update database: unreachable, refused, or a stored query
// that does not run. The message never holds the password.
class ERemoteDatabase : public EServerError
{
public:
    explicit ERemoteDatabase(QString message, bool sessionLost = false)
        : EServerError(TServerErrorKind::Failed, std::move(message))
        , m_sessionLost(sessionLost)
    {
    }
    // The server ended the session, or the connection was reset, under a statement:
    // a read may run again once on a new connection.
    bool sessionLost() const noexcept { return m_sessionLost; }

private:
    bool m_sessionLost;
};

// The session's connection to the maker's remote update database: one QPSQL
// connection, opened on first use and reused; after a failure that leaves it
// without an answer, the next call connects afresh. A connect ends within the
// connect time-out (never longer than the read time-out), the driver's set-up
// statements included, and at once when the watchdog is aborted. Every statement runs under a
// watchdog that ends it after the settings' read time-out without a sign of life
// (a row, or bytes on the socket); queries are read a row at a time (forward-only,
// libpq's single-row mode), so a long result shows life all along. One watchdog
// given here can also be aborted by whoever else holds it.
class TRemoteDatabase
{
public:
    explicit TRemoteDatabase(TLinkvaultSettings settings, std::shared_ptr<TRemoteWatchdog> watchdog = {});
    ~TRemoteDatabase();
    TRemoteDatabase(const TRemoteDatabase &) = delete;
    TRemoteDatabase &operator=(const TRemoteDatabase &) = delete;

    const TLinkvaultSettings &settings() const noexcept { return m_settings; }
    void setStatementTimeoutMs(int ms) noexcept { m_statementTimeoutMs = ms; }

    // Starts a read-only transaction with a statement timeout (connecting first when
    // needed). Everything read inside it sees one snapshot.
    void beginReadOnly();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const noexcept { return m_inTransaction; }

    // One statement, prepared on the server; a text holding several statements or
    // anything but a query, insert, update or delete cannot be prepared.
    QSqlQuery prepare(const QString &sql, const QString &what);
    TRemoteRows run(QSqlQuery &query, const QString &what);
    // Drops a prepared statement; the server is told (DEALLOCATE) under the watchdog.
    void release(QSqlQuery &query) noexcept;

    [[noreturn]] void fail(const QString &what, const QSqlError &error);

private:
    QSqlDatabase connection();
    void execPlain(const QString &sql);
    // The watchdog ended a statement or the call was cancelled.
    bool stopped() const;
    QString scrub(QString text) const;
    QString loginHint(const QString &reason) const;
    [[noreturn]] void fail(const QString &what, const QString &driverText, bool sessionLost);

    TLinkvaultSettings m_settings;
    std::shared_ptr<TRemoteWatchdog> m_watchdog;
    QString m_connectionName;
    int m_statementTimeoutMs = remotesql::defaultStatementTimeoutMs;
    bool m_inTransaction = false;
    bool m_broken = false;
};

// A read-only transaction ended on every path out; inside one that is already
// running it joins that one.
class TRemoteReadTransaction
{
public:
    explicit TRemoteReadTransaction(TRemoteDatabase &db)
        : m_db(db)
        , m_done(db.inTransaction())
    {
        if (!m_done)
            m_db.beginReadOnly();
    }
    ~TRemoteReadTransaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    TRemoteReadTransaction(const TRemoteReadTransaction &) = delete;
    TRemoteReadTransaction &operator=(const TRemoteReadTransaction &) = delete;

    void commit()
    {
        if (m_done)
            return;
        m_done = true;
        m_db.commit();
    }

private:
    TRemoteDatabase &m_db;
    bool m_done;
};

// The stored update SQL of a branding product and action (ProductActions); an empty
// text when no row is stored.
QString GetBrandingActionSQL(TRemoteDatabase &db, int productId, int action);

// Runs `read` and, when the server ended its session under it, once more (the
// caller's read must start its own transaction on a fresh connection).
template <class F>
auto readRetryingLostSession(F &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const ERemoteDatabase &e) {
        if (!e.sessionLost())
            throw;
    }
    return read();
}

} // namespace tw
