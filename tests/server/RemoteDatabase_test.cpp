#include "RemoteDatabase.h"
#include "RemoteTestSupport.h"
#include "RemoteUpdates.h"

#include "IdList.h"
#include "PostgresEnvironment.h"
#include "SilentRelay.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlQuery>

#include <chrono>
#include <thread>

namespace {

using namespace tw;
using namespace tw::test;

class RemoteDatabase : public ::testing::Test
{
protected:
    void SetUp() override { TW_REQUIRE_POSTGRES(); }
};

TEST_F(RemoteDatabase, StoredActionIsReturnedWhole)
{
    TRemoteUpdates updates(fixtureSettings());
    EXPECT_EQ(updates.GetBrandingAction(kTestProduct, 6),
              QStringLiteral("select p.ProductID, p.ProductName from Products p where p.CompanyID = :CompanyID"));
    const QString longText = updates.GetBrandingAction(kLongTextProduct, 4);
    EXPECT_EQ(longText.size(), 8000);
    EXPECT_TRUE(longText.startsWith(QStringLiteral("select CategoryID, Category from CoreCats")));
    EXPECT_TRUE(longText.endsWith(QStringLiteral("x */")));
}

TEST_F(RemoteDatabase, MissingActionIsEmpty)
{
    TRemoteUpdates updates(fixtureSettings());
    EXPECT_EQ(updates.GetBrandingAction(kTestProduct, 17), QString());
    EXPECT_EQ(updates.GetBrandingAction(12345, 0), QString());
}

// A connection kept between calls would fail its next use after the server dropped
// it, and hang it when its path died: each call has its own and closes it.
TEST_F(RemoteDatabase, EveryCallClosesItsConnection)
{
    TRemoteUpdates updates(fixtureSettings());
    for (int action = 0; action <= 16; ++action)
        EXPECT_FALSE(updates.GetBrandingAction(kTestProduct, action).isEmpty()) << action;
    QByteArray sessions;
    QString error;
    ASSERT_TRUE(PostgresEnvironment::instance()->cluster().querySql(
        QStringLiteral("linkvault"),
        "select count(*) from pg_stat_activity where usename = 'linkvault_reader';", &sessions, &error))
        << error.toStdString();
    EXPECT_EQ(sessions.trimmed(), QByteArray("0"));
}

TEST_F(RemoteDatabase, UnreachableServerIsAnError)
{
    TRemoteUpdates updates(unreachableSettings());
    const QString message = errorOf<ERemoteDatabase>([&] { updates.GetBrandingAction(kTestProduct, 0); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot connect to the remote update database: ")))
        << message.toStdString();
}

TEST_F(RemoteDatabase, WrongPasswordNeverAppearsInTheError)
{
    TLinkvaultSettings settings = fixtureSettings();
    settings.password = QStringLiteral("Wr0ng-pa55word-7391");
    TRemoteUpdates updates(settings);
    const QString message = errorOf<ERemoteDatabase>([&] { updates.GetBrandingAction(kTestProduct, 0); });
    EXPECT_TRUE(message.contains(QStringLiteral("password authentication failed")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(settings.password));
}

TEST_F(RemoteDatabase, ConnectionComesBackAfterAFailure)
{
    TRemoteDatabase db(fixtureSettings());
    db.beginReadOnly();
    EXPECT_THROW(db.prepare(QStringLiteral("select nosuchcolumn from CoreCats"), QStringLiteral("bad")),
                 ERemoteDatabase);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(GetBrandingActionSQL(db, kTestProduct, 9),
              QStringLiteral("select CompanyID, CompanyName, Phone, URL from ResCompanies where CompanyID = :CompanyID"));
}

// The stored texts as the main program and the server run them: each one prepares
// and runs in PostgreSQL's dialect with its list and parameter filled in.
TEST_F(RemoteDatabase, EveryStoredActionRuns)
{
    struct Case
    {
        int action;
        const char *param;
        int value;
        int rows;
    };
    const Case cases[] = {
        {0, nullptr, 0, 2},  {1, nullptr, 0, 1},       {2, nullptr, 0, 2},      {3, "CategoryID", 1, 2},
        {4, nullptr, 0, 2},  {5, "CategoryID", 1, 3},  {6, "CompanyID", 10, 3}, {7, nullptr, 0, 3},
        {8, "CategoryID", 1, 2}, {9, "CompanyID", 11, 1}, {10, "CompanyID", 10, 2}, {11, "LineID", 1000, 3},
        {12, nullptr, 0, 3}, {13, "CategoryID", 2, 2}, {14, "CompanyID", 12, 1}, {15, "CompanyID", 10, 2},
        {16, "SchemeID", 500, 2},
    };
    TRemoteUpdates updates(fixtureSettings());
    TRemoteDatabase db(fixtureSettings());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        const QString stored = updates.GetBrandingAction(kTestProduct, c.action);
        const QString list = c.action == 8 || c.action == 13 ? QStringLiteral("10,11,12")
                                                             : QStringLiteral("1,2,15,100,101,500,501");
        const QString sql = formatActionSql(stored, list).value_or(stored);
        TRemoteReadTransaction transaction(db);
        QSqlQuery q = db.prepare(sql, QStringLiteral("prepare"));
        if (c.param)
            q.bindValue(QLatin1Char(':') + QLatin1String(c.param), c.value);
        EXPECT_EQ(static_cast<int>(db.run(q, QStringLiteral("run")).rows.size()), c.rows);
        transaction.commit();
    }
}

TEST_F(RemoteDatabase, ReadOnlyTransactionRefusesWrites)
{
    TRemoteDatabase db(fixtureSettings());
    TRemoteReadTransaction transaction(db);
    QSqlQuery q = db.prepare(QStringLiteral("insert into CoreCats (CategoryID, Category) values (99, 'x')"),
                             QStringLiteral("prepare"));
    const QString message = errorOf<ERemoteDatabase>([&] { db.run(q, QStringLiteral("Write")); });
    EXPECT_TRUE(message.contains(QStringLiteral("cannot execute INSERT in a read-only transaction")))
        << message.toStdString();
}

TEST_F(RemoteDatabase, ReaderRoleCannotWriteEvenOutsideTheGuard)
{
    TRemoteDatabase db(fixtureSettings());
    // Prepared outside any transaction: only the role's rights stop it.
    QSqlQuery q = db.prepare(QStringLiteral("delete from ProductActions"), QStringLiteral("prepare"));
    const QString message = errorOf<ERemoteDatabase>([&] { db.run(q, QStringLiteral("Delete")); });
    EXPECT_TRUE(message.contains(QStringLiteral("permission denied for table productactions")))
        << message.toStdString();
}

TEST_F(RemoteDatabase, StatementTimeoutStopsALongQuery)
{
    TRemoteDatabase db(fixtureSettings());
    db.setStatementTimeoutMs(50);
    TRemoteReadTransaction transaction(db);
    QSqlQuery q = db.prepare(QStringLiteral("select pg_sleep(5)"), QStringLiteral("prepare"));
    const QString message = errorOf<ERemoteDatabase>([&] { db.run(q, QStringLiteral("Sleep")); });
    EXPECT_TRUE(message.contains(QStringLiteral("canceling statement due to statement timeout")))
        << message.toStdString();
}

TEST_F(RemoteDatabase, SeveralStatementsCannotBePrepared)
{
    TRemoteDatabase db(fixtureSettings());
    TRemoteReadTransaction transaction(db);
    EXPECT_THROW(db.prepare(QStringLiteral("select 1; select 2"), QStringLiteral("prepare")), ERemoteDatabase);
}

// Reads over a path slower than the read time-out allows for the whole result: the
// deadline measures silence, so a result that keeps arriving completes, however
// long it takes and whether its bytes come as many rows or as one.
TEST_F(RemoteDatabase, AResultThatKeepsArrivingOverASlowPathCompletes)
{
    struct Case
    {
        const char *name;
        const char *sql;
        size_t rows;
        qint64 bytes; // at least this much crosses the path
        int bytesPerSecond;
    };
    const Case cases[] = {
        {"100,000 rows of 9.5 MB", "select g, repeat('x', 80) from generate_series(1, 100000) g", 100000, 9'500'000,
         2'500'000},
        {"one row of 2.5 MB", "select repeat('x', 2500000)", 1, 2'500'000, 800'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
        ASSERT_TRUE(relay.isListening());
        TLinkvaultSettings settings = relayedSettings(relay);
        settings.readTimeoutSeconds = 1;
        TRemoteDatabase db(settings);
        db.beginReadOnly();
        relay.setThrottle(c.bytesPerSecond);
        QSqlQuery q = db.prepare(QString::fromLatin1(c.sql), QStringLiteral("prepare"));
        const TRemoteRows rows = db.run(q, QStringLiteral("run"));
        db.release(q);
        db.commit();
        EXPECT_EQ(rows.rows.size(), c.rows);
        EXPECT_EQ(rows.rows.back().back().toString().size(), c.rows == 1 ? 2'500'000 : 80);
        // The path needed at least three read time-outs for it.
        EXPECT_GE(relay.serverBytes(), c.bytes);
        EXPECT_GE(relay.serverBytes() / c.bytesPerSecond, 3 * settings.readTimeoutSeconds);
    }
}

// A slow path that then falls silent in the middle of a large row still ends, with
// the one time-out text, well within a few read time-outs.
TEST_F(RemoteDatabase, ASlowPathThatFallsSilentEndsWithTheTimeOut)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    TLinkvaultSettings settings = relayedSettings(relay);
    // Two seconds: the server makes the row before its first byte goes out.
    settings.readTimeoutSeconds = 2;
    settings.settingsFile = QStringLiteral("/home/someone/.config/Tintwise/QORUCLSrvr.ini");
    TRemoteDatabase db(settings);
    db.beginReadOnly();
    QSqlQuery q = db.prepare(QStringLiteral("select repeat('x', 4000000)"), QStringLiteral("prepare"));
    relay.setThrottle(1'000'000);
    std::thread silence([&relay] {
        for (int i = 0; i < 3000 && relay.serverBytes() < 1'500'000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        relay.setSilent(true);
    });
    const auto started = std::chrono::steady_clock::now();
    const QString message = errorOf<ERemoteDatabase>([&] { db.run(q, QStringLiteral("run")); });
    const auto waited = std::chrono::steady_clock::now() - started;
    silence.join();
    EXPECT_EQ(message, QStringLiteral("The remote update database sent nothing for 2 seconds, so the read was stopped. "
                                      "How long a read may wait is ReadTimeout in the group [Linkvault] of the "
                                      "colour-library service's settings file "
                                      "\"/home/someone/.config/Tintwise/QORUCLSrvr.ini\"."));
    // The row was coming when the path fell silent, and never came whole.
    EXPECT_GE(relay.serverBytes(), 1'500'000);
    EXPECT_LT(relay.serverBytes(), 4'000'000);
    // Bytes came for about 1.5 s, then nothing: ended after one silence and its grace.
    EXPECT_LT(waited, std::chrono::seconds(20));
    db.release(q);
}

// A connection whose login succeeds and which then hears nothing more, while the
// driver sets it up: cancelling ends the connect at once, so the calling thread is
// free again, and the next connect, on a path that answers, works.
TEST_F(RemoteDatabase, ACancelEndsAConnectThatIsSilentAfterTheLogin)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    relay.silenceEachAfterLogin(true);
    TLinkvaultSettings settings = relayedSettings(relay);
    auto watchdog = std::make_shared<TRemoteWatchdog>(std::chrono::seconds(settings.readTimeoutSeconds));
    TRemoteDatabase db(settings, watchdog);
    std::thread cancel([&relay, watchdog] {
        for (int i = 0; i < 3000 && relay.silencedAfterLogin() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        watchdog->abort();
    });
    const QString message = errorOf<ERemoteDatabase>([&] { db.beginReadOnly(); });
    cancel.join();
    EXPECT_EQ(relay.silencedAfterLogin(), 1);
    EXPECT_EQ(message, QStringLiteral("The download was cancelled."));

    relay.silenceEachAfterLogin(false);
    TRemoteDatabase healthy(settings);
    EXPECT_EQ(GetBrandingActionSQL(healthy, kTestProduct, 6),
              QStringLiteral("select p.ProductID, p.ProductName from Products p where p.CompanyID = :CompanyID"));
}

} // namespace
