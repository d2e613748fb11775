/*
 * Runs TRemoteUpdates' colour-chart and harmony downloads from a Postgres fixture into a fresh
 * local SQLite file made by TLocalDatabase. It reads the copied tables back as comma-joined
 * columns. Each test passes three id lists and a product, and the product picks which stored SQL
 * texts the fixture serves. The tests cover the rows copied at every level, rows over local
 * limits, repeat runs, overwriting by key, refused id lists and refused SQL texts. When a download
 * fails, the local tables must be left as they were.
 */
#include "DownloadCopyEngine.h"
#include "LocalDatabase.h"
#include "RemoteTestSupport.h"
#include "RemoteUpdates.h"

#include "PostgresEnvironment.h"
#include "TempHomeTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

using namespace tw;
using namespace tw::test;

// Chart selection as categories, companies and products, in the order DownloadColorCharts takes
// them.
const QString kCharts[] = {QStringLiteral("1,2"), QStringLiteral("10,11,12,13"),
                           QStringLiteral("100,101,102,110,120,130")};
// Harmony selection as categories, companies and harmonies; the third list is reported as
// HarmoniesStr when it is refused.
const QString kHarmonies[] = {QStringLiteral("1,2"), QStringLiteral("10,11,12"),
                              QStringLiteral("500,501,510,520")};

class RemoteDownload : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Checked after the base SetUp and before the local file is made.
        TW_REQUIRE_POSTGRES();
        m_path = tempPath(QStringLiteral("QORUCL.db"));
        reopenLocal();
    }
    void TearDown() override
    {
        closeLocal();
        TempHomeTest::TearDown();
    }
    // The fixture's copy of the connection is dropped before the TLocalDatabase that owns it, so
    // no handle outlives its owner.
    void closeLocal()
    {
        m_local = QSqlDatabase();
        m_db.reset();
    }
    // The server's own local database: its schema, keys and length limits.
    void reopenLocal()
    {
        closeLocal();
        // Opens the same path again, so rows from earlier downloads are still there.
        m_db = std::make_unique<TLocalDatabase>(m_path);
        m_local = m_db->db();
    }
    // Defaults to kTestProduct; the other product constants select stored texts that fail, write,
    // leave out keys or break the contract.
    TDownloadResult charts(TRemoteUpdates &updates, int product = kTestProduct)
    {
        return updates.DownloadColorCharts(m_local, product, kCharts[0], kCharts[1], kCharts[2]);
    }
    TDownloadResult harmonies(TRemoteUpdates &updates, int product = kTestProduct)
    {
        return updates.DownloadHarmonies(m_local, product, kHarmonies[0], kHarmonies[1], kHarmonies[2]);
    }
    // Returns the first column of every row joined by commas, with NULL written out and an empty
    // string for no rows. A failed query is only an EXPECT, so the test goes on.
    QString column(const QString &sql)
    {
        QSqlQuery q(m_local);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        QStringList values;
        while (q.next())
            values.append(q.isNull(0) ? QStringLiteral("NULL") : q.value(0).toString());
        return values.join(QLatin1Char(','));
    }
    // The ASSERT returns only from this helper, so a caller that goes on after a failed exec still
    // runs.
    void exec(const QString &sql)
    {
        QSqlQuery q(m_local);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    QString m_path;
    std::unique_ptr<TLocalDatabase> m_db;
    QSqlDatabase m_local;
};

// A query over the local file and the exact comma-joined text that column() must return for it.
struct TableCase
{
    const char *query;
    const char *expected;
};

// Link 1-13 is copied although company 13 is missing from Companies, because its name is over a
// local limit. Only the company's own subtree is dropped, not the links that point to it.
TEST_F(RemoteDownload, ColourChartsCopyEveryLevel)
{
    TRemoteUpdates updates(fixtureSettings());
    charts(updates);
    const TableCase cases[] = {
        {"SELECT CategoryID || ':' || Category FROM CoreCats ORDER BY 1", "1:Interior paints,2:Tiles"},
        {"SELECT CategoryID || '-' || CompanyID FROM CoreLink ORDER BY 1", "1-10,1-11,1-13,2-11,2-12"},
        {"SELECT CompanyID || ':' || CompanyName || ':' || ifnull(Phone, 'NULL') FROM Companies ORDER BY 1",
         "10:Acme Paints:555-0100,11:Brightcoat:555-0111,12:Claystone:NULL"},
        {"SELECT ProductID || ':' || CompanyID || ':' || LineID FROM Products ORDER BY 1",
         "100:10:1000,101:10:1010,110:11:1100,120:12:1200"},
        {"SELECT ColorID || ':' || LineID || ':' || ColorName || ':' || ifnull(Rating, 'NULL') || ':' || GamutWarning"
         " FROM Colors ORDER BY ColorID",
         "10001:1000:Linen:5:0,10002:1000:Sand:4:0,10003:1000:Night:NULL:1,10101:1010:Mist:3:0,"
         "11001:1100:Brick:4:0,12001:1200:Terracotta:5:1"},
    };
    for (const TableCase &c : cases)
        EXPECT_EQ(column(QString::fromLatin1(c.query)), QString::fromLatin1(c.expected)) << c.query;
    // Nothing of the harmony tables.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM CoreCats1")), QStringLiteral("0"));
}

