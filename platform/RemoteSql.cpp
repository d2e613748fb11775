#include "RemoteSql.h"

#include <QSqlError>
#include <QSqlRecord>

namespace tw {

int TRemoteRows::indexOf(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace remotesql {

namespace {

// libpq's messages run over several lines ("...\n\tThis probably means...").
QString oneLine(const QString &text)
{
    return text.simplified();
}

} // namespace

QString errorText(const QSqlError &e)
{
    // The driver's own text carries the server's message; the database text alone
    // is empty for connection failures.
    QString db = e.databaseText();
    const QString code = e.nativeErrorCode();
    // QPSQL appends "(code)" to the server's text, also an empty "()" when the
    // failure (a reset connection) has no code.
    const QString suffix = QLatin1Char('(') + code + QLatin1Char(')');
    if (db.trimmed().endsWith(suffix))
        db = db.trimmed().chopped(suffix.size());
    db = oneLine(db);
    if (!code.isEmpty() && !db.isEmpty())
        db += QStringLiteral(" (") + code + QLatin1Char(')');
    const QString driver = oneLine(e.driverText());
    if (db.isEmpty())
        return driver;
    if (driver.isEmpty())
        return db;
    return driver + QStringLiteral(": ") + db;
}

bool isSessionLost(const QSqlError &e)
{
    // 57P01 admin_shutdown, 57P02 crash_shutdown, 57P03 cannot_connect_now; without
    // a code, libpq's own words for a connection that went away.
    const QString code = e.nativeErrorCode();
    if (code == QLatin1String("57P01") || code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return true;
    const QString text = e.databaseText();
    return code.isEmpty()
        && (text.contains(QLatin1String("server closed the connection unexpectedly"))
            || text.contains(QLatin1String("terminating connection due to administrator command"))
            || text.contains(QLatin1String("no connection to the server"))
            || text.contains(QLatin1String("Connection reset by peer"))
            || text.contains(QLatin1String("Broken pipe")));
}

QString secondsText(int seconds)
{
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

QString silenceText(int seconds, const QString &settingsFile)
{
    const QString where = settingsFile.isEmpty()
        ? QStringLiteral("the colour-library service's settings")
        : QStringLiteral("the colour-library service's settings file \"%1\"").arg(settingsFile);
    return QStringLiteral("The remote update database sent nothing for %1, so the read was stopped. How long a read "
                          "may wait is ReadTimeout in the group [Linkvault] of %2.")
        .arg(secondsText(seconds), where);
}

QStringList beginReadOnlyStatements(int statementTimeoutMs)
{
    // Repeatable read: every query of one transaction reads the same snapshot.
    return {QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"),
            QStringLiteral("SET LOCAL statement_timeout = %1").arg(statementTimeoutMs)};
}

bool readAll(QSqlQuery &query, TRemoteRows &out, const std::function<void()> &onRow)
{
    out = TRemoteRows();
    const QSqlRecord rec = query.record();
    const int columns = rec.count();
    for (int i = 0; i < columns; ++i)
        out.fields.append(rec.fieldName(i));
    if (query.size() > 0)
        out.rows.reserve(static_cast<size_t>(query.size()));
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        out.rows.push_back(std::move(row));
        if (onRow)
            onRow();
    }
    return !query.lastError().isValid();
}

bool isSslMode(const QString &mode)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"),
                                   QStringLiteral("prefer"),  QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes.contains(mode);
}

QString connectOptions(const QString &sslMode, int connectTimeoutSeconds)
{
    // Connect options are the one place QPSQL takes raw text: only a mode from the
    // fixed list and a number ever go there.
    const QString mode = isSslMode(sslMode) ? sslMode : QStringLiteral("prefer");
    return QStringLiteral("sslmode=%1;connect_timeout=%2;keepalives=1;keepalives_idle=10;"
                          "keepalives_interval=5;keepalives_count=3;tcp_user_timeout=25000")
        .arg(mode)
        .arg(connectTimeoutSeconds);
}

QString cutToColumn(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    qsizetype end = length;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString scrub(QString text, const QString &password)
{
    // libpq does not echo passwords, but a message built from settings must not
    // carry one either.
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("********"));
    return text;
}

} // namespace remotesql

} // namespace tw
