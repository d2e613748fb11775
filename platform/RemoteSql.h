#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QSqlError;

namespace tw {

// The rows of one remote query, read completely so that the next query can run on
// the same connection while these rows are used.
struct TRemoteRows
{
    QStringList fields;
    std::vector<QVariantList> rows;

    // Column index by name without regard to case (unquoted PostgreSQL names come
    // back in lower case); -1 when absent.
    int indexOf(const QString &name) const;
};

// The rules both the colour-library service and the main program follow on the
// maker's remote update database (PostgreSQL): every read runs in a read-only
// transaction that sees one snapshot and has a statement timeout; a text is
// prepared on the server, so it holds one statement and takes its values as bound
// parameters; results are read completely; no message carries the password.
namespace remotesql {

constexpr int defaultStatementTimeoutMs = 120'000;

// The driver's text with the server's message on one line, either alone when the
// other is empty, and the server's error code in brackets when it gave one.
QString errorText(const QSqlError &e);
// Whether `e` says the server's session ended under a running statement (an
// administrator or a restart ended it, or the connection was reset): a read-only
// statement may then run again on a new connection.
bool isSessionLost(const QSqlError &e);
// What both the service and the program say when a read received nothing for
// `seconds`: where the time allowed is set (`settingsFile`, the service's settings).
QString silenceText(int seconds, const QString &settingsFile);
// "1 second", "N seconds".
QString secondsText(int seconds);
// The statements that start such a transaction, in order.
QStringList beginReadOnlyStatements(int statementTimeoutMs);
// Every row of an executed query; false, with the query's error set, when reading
// failed. `onRow` runs after each row (a watchdog's sign of life).
bool readAll(QSqlQuery &query, TRemoteRows &out, const std::function<void()> &onRow = {});
// The QPSQL connect options: the SSL mode (one of libpq's, else "prefer") and time
// limits under which a path that dies under an open connection fails it within
// about 25 s (unanswered keepalives while waiting, unacknowledged data while sending).
QString connectOptions(const QString &sslMode, int connectTimeoutSeconds);
bool isSslMode(const QString &mode);
// `text` cut to a local column of `length` characters, never inside a surrogate pair.
QString cutToColumn(const QString &text, int length);
// `text` with every occurrence of `password` masked.
QString scrub(QString text, const QString &password);

} // namespace remotesql

} // namespace tw
