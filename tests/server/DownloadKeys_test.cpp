/*
 * Checks that TLocalDatabase upgrades a file marked user_version 1 to TDatabaseSchema::version.
 * The upgrade brings back the unique keys on CoreLink, CoreLink1 and Companies1 and keeps one row
 * of each duplicate. For Companies1 it keeps the row inserted last. The old file is made by
 * TLocalDatabase itself: its three key indexes are dropped and duplicates inserted, and it is
 * closed at the end of the inner scope before being opened again.
 */
#include "DatabaseSchema.h"
#include "LocalDatabase.h"

#include "TempHomeTest.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

using namespace tw;

class DownloadKeys : public tw::test::TempHomeTest
{
protected:
    // Returns the first column of the first row; a failed query or an empty result only fails an
    // expectation.
    QString scalar(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString() << q.lastError().text().toStdString();
        return q.value(0).toString();
    }
    void exec(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
    }
};

TEST_F(DownloadKeys, VersionOneFileGetsTheKeysAndKeepsTheLastOfEachDuplicate)
{
    const QString path = tempPath(QStringLiteral("QORUCL.db"));
    {
        // A file as version 1 wrote it: no unique keys, so duplicates could exist.
        TLocalDatabase db(path);
        for (const char *index : {"CoreLink_key", "CoreLink1_key", "Companies1_key"})
            exec(db.db(), QStringLiteral("DROP INDEX \"%1\"").arg(QLatin1String(index)));
        exec(db.db(), QStringLiteral("INSERT INTO CoreLink VALUES (1, 10), (1, 10), (2, 10)"));
        exec(db.db(), QStringLiteral("INSERT INTO CoreLink1 VALUES (1, 10), (1, 10)"));
        exec(db.db(), QStringLiteral("INSERT INTO Companies1 (CompanyID, CompanyName) VALUES (10, 'Old'), (10, 'New'), (11, 'Other')"));
        exec(db.db(), QStringLiteral("PRAGMA user_version = 1"));
    }
    // Opening the file again runs the upgrade from version 1.
    TLocalDatabase db(path);
    EXPECT_EQ(scalar(db.db(), QStringLiteral("PRAGMA user_version")).toInt(), TDatabaseSchema::version);
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT group_concat(CategoryID || '-' || CompanyID) FROM "
                                             "(SELECT * FROM CoreLink ORDER BY 1, 2)")),
              QStringLiteral("1-10,2-10"));
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT count(*) FROM CoreLink1")), QStringLiteral("1"));
    // Companies1 had rows named Old then New for id 10, and New is the one left.
    EXPECT_EQ(scalar(db.db(), QStringLiteral("SELECT group_concat(CompanyName) FROM "
                                             "(SELECT CompanyName FROM Companies1 ORDER BY CompanyID)")),
              QStringLiteral("New,Other"));
    // Both inserts must fail now that the keys exist: Companies1 is keyed by CompanyID, and
    // CoreLink by the pair, so (2, 10) is a repeat.
    QSqlQuery duplicate(db.db());
    EXPECT_FALSE(duplicate.exec(QStringLiteral("INSERT INTO Companies1 (CompanyID, CompanyName) VALUES (11, 'Again')")));
    EXPECT_FALSE(duplicate.exec(QStringLiteral("INSERT INTO CoreLink VALUES (2, 10)")));
}

} // namespace
