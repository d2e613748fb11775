/*
 * Runs SQL through QtSql so that a failed prepare or exec throws ESqlError, carrying the driver's
 * text or, if that is empty, Qt's. The binding exec and scalar build on prepare and the
 * single-query exec. The three guards open their state in the constructor, which throws on
 * failure, and undo it in the destructor unless commit or release ran first; those destructors let
 * no failure escape.
 */
#include "Sql.h"

#include "ServerError.h"

#include <QSqlError>

namespace tw::sql {

namespace {
[[noreturn]] void fail(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    throw ESqlError(text);
}
} // namespace

QSqlQuery prepare(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        fail(query.lastError());
    return query;
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastError());
}

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    QSqlQuery query = prepare(db, statement);
    // Values bind by position: values[0] fills the first placeholder.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(i));
    exec(query);
    return query;
}

QVariant scalar(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    QSqlQuery query = exec(db, statement, values);
    return query.next() ? query.value(0) : QVariant();
}

TTransaction::TTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    exec(m_db, QStringLiteral("BEGIN IMMEDIATE"));
}

TTransaction::~TTransaction()
{
    if (m_open) {
        // The results go unchecked, so the destructor never throws during unwinding.
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("ROLLBACK"));
    }
}

void TTransaction::commit()
{
    exec(m_db, QStringLiteral("COMMIT"));
    // This is cleared only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    m_open = false;
}

TSavepoint::TSavepoint(const QSqlDatabase &db)
    : m_db(db)
{
    exec(m_db, QStringLiteral("SAVEPOINT row_change"));
}

TSavepoint::~TSavepoint()
{
    if (m_open) {
        QSqlQuery query(m_db);
        // ROLLBACK TO keeps the savepoint open; RELEASE then drops it.
        query.exec(QStringLiteral("ROLLBACK TO row_change"));
        query.exec(QStringLiteral("RELEASE row_change"));
    }
}

void TSavepoint::release()
{
    exec(m_db, QStringLiteral("RELEASE row_change"));
    m_open = false;
}

TSecureDelete::TSecureDelete(const QSqlDatabase &db)
    : m_db(db)
    , m_previous(scalar(db, QStringLiteral("PRAGMA secure_delete")).toInt())
{
    exec(m_db, QStringLiteral("PRAGMA secure_delete = ON"));
}

TSecureDelete::~TSecureDelete()
{
    try {
        exec(m_db, QStringLiteral("PRAGMA secure_delete = %1").arg(m_previous));
    } catch (const EServerError &) {
        // The setting only costs speed; the connection stays usable.
    }
}

} // namespace tw::sql
