/*
 * Opens dmMain's remote update connection, turning a failure into the text to show, and runs one
 * parameterised query inside a read-only transaction. The query either returns every row after a
 * successful commit or rolls back and throws Exception.
 */
#include "UpdateDatabase.h"

#include "StringTable.h"
#include "dmMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

namespace tw {

// Returns nothing on success, otherwise the text to show: string-table entry 1095 for a failed
// open, or the message of any other Exception. Exceptions of other types pass through.
std::optional<QString> ConnectUpdateDatabase(TdmMain &module)
{
    try {
        module.connectDbMain();
        return std::nullopt;
    } catch (const EDbMainOpen &e) {
        // The user is pointed at the help on the internet connection; the reason
        // goes to the log.
        qWarning("The remote update database could not be opened: %s", qUtf8Printable(e.message()));
        return LoadStr(1095);
    } catch (const Exception &e) {
        return e.message();
    }
}

TRemoteRows RunUpdateQuery(TdmMain &module, const QString &sql, const QVariantMap &params)
{
    QSqlDatabase &db = module.dbMain();
    if (!db.isOpen())
        throw Exception(QStringLiteral("The remote update database is not connected."));
    // fail rolls back whatever the transaction began and then throws, so it never returns to the
    // if-statements that call it.
    auto fail = [&db](const QSqlError &error) {
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw Exception(remotesql::errorText(error));
    };
    QSqlQuery control(db);
    // The statements from beginReadOnlyStatements, given the default timeout, run in order before
    // the query, and the first that fails rolls back.
    for (const QString &statement : remotesql::beginReadOnlyStatements(remotesql::defaultStatementTimeoutMs)) {
        if (!control.exec(statement))
            fail(control.lastError());
    }
    TRemoteRows rows;
    {
        // The inner scope ends the query's life before COMMIT is sent on the control query.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query.lastError());
        // Each map key becomes a named placeholder, so key "id" binds to ":id" in sql.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!query.exec() || !remotesql::readAll(query, rows))
            fail(query.lastError());
    }
    // A failing commit also rolls back and throws, so rows are only returned once the commit has
    // succeeded.
    if (!control.exec(QStringLiteral("COMMIT")))
        fail(control.lastError());
    return rows;
}

} // namespace tw
