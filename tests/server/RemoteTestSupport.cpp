#include "RemoteTestSupport.h"

#include "PostgresEnvironment.h"
#include "SilentRelay.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace tw::test {

namespace {

// Each entry pairs a download table with its ORDER BY columns. Tables without a single key order
// by both ids, which keeps the dump in a fixed order.
const char *const kDownloadTables[][2] = {
    {"CoreCats", "CategoryID"},    {"CoreLink", "CategoryID, CompanyID"},
    {"Companies", "CompanyID"},    {"Products", "ProductID"},
    {"Colors", "ColorID"},         {"CoreCats1", "CategoryID"},
    {"CoreLink1", "CategoryID, CompanyID"}, {"Companies1", "CompanyID"},
    {"ColorSchemes", "SchemeID"},  {"ColorSchemeDetails", "DetailID"},
};

// The remote fixture, loaded into a cluster of this test process.
::testing::Environment *const g_linkvault = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment(
    {QStringLiteral("linkvault"),
     {QStringLiteral(TW_SOURCE_DIR "/tests/server/fixtures/linkvault_schema.sql"),
      QStringLiteral(TW_SOURCE_DIR "/tests/server/fixtures/linkvault_data.sql")},
     QStringLiteral("linkvault_reader")}));

} // namespace

// Every field is read from the running environment, so the cluster must be up before this is
// called.
TLinkvaultSettings fixtureSettings()
{
    const PostgresEnvironment *env = PostgresEnvironment::instance();
    TLinkvaultSettings s;
    s.host = env->cluster().host();
    s.port = env->cluster().port();
    s.database = env->database();
    s.user = env->readerRole();
    s.password = env->readerPassword();
    return s;
}

// Keeps the database, account and password, and points only host and port at the relay.
TLinkvaultSettings relayedSettings(const SilentRelay &relay)
{
    TLinkvaultSettings s = fixtureSettings();
    s.host = QStringLiteral("127.0.0.1");
    s.port = relay.port();
    return s;
}

bool terminateReaderSessions(QString *error)
{
    const PostgresEnvironment *env = PostgresEnvironment::instance();
    // The role name is joined straight into the SQL text. The result is runSql's, with its reason
    // left in `error`.
    return env->cluster().runSql(env->database(),
                                 "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '"
                                     + env->readerRole().toUtf8() + "'",
                                 error);
}

TLinkvaultSettings unreachableSettings()
{
    TLinkvaultSettings s = fixtureSettings();
    // libpq reads a host that starts with "/" as a socket directory, so the connect fails without
    // any network wait.
    s.host = QStringLiteral("/nonexistent-socket-folder");
    return s;
}

QString dumpDownloadTables(const QSqlDatabase &db)
{
    QStringList out;
    for (const auto &table : kDownloadTables) {
        QSqlQuery q(db);
        // A table whose query fails records a failure and is skipped, so the rest of the dump
        // still appears.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                        .arg(QString::fromLatin1(table[0]), QString::fromLatin1(table[1])))) {
            ADD_FAILURE() << q.lastError().text().toStdString();
            continue;
        }
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            // Each row becomes "Table:cell|cell|…", one per line of the result.
            out.append(QString::fromLatin1(table[0]) + QLatin1Char(':') + cells.join(QLatin1Char('|')));
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace tw::test
