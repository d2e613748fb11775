/*
 * Tests, against the PostgreSQL fixture database, the step that connects a data module to the
 * remote update database and the queries then run through that connection. Each test gets
 * DataModuleTest's module and passes TW_REQUIRE_POSTGRES after the base SetUp. connected() writes
 * the fixture's database into the remote settings and connects; a RunUpdateQuery call needs that
 * step first, as the last test shows. Failed connects are checked by the text they return, and a
 * working connection by bound parameters, read-only statements and recovery after a refused one.
 */
#include "DataModuleFixture.h"
#include "UpdateDatabase.h"

#include "PostgresEnvironment.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace {

using namespace tw;
using tw::test::PostgresEnvironment;

class UpdateDatabaseTest : public test::DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        TW_REQUIRE_POSTGRES();
    }
    // Returns an empty string when ConnectUpdateDatabase reports no failure, and its failure text
    // otherwise, so a test can compare with QString() and see the message when the assertion
    // fails.
    QString connected()
    {
        writeRemoteSettings(PostgresEnvironment::instance()->database());
        const std::optional<QString> failure = ConnectUpdateDatabase(*module);
        return failure.value_or(QString());
    }
};

// A database that cannot be opened: the internet message, then what the database
// answered (never the password) and the file the connection is set in.
TEST_F(UpdateDatabaseTest, AFailedConnectShowsTheReasonAndTheSettingsFile)
{
    // The path the failure text must end with, built from XDG_CONFIG_HOME in the same way the
    // expected text is built.
    const QString settingsFile = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tintwise/QORUCLSrvr.ini");
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *reason;
    };
    const QString fixture = PostgresEnvironment::instance()->database();
    // The cases run in order on one module and each starts from what the one before left: the
    // second changes the reader role's password, and the third sets it back from the environment
    // so that only the database name is wrong.
    const Case cases[] = {
        {"unreachable", [&] { writeRemoteSettings(QString()); }, "No such file or directory"},
        {"wrong password",
         [&] {
             // Undoes the empty settings of the unreachable case, so this case fails on the
             // password alone.
             writeRemoteSettings(fixture);
             remoteSql("ALTER ROLE linkvault_reader PASSWORD 'Changed-9174'");
         },
         "password authentication failed for user \"linkvault_reader\""},
        {"wrong database",
         [&] {
             remoteSql("ALTER ROLE linkvault_reader PASSWORD '" + PostgresEnvironment::instance()->readerPassword().toUtf8()
                       + "'");
             writeRemoteSettings(QStringLiteral("no_such_db"));
         },
         "database \"no_such_db\" does not exist"},
    };
    // SCOPED_TRACE adds the case name to every failed expectation inside the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const std::optional<QString> failure = ConnectUpdateDatabase(*module);
        ASSERT_TRUE(failure.has_value());
        // Every failure text begins with the string from LoadStr(1095), a blank line and the fixed
        // sentence, whatever the reason was.
        EXPECT_TRUE(failure->startsWith(LoadStr(1095) + QStringLiteral("\n\nThe remote update database could not be "
                                                                       "opened: ")))
            << failure->toStdString();
        // The server's own reason is passed through into the text.
        EXPECT_TRUE(failure->contains(QLatin1String(c.reason))) << failure->toStdString();
        EXPECT_TRUE(failure->endsWith(QStringLiteral("\n\nIts connection is set in the group [Linkvault] of the "
                                                     "colour-library service's settings file \"%1\".")
                                          .arg(settingsFile)))
            << failure->toStdString();
        // Neither the reader's password nor an empty "()" may show up in the text.
        EXPECT_FALSE(failure->contains(PostgresEnvironment::instance()->readerPassword()));
        EXPECT_FALSE(failure->contains(QStringLiteral("()")));
        // A failed connect leaves the module with no update connection.
        EXPECT_EQ(module->updateConnection(), nullptr);
    }
}