TEST_F(RemoteDownload, HarmoniesCopyEveryLevel)
{
    TRemoteUpdates updates(fixtureSettings());
    harmonies(updates);
    const TableCase cases[] = {
        {"SELECT CategoryID || ':' || Category FROM CoreCats1 ORDER BY 1", "1:Interior paints,2:Tiles"},
        {"SELECT CategoryID || '-' || CompanyID FROM CoreLink1 ORDER BY 1", "1-10,1-11,2-11,2-12"},
        {"SELECT CompanyID || ':' || CompanyName || ':' || ModifiedDate FROM Companies1 ORDER BY 1",
         "10:Acme Paints:2024-03-01 10:00:00,11:Brightcoat:2024-03-02 11:30:00,12:Claystone:2024-03-03 09:15:00"},
        {"SELECT SchemeID || ':' || ModifiedDate FROM ColorSchemes ORDER BY 1",
         "500:2024-04-01 12:00:00,510:2024-04-03 12:00:00,520:2024-04-04 12:00:00"},
        {"SELECT SchemeID || ':' || Description || ':' || ifnull(Comments, 'NULL') || ':' || Deleted"
         " FROM ColorSchemes ORDER BY 1",
         "500:Calm living room:Soft neutrals:0,510:Warm kitchen:Reds & browns: 100% cosy:0,520:Earth:NULL:1"},
        {"SELECT DetailID || ':' || SchemeID || ':' || ColorName FROM ColorSchemeDetails ORDER BY 1",
         "5001:500:Linen,5002:500:Sand,5101:510:Brick,5201:520:Terracotta"},
    };
    for (const TableCase &c : cases)
        EXPECT_EQ(column(QString::fromLatin1(c.query)), QString::fromLatin1(c.expected)) << c.query;
    // The reverse holds too: harmonies leave the chart tables empty.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM CoreCats")), QStringLiteral("0"));
}

// Company 11 comes back under both categories 1 and 2. It must be stored once, with one link per
// category, and its colours must not be doubled.
TEST_F(RemoteDownload, CompanyInTwoCategoriesIsWrittenOnceAndLinkedTwice)
{
    TRemoteUpdates updates(fixtureSettings());
    charts(updates);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Companies WHERE CompanyID = 11")), QStringLiteral("1"));
    EXPECT_EQ(column(QStringLiteral("SELECT CategoryID FROM CoreLink WHERE CompanyID = 11 ORDER BY 1")),
              QStringLiteral("1,2"));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Colors WHERE ColorID = 11001")), QStringLiteral("1"));
}

TEST_F(RemoteDownload, RowOverALocalLimitSkipsOnlyItsSubtree)
{
    TRemoteUpdates updates(fixtureSettings());
    // Company 13's name, product 102's name and colour 10102's name are too long here.
    const TDownloadResult result = charts(updates);
    // The count is 3 for the three rows over a limit. Product 130, colours 10201 and 13001 sit
    // below company 13 or product 102 and are dropped with them without adding to the count.
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Companies WHERE CompanyID = 13")), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Products WHERE ProductID IN (102, 130)")),
              QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Colors WHERE ColorID IN (10102, 10201, 13001)")),
              QStringLiteral("0"));
    // Their siblings are all there.
    EXPECT_EQ(column(QStringLiteral("SELECT ProductID FROM Products WHERE CompanyID = 10 ORDER BY 1")),
              QStringLiteral("100,101"));
    EXPECT_EQ(column(QStringLiteral("SELECT ColorID FROM Colors WHERE LineID = 1010")), QStringLiteral("10101"));

    // Harmony 501, and detail 5102 once under each category of its company.
    const TDownloadResult harmonyResult = harmonies(updates);
    // The harmony count is 3: harmony 501 once, plus detail 5102 once for each of its company's
    // two categories.
    EXPECT_EQ(harmonyResult.skipped, 3);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM ColorSchemeDetails WHERE DetailID = 5011")),
              QStringLiteral("0"));
}

