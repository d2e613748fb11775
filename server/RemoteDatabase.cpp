/*
 * Each TRemoteDatabase owns one QPSQL connection, registered under its own name. connection() adds
 * it on first use and reopens it after a failure left m_broken set. Every statement runs inside a
 * TRemoteWatchdog::TWatch, so a silent server or a cancel ends it. All failures pass through
 * fail(), which probes the connection, clears the transaction flag, marks the connection broken
 * when the probe got no answer, and throws ERemoteDatabase. beginReadOnly, commit and rollback
 * keep m_inTransaction current because fail() picks its probe from it. GetBrandingActionSQL shows
 * the usual order: transaction, prepare, run, release, commit.
 */
#include "RemoteDatabase.h"

#include "RemoteConnect.h"

#include <QSqlError>
#include <QSqlRecord>

#include <atomic>

namespace tw {

namespace {

// QSqlDatabase keeps its connections in a process-wide registry by name, so each object needs a
// distinct name. The atomic counter gives the first object a name ending in 1 and the next one 2,
// even when objects are made on several threads.
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tw-linkvault-%1").arg(++counter);
}

using remotesql::errorText;

} // namespace

// With no watchdog given, a private one is made from the read time-out. m_settings is declared
// before m_watchdog, so it has already been moved in when it is read here.
TRemoteDatabase::TRemoteDatabase(TLinkvaultSettings settings, std::shared_ptr<TRemoteWatchdog> watchdog)
    : m_settings(std::move(settings))
    , m_watchdog(watchdog ? std::move(watchdog)
                          : std::make_shared<TRemoteWatchdog>(std::chrono::seconds(m_settings.readTimeoutSeconds)))
    , m_connectionName(nextConnectionName())
{
}

// The handle lives in its own block so it is gone before removeDatabase runs; Qt warns when a
// connection is removed while a handle to it still exists.
TRemoteDatabase::~TRemoteDatabase()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

// The configured password goes to remotesql::scrub, so that messages built here do not carry it.
QString TRemoteDatabase::scrub(QString text) const
{
    return remotesql::scrub(std::move(text), m_settings.password);
}

// A refused login names where the password came from: an unquoted ";" in the
// settings file starts a comment and silently cuts the value. Any other failure
// names the file the connection is set in.
QString TRemoteDatabase::loginHint(const QString &reason) const
{
    // For example, "password authentication failed" with no passwordFile gives the hint that no
    // Password is set. Any non-login failure with no settingsFile gets no hint at all.
    const bool refused = reason.contains(QLatin1String("authentication failed"))
        || reason.contains(QLatin1String("no password supplied"));
    if (!refused) {
        if (m_settings.settingsFile.isEmpty())
            return QString();
        return QStringLiteral(" (the connection is set in the group [Linkvault] of %1)").arg(m_settings.settingsFile);
    }
    if (m_settings.passwordFile.isEmpty())
        return QStringLiteral(" (no Password is set in the group [Linkvault] of the settings)");
    return QStringLiteral(" (the password was read from Password in the group [Linkvault] of %1; "
                          "write a value holding \";\" or \",\" in double quotes)")
        .arg(m_settings.passwordFile);
}

void TRemoteDatabase::fail(const QString &what, const QSqlError &error)
{
    fail(what, errorText(error), remotesql::isSessionLost(error));
}

void TRemoteDatabase::fail(const QString &what, const QString &driverText, bool sessionLost)
{
    // An aborted transaction is ended at once, so the caller's prepared statements
    // can still be released; a connection that does not answer any more is dropped
    // on next use.
    bool healthy = false;
    bool wasOpen = false;
    // The watchdog's state is read before the probe, and a fired or aborted watchdog skips the
    // probe entirely.
    const bool silent = m_watchdog->fired();
    const bool aborted = m_watchdog->aborted();
    if (!silent && !aborted && QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        wasOpen = db.isOpen();
        if (wasOpen) {
            const TRemoteWatchdog::TWatch watch(*m_watchdog, db.driver());
            QSqlQuery q(db);
            healthy = q.exec(m_inTransaction ? QStringLiteral("ROLLBACK") : QStringLiteral("SELECT 1"));
        }
    }
    // Any path without a successful probe leaves m_broken set, including a closed connection, a
    // time-out or a cancel, so the next connection() closes it and connects again.
    m_inTransaction = false;
    m_broken = !healthy;
    // A cancel is reported before a time-out.
    if (aborted)
        throw ERemoteDatabase(QStringLiteral("The download was cancelled."));
    // fired() is asked again because the probe itself runs under the watchdog and can trip it.
    if (silent || m_watchdog->fired())
        throw ERemoteDatabase(remotesql::silenceText(m_settings.readTimeoutSeconds, m_settings.settingsFile));
    // A connection that was open and no longer answers went away under the
    // statement (a reset, a server that ended the session).
    throw ERemoteDatabase(scrub(what + QStringLiteral(": ") + driverText), sessionLost || (wasOpen && !healthy));
}

