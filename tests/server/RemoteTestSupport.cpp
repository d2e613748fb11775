#include "RemoteTestSupport.h"

#include "PostgresEnvironment.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace tw::test {

namespace {

// Enough of the local schema for the downloads: the tables, their text limits
// and the keys the copy writes by.
const char *const kLocalSchema[] = {
    "CREATE TABLE CoreCats (CategoryID INTEGER PRIMARY KEY, Category TEXT CHECK (length(Category) <= 50))",
    "CREATE TABLE CoreLink (CategoryID INTEGER NOT NULL, CompanyID INTEGER NOT NULL, UNIQUE (CompanyID, CategoryID))",
    "CREATE TABLE Companies (CompanyID INTEGER PRIMARY KEY, CompanyName TEXT CHECK (length(CompanyName) <= 255),"
    " Phone TEXT CHECK (length(Phone) <= 50), URL TEXT CHECK (length(URL) <= 255))",
    "CREATE TABLE Products (ProductID INTEGER PRIMARY KEY, CompanyID INTEGER,"
    " ProductName TEXT CHECK (length(ProductName) <= 100), LineID INTEGER)",
    "CREATE TABLE Colors (ColorID INTEGER PRIMARY KEY, LineID INTEGER, HexValue TEXT CHECK (length(HexValue) <= 10),"
    " QOR TEXT CHECK (length(QOR) <= 50), ColorName TEXT CHECK (length(ColorName) <= 50),"
    " SortID TEXT CHECK (length(SortID) <= 50), Rating INTEGER, GamutWarning INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE CoreCats1 (CategoryID INTEGER PRIMARY KEY, Category TEXT CHECK (length(Category) <= 50),"
    " ModifiedDate TEXT NOT NULL DEFAULT (date('now')))",
    "CREATE TABLE CoreLink1 (CategoryID INTEGER NOT NULL, CompanyID INTEGER NOT NULL, UNIQUE (CompanyID, CategoryID))",
    "CREATE TABLE Companies1 (CompanyID INTEGER NOT NULL UNIQUE, CompanyName TEXT CHECK (length(CompanyName) <= 255),"
    " Phone TEXT CHECK (length(Phone) <= 50), URL TEXT CHECK (length(URL) <= 255),"
    " ModifiedDate TEXT NOT NULL DEFAULT (date('now')))",
    "CREATE TABLE ColorSchemes (SchemeID INTEGER PRIMARY KEY, CompanyID INTEGER,"
    " Description TEXT CHECK (length(Description) <= 30), Comments TEXT, SortOrder INTEGER,"
    " Downloadable INTEGER, Deleted INTEGER, ModifiedDate TEXT NOT NULL DEFAULT (date('now')))",
    "CREATE TABLE ColorSchemeDetails (DetailID INTEGER PRIMARY KEY, SchemeID INTEGER, Downloadable INTEGER,"
    " SortOrder INTEGER, HexValue TEXT CHECK (length(HexValue) <= 10), QOR TEXT CHECK (length(QOR) <= 50),"
    " ColorName TEXT CHECK (length(ColorName) <= 50), ModifiedDate TEXT NOT NULL DEFAULT (date('now')))",
};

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

TLinkvaultSettings unreachableSettings()
{
    TLinkvaultSettings s = fixtureSettings();
    s.host = QStringLiteral("/nonexistent-socket-folder");
    return s;
}

QSqlDatabase openLocalDatabase(const QString &path, const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open())
        ADD_FAILURE() << db.lastError().text().toStdString();
    for (const char *sql : kLocalSchema) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(sql)))
            ADD_FAILURE() << sql << ": " << q.lastError().text().toStdString();
    }
    return db;
}

QString dumpDownloadTables(const QSqlDatabase &db)
{
    QStringList out;
    for (const auto &table : kDownloadTables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                        .arg(QString::fromLatin1(table[0]), QString::fromLatin1(table[1])))) {
            ADD_FAILURE() << q.lastError().text().toStdString();
            continue;
        }
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            out.append(QString::fromLatin1(table[0]) + QLatin1Char(':') + cells.join(QLatin1Char('|')));
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace tw::test