// The keyless rows must be skipped on the second run as well, without an error and without
// inserting anything.
TEST_F(RemoteDownload, RowsWithoutAKeyAreSkippedOnEveryRun)
{
    TRemoteUpdates updates(fixtureSettings());
    // Only colours rated 5 come back with their key; a line without one gives a
    // keyless row from the outer join.
    for (int run = 0; run < 2; ++run) {
        charts(updates, kKeylessProduct);
        EXPECT_EQ(column(QStringLiteral("SELECT ColorID FROM Colors ORDER BY 1")), QStringLiteral("10001,12001"));
    }
}

// The local file is closed before each read, so everything is on disk. The second pass over the
// same file must give identical bytes, so copying unchanged rows again leaves no trace.
TEST_F(RemoteDownload, SameSelectionTwiceLeavesTheFileByteForByte)
{
    TRemoteUpdates updates(fixtureSettings());
    charts(updates);
    harmonies(updates);
    closeLocal();
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();

    reopenLocal();
    charts(updates);
    harmonies(updates);
    closeLocal();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == first);
}

// Row 10001 is rewritten from the remote copy, QOR column included. Row 99999, which the download
// never returns, stays as it was.
TEST_F(RemoteDownload, ExistingRowsAreOverwrittenByKeyAndOthersKept)
{
    exec(QStringLiteral("INSERT INTO Colors (ColorID, LineID, ColorName, Rating) VALUES (10001, 1000, 'Old name', 1)"));
    exec(QStringLiteral("INSERT INTO Colors (ColorID, LineID, ColorName) VALUES (99999, 1000, 'Local only')"));
    TRemoteUpdates updates(fixtureSettings());
    charts(updates);
    EXPECT_EQ(column(QStringLiteral("SELECT ColorName || ':' || Rating || ':' || QOR FROM Colors WHERE ColorID = 10001")),
              QStringLiteral("Linen:5:A1B2-C3D4-E5F6"));
    EXPECT_EQ(column(QStringLiteral("SELECT ColorName FROM Colors WHERE ColorID = 99999")), QStringLiteral("Local only"));
}

// Each list is refused by name. The cases cover a letter, empty, a space, SQL text, quotes, a
// value over 2147483647, an empty element and a trailing comma.
TEST_F(RemoteDownload, InvalidListsTouchNothing)
{
    struct Case
    {
        QString categories, companies, products, message;
    };
    const QString categoriesMessage =
        QStringLiteral("CategoriesStr must be decimal ids separated by commas, each at most 2147483647.");
    const Case cases[] = {
        {QStringLiteral("1,a"), kCharts[1], kCharts[2], categoriesMessage},
        {QString(), kCharts[1], kCharts[2], categoriesMessage},
        {QStringLiteral("1, 2"), kCharts[1], kCharts[2], categoriesMessage},
        {QStringLiteral("1) or (1=1"), kCharts[1], kCharts[2], categoriesMessage},
        {QStringLiteral("'1'"), kCharts[1], kCharts[2], categoriesMessage},
        {QStringLiteral("2147483648"), kCharts[1], kCharts[2], categoriesMessage},
        {kCharts[0], QStringLiteral("10,,11"), kCharts[2],
         QStringLiteral("CompaniesStr must be decimal ids separated by commas, each at most 2147483647.")},
        {kCharts[0], kCharts[1], QStringLiteral("100,"),
         QStringLiteral("ProductsStr must be decimal ids separated by commas, each at most 2147483647.")},
    };
    // An unreachable server: the lists are refused before anything connects.
    TRemoteUpdates updates(unreachableSettings());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.categories.toStdString() + " / " + c.companies.toStdString() + " / "
                     + c.products.toStdString());
        EXPECT_EQ(errorOf<EInvalidIdList>([&] {
                      updates.DownloadColorCharts(m_local, kTestProduct, c.categories, c.companies, c.products);
                  }),
                  c.message);
    }
    EXPECT_EQ(errorOf<EInvalidIdList>([&] {
                  updates.DownloadHarmonies(m_local, kTestProduct, kHarmonies[0], kHarmonies[1], QStringLiteral("5x"));
              }),
              QStringLiteral("HarmoniesStr must be decimal ids separated by commas, each at most 2147483647."));
    // No download table holds a row, so refusal happens before the local file is touched.
    EXPECT_EQ(dumpDownloadTables(m_local), QString());
}