// Without settings nothing is tried: the internet message, then where the settings go.
TEST_F(UpdateDatabaseTest, MissingSettingsSayWhereTheyGo)
{
    // No writeRemoteSettings call has been made, so there are no settings to read.
    const std::optional<QString> failure = ConnectUpdateDatabase(*module); // no settings at all
    ASSERT_TRUE(failure.has_value());
    // The whole text must equal SettingsMissingText(); the checks after it pin down the parts a
    // user relies on.
    EXPECT_EQ(*failure, TdmMain::SettingsMissingText());
    EXPECT_TRUE(failure->startsWith(LoadStr(1095) + QStringLiteral("\n\n")));
    EXPECT_TRUE(failure->contains(QStringLiteral("connection settings are missing or invalid")))
        << failure->toStdString();
    EXPECT_TRUE(failure->contains(QStringLiteral("[Linkvault]")));
    EXPECT_TRUE(failure->contains(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tintwise/QORUCLSrvr.ini")));
    EXPECT_EQ(module->updateConnection(), nullptr);
}

TEST_F(UpdateDatabaseTest, ActionsRunWithBoundParametersAndReadOnly)
{
    ASSERT_EQ(connected(), QString());
    // The stored text as the wizards fetch it.
    const std::unique_ptr<TPendingCall> call = module->connUCL.StartGetBrandingActions(1, {0});
    // The pending call finishes asynchronously, so events are processed in 50 ms slices for at
    // most 20 s.
    const QDeadlineTimer deadline(20000);
    while (!call->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(call->isFinished());
    ASSERT_FALSE(call->failed()) << call->errorMessage().toStdString();
    // The first string of the first reply argument is a stored SQL action; value(0) yields an
    // empty string when either part is missing, which the next assertion rejects.
    const QString action0 = call->arguments().value(0).toStringList().value(0);
    ASSERT_FALSE(action0.isEmpty());
    const TRemoteRows updates = RunUpdateQuery(*module, action0);
    EXPECT_EQ(updates.rows.size(), 2u);
    ASSERT_GE(updates.indexOf(QStringLiteral("Length")), 0);
    ASSERT_GE(updates.indexOf(QStringLiteral("BitmapID")), 0);

    // The map binds the value to the named placeholder :BitmapID.
    const TRemoteRows bitmap = RunUpdateQuery(*module, QStringLiteral("select Bitmap from materialbitmaps2 where BitmapID = :BitmapID"),
                                              {{QStringLiteral("BitmapID"), 2}});
    ASSERT_EQ(bitmap.rows.size(), 1u);
    EXPECT_EQ(bitmap.rows[0][0].toByteArray(), QByteArray::fromHex("ffd8ffe000104a464946"));
    // A value is bound, never pasted: a hostile one is just a value that matches nothing.
    EXPECT_TRUE(RunUpdateQuery(*module, QStringLiteral("select Bitmap from materialbitmaps2 where Description = :d"),
                               {{QStringLiteral("d"), QStringLiteral("x' or '1'='1")}})
                    .rows.empty());

    struct Refused
    {
        const char *sql;
        const char *because;
    };
    // Each statement must throw an Exception whose message contains `because`; the empty text for
    // the two-statement case matches any message, so only the refusal itself is checked.
    const Refused refused[] = {
        {"insert into CoreCats (CategoryID, Category) values (99, 'x')", "read-only transaction"},
        {"select 1; delete from CoreCats", ""},
        {"select nosuchcolumn from CoreCats", "nosuchcolumn"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.sql);
        try {
            RunUpdateQuery(*module, QString::fromLatin1(r.sql));
            ADD_FAILURE() << "ran";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(r.because))) << e.message().toStdString();
        }
        // The failed transaction is over: the next query runs.
        EXPECT_EQ(RunUpdateQuery(*module, action0).rows.size(), 2u);
    }
    QByteArray count;
    QString error;
    // Counted directly through the cluster instead of the module, to show the refused insert and
    // delete left the fixture table at its four rows.
    ASSERT_TRUE(PostgresEnvironment::instance()->cluster().querySql(
        PostgresEnvironment::instance()->database(), "select count(*) from CoreCats;", &count, &error));
    EXPECT_EQ(count.trimmed(), QByteArray("4"));
}

TEST_F(UpdateDatabaseTest, AQueryNeedsTheConnectStepFirst)
{
    // No connected() call here, so the module has no update connection.
    EXPECT_THROW(RunUpdateQuery(*module, QStringLiteral("select 1")), Exception);
}

} // namespace