QSqlDatabase TRemoteDatabase::connection()
{
    QSqlDatabase db;
    if (QSqlDatabase::contains(m_connectionName)) {
        db = QSqlDatabase::database(m_connectionName, false);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        if (!db.isValid())
            fail(QStringLiteral("Cannot reach the remote update database"),
                 QStringLiteral("the PostgreSQL driver (QPSQL) is not available"), false);
    }
    // Closing here makes the block below open a fresh connection, with the settings applied again.
    if (m_broken) {
        db.close();
        m_broken = false;
    }
    if (!db.isOpen()) {
        // The connect time-out is derived from the read time-out by remotesql::connectSeconds, and
        // the same watchdog bounds the open.
        const int seconds = remotesql::connectSeconds(m_settings.readTimeoutSeconds);
        m_settings.applyTo(db, seconds);
        const QString reason = remotesql::open(db, seconds, *m_watchdog);
        if (!reason.isEmpty())
            fail(QStringLiteral("Cannot connect to the remote update database"), reason + loginHint(reason), false);
    }
    return db;
}

bool TRemoteDatabase::stopped() const
{
    return m_watchdog->fired() || m_watchdog->aborted();
}

void TRemoteDatabase::execPlain(const QString &sql)
{
    const QSqlDatabase db = connection();
    const TRemoteWatchdog::TWatch watch(*m_watchdog, db.driver());
    QSqlQuery q(db);
    // A statement can return successfully after the watchdog already fired, so stopped() is
    // checked as well; in that case fail() reports the time-out or cancel rather than the driver
    // text.
    if (!q.exec(sql) || stopped())
        fail(QStringLiteral("The remote update database refused \"%1\"").arg(sql), q.lastError());
}

void TRemoteDatabase::beginReadOnly()
{
    if (m_inTransaction)
        throw ERemoteDatabase(QStringLiteral("A remote read is already running"));
    // Every level of a download reads the same snapshot.
    const QStringList begin = remotesql::beginReadOnlyStatements(m_statementTimeoutMs);
    // m_inTransaction is set once the first statement has run, so a failure in a later set-up
    // statement makes fail() send ROLLBACK instead of "SELECT 1".
    execPlain(begin.first());
    m_inTransaction = true;
    for (qsizetype i = 1; i < begin.size(); ++i)
        execPlain(begin.at(i));
}

void TRemoteDatabase::commit()
{
    // commit() is a no-op outside a transaction. If COMMIT fails, fail() clears the flag.
    if (!m_inTransaction)
        return;
    execPlain(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void TRemoteDatabase::rollback() noexcept
{
    // Nothing is sent on a broken connection, since it will be closed and reopened anyway.
    if (!m_inTransaction || m_broken)
        return;
    // The flag is cleared before the attempt. A failed ROLLBACK only sets m_broken, because this
    // runs from TRemoteReadTransaction's destructor and must not throw.
    m_inTransaction = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return;
    const TRemoteWatchdog::TWatch watch(*m_watchdog, db.driver());
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("ROLLBACK")) || stopped())
        m_broken = true;
}

void TRemoteDatabase::release(QSqlQuery &query) noexcept
{
    if (!QSqlDatabase::contains(m_connectionName)) {
        query = QSqlQuery();
        return;
    }
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // The watch covers destroying the query, which is where the statement is released on the
    // server.
    const TRemoteWatchdog::TWatch watch(*m_watchdog, db.driver());
    query = QSqlQuery();
}

QSqlQuery TRemoteDatabase::prepare(const QString &sql, const QString &what)
{
    const QSqlDatabase db = connection();
    const TRemoteWatchdog::TWatch watch(*m_watchdog, db.driver());
    QSqlQuery q(db);
    // Rows are handed over as they arrive (libpq's single-row mode), each a sign of
    // life, instead of after the whole result.
    q.setForwardOnly(true);
    if (!q.prepare(sql) || stopped())
        fail(what, q.lastError());
    return q;
}

TRemoteRows TRemoteDatabase::run(QSqlQuery &query, const QString &what)
{
    // A stop that happened before this statement fails it at once, with no driver text.
    if (stopped())
        fail(what, QString());
    TRemoteRows out;
    {
        const TRemoteWatchdog::TWatch watch(*m_watchdog, query.driver());
        TRemoteWatchdog &watchdog = *m_watchdog;
        // Rows read before the watchdog ended the statement may be only some of them.
        if (!query.exec() || !remotesql::readAll(query, out, [&watchdog] { watchdog.alive(); }) || stopped())
            fail(what, query.lastError());
    }
    query.finish();
    return out;
}

QString GetBrandingActionSQL(TRemoteDatabase &db, int productId, int action)
{
    // This joins the caller's transaction when one is running, so several actions share one
    // snapshot.
    TRemoteReadTransaction transaction(db);
    QSqlQuery q = db.prepare(
        QStringLiteral("select SQLText from ProductActions where ProductID = :ProductID and Action = :nAction"),
        QStringLiteral("Cannot read the stored update SQL"));
    q.bindValue(QStringLiteral(":ProductID"), productId);
    q.bindValue(QStringLiteral(":nAction"), action);
    const TRemoteRows rows = db.run(q, QStringLiteral("Cannot read the stored update SQL of action %1").arg(action));
    db.release(q);
    transaction.commit();
    // When no row is stored, the result is an empty text; otherwise it is the first column of the
    // first row.
    if (rows.rows.empty() || rows.fields.isEmpty())
        return QString();
    return rows.rows.front().front().toString();
}

} // namespace tw