// With the remote server out of reach, the call throws ERemoteDatabase and the local tables stay
// empty.
TEST_F(RemoteDownload, UnreachableServerFailsAndLeavesTheLocalDatabase)
{
    TRemoteUpdates updates(unreachableSettings());
    const QString message = errorOf<ERemoteDatabase>([&] { charts(updates); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot connect to the remote update database: ")));
    EXPECT_EQ(dumpDownloadTables(m_local), QString());
}

// Action 11 of kFailingProduct fails part way with a division by zero. All tables must match the
// dump taken beforehand, the pre-inserted row 10001 included.
TEST_F(RemoteDownload, RemoteFailurePartWayRollsBackEverything)
{
    exec(QStringLiteral("INSERT INTO Colors (ColorID, LineID, ColorName) VALUES (10001, 1000, 'Before')"));
    const QString before = dumpDownloadTables(m_local);
    TRemoteUpdates updates(fixtureSettings());
    const QString message = errorOf<ERemoteDatabase>([&] { charts(updates, kFailingProduct); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The update SQL of action 11 failed: ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("division by zero"))) << message.toStdString();
    EXPECT_EQ(dumpDownloadTables(m_local), before);
    // The session's connection still serves the next call.
    charts(updates);
    EXPECT_EQ(column(QStringLiteral("SELECT ColorName FROM Colors WHERE ColorID = 10001")), QStringLiteral("Linen"));
}

// The chart text that tries an INSERT fails inside a read-only transaction. The harmony text holds
// two statements and cannot be prepared. GetBrandingAction then still answers, so the object keeps
// working.
TEST_F(RemoteDownload, FetchedTextsThatWriteAreRefused)
{
    TRemoteUpdates updates(fixtureSettings());
    const QString message = errorOf<ERemoteDatabase>([&] { charts(updates, kWritingProduct); });
    EXPECT_TRUE(message.contains(QStringLiteral("cannot execute INSERT in a read-only transaction")))
        << message.toStdString();
    const QString twoStatements = errorOf<ERemoteDatabase>([&] { harmonies(updates, kWritingProduct); });
    EXPECT_TRUE(twoStatements.startsWith(QStringLiteral("The update SQL of action 12 cannot be prepared: ")))
        << twoStatements.toStdString();
    EXPECT_EQ(dumpDownloadTables(m_local), QString());
    EXPECT_EQ(updates.GetBrandingAction(kTestProduct, 7).left(6), QStringLiteral("select"));
}

// Products 82, 83 and 84 each store a text that breaks one rule: no "%s" for the list, no
// :CompanyID parameter, or no ColorID column. Each is refused with the action's number, and
// nothing is written.
TEST_F(RemoteDownload, StoredTextsThatBreakTheContractAreRefused)
{
    const struct
    {
        int product;
        const char *message;
    } cases[] = {
        {82, "The update SQL of action 7 has no \"%s\" for its id list."},
        {83, "The update SQL of action 9 lacks the parameter :CompanyID."},
        {84, "The update SQL of action 11 does not return the key column ColorID."},
    };
    TRemoteUpdates updates(fixtureSettings());
    for (const auto &c : cases) {
        EXPECT_EQ(errorOf<ERemoteDatabase>([&] { charts(updates, c.product); }), QString::fromLatin1(c.message));
        EXPECT_EQ(dumpDownloadTables(m_local), QString()) << c.product;
    }
}

// Product 12345 has no stored texts, and the message names action 7, the first one asked for.
TEST_F(RemoteDownload, MissingStoredTextIsAnError)
{
    TRemoteUpdates updates(fixtureSettings());
    const QString message = errorOf<ERemoteDatabase>([&] { charts(updates, 12345); });
    EXPECT_EQ(message, QStringLiteral("No update SQL is stored for product 12345, action 7."));
}

// With Colors dropped, the download fails before CoreCats gets any row, so every local table is
// checked before anything is written.
TEST_F(RemoteDownload, MissingLocalTableFailsBeforeWriting)
{
    exec(QStringLiteral("DROP TABLE Colors"));
    TRemoteUpdates updates(fixtureSettings());
    const QString message = errorOf<EDownloadCopy>([&] { charts(updates); });
    EXPECT_EQ(message, QStringLiteral("The local database has no table Colors."));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM CoreCats")), QStringLiteral("0"));
}

} // namespace
