#pragma once

#include "ServerError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Thin helpers over QtSql that turn every database error into ESqlError, so no
// failure goes unnoticed.
namespace tw::sql {

// A statement SQLite refused or could not carry out, with SQLite's own text as message
// (kind Exception). Whoever tells a client says first, in the program's words, what
// failed (inWords).
class ESqlError : public EServerError
{
public:
    explicit ESqlError(QString databaseText)
        : EServerError(TServerErrorKind::Exception, std::move(databaseText))
    {
    }
};

// Runs `work`; a database failure comes out as `kind` with `what` before SQLite's text
// ("<what>: <text>"). Other failures pass as they are.
template <class F>
auto inWords(TServerErrorKind kind, const QString &what, F &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const ESqlError &e) {
        throw EServerError(kind, what + QStringLiteral(": ") + e.message());
    }
}

QSqlQuery prepare(const QSqlDatabase &db, const QString &statement);
void exec(QSqlQuery &query);
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &values = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &statement, const QVariantList &values = {});

// A write transaction taken at once (BEGIN IMMEDIATE), so that reading the current
// state and writing the next one cannot interleave with another connection.
// Rolled back unless committed.
class TTransaction
{
public:
    explicit TTransaction(const QSqlDatabase &db);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = true;
};

// A nested savepoint: one row of an update that can fail alone.
class TSavepoint
{
public:
    explicit TSavepoint(const QSqlDatabase &db);
    ~TSavepoint();
    TSavepoint(const TSavepoint &) = delete;
    TSavepoint &operator=(const TSavepoint &) = delete;

    void release();

private:
    QSqlDatabase m_db;
    bool m_open = true;
};

// Deleted rows have their pages zeroed while it lives (PRAGMA secure_delete), for the
// clear passwords of old files; the setting goes back to what it was.
class TSecureDelete
{
public:
    explicit TSecureDelete(const QSqlDatabase &db);
    ~TSecureDelete();
    TSecureDelete(const TSecureDelete &) = delete;
    TSecureDelete &operator=(const TSecureDelete &) = delete;

private:
    QSqlDatabase m_db;
    int m_previous;
};

} // namespace tw::sql
