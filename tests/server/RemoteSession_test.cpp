/*
 * Tests the server's session against the PostgreSQL test cluster. Before each test, the fixture
 * writes the cluster's connection fields into the [Linkvault] group of the server's settings file.
 * Each test then opens sessions with the fixture's connect() and drives branding lookups and
 * downloads through them. kindOf turns an EServerError into its kind and message, so a test can
 * compare both. What a download wrote, skipped or refused is read back from the local database
 * with scalar and records. Error texts are checked to name where the password was read from
 * without ever holding it.
 */
#include "PostgresEnvironment.h"
#include "RemoteTestSupport.h"
#include "ServerFixture.h"
#include "ServerError.h"
#include "DownloadCopyEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

namespace {

using namespace tw;
using namespace tw::test;

// A session of the server whose settings file names the test cluster.
class RemoteSession : public ServerFixture
{
protected:
    // writeSettings writes to config().settingsPath, which the base fixture provides, so
    // ServerFixture::SetUp runs first.
    void SetUp() override
    {
        ServerFixture::SetUp();
        TW_REQUIRE_POSTGRES();
        writeSettings(fixtureSettings());
    }
    // Sets each field of `s` under [Linkvault], keyed by the names fields() gives, and overwrites
    // keys already there. Keys absent from the map keep their old values. QSettings writes the
    // file when `settings` is destroyed at the end of this method, so only sessions connected
    // afterwards can see the change.
    void writeSettings(const TLinkvaultSettings &s)
    {
        QSettings settings(config().settingsPath, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Linkvault"));
        const QMap<QString, QString> fields = s.fields();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    // Works like errorOf, but for EServerError: it returns the kind and stores the text in
    // *message, which must not be null. When `call` throws nothing, it records a failure and
    // returns Exception, so the caller's comparison fails too. Exceptions of any other type pass
    // out to the test.
    static TServerErrorKind kindOf(const std::function<void()> &call, QString *message)
    {
        try {
            call();
        } catch (const EServerError &e) {
            *message = e.message();
            return e.kind();
        }
        ADD_FAILURE() << "no error";
        return TServerErrorKind::Exception;
    }
};

TEST_F(RemoteSession, ConnectionFieldsComeFromTheServerSettings)
{
    // The session's connection fields must equal the map the fixture wrote. This proves they come
    // from the settings file. Action 17 has no stored text, so its lookup is empty.
    auto session = connect();
    EXPECT_EQ(session->GetVexoConnectionString(), fixtureSettings().fields());
    EXPECT_EQ(session->GetBrandingAction(kTestProduct, 17), QString());
    EXPECT_TRUE(session->GetBrandingAction(kTestProduct, 2).startsWith(QStringLiteral("select CategoryID")));
}

TEST_F(RemoteSession, DownloadReachesTheSessionDatabaseAndItsProviders)
{
    auto session = connect();
    fillSample();
    // A paging cursor opened before the download must not serve stale rows after it.
    bool eof = true;
    // Asking for a single row leaves eof false, so a partly read paging cursor on pvCategories
    // stays open across the download.
    EXPECT_EQ(records(*session, QStringLiteral("pvCategories"), 1, {}, &eof).rows.size(), 1);
    EXPECT_FALSE(eof);
    session->DownloadColorCharts(kTestProduct, QStringLiteral("1,2"), QStringLiteral("10,11,12"),
                                 QStringLiteral("100,101,110,120"));
    // Reads pvCategories whole after the download. It must list the downloaded categories, not
    // rows kept by the cursor opened earlier.
    const TDataPacket categories = records(*session, QStringLiteral("pvCategories"));
    // Cells are found through the Category column's index, so a change in column order does not
    // break the test.
    const int name = categories.fieldIndex(QStringLiteral("Category"));
    QStringList names;
    for (const auto &row : categories.rows)
        names << row.cells.at(name).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Interior paints"), QStringLiteral("Tiles")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ColorName FROM Colors WHERE ColorID = 11001")).toString(),
              QStringLiteral("Brick"));

    // This call downloads harmony 500, and the fixture gives that scheme exactly two detail rows.
    session->DownloadHarmonies(kTestProduct, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("500"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ColorSchemeDetails WHERE SchemeID = 500")).toInt(), 2);
}

TEST_F(RemoteSession, FailuresAreNamedErrorsWithoutThePassword)
{
    auto session = connect();
    QString message;
    // The trailing space after "500" makes the list invalid. The message states the rule, so the
    // caller learns the accepted form.
    EXPECT_EQ(kindOf([&] { session->DownloadHarmonies(kTestProduct, QStringLiteral("1"), QStringLiteral("10"),
                                                     QStringLiteral("500 ")); },
                     &message),
              TServerErrorKind::InvalidArgs);
    EXPECT_EQ(message, QStringLiteral("HarmoniesStr must be decimal ids separated by commas, each at most 2147483647."));


    // The local database busy for longer than the session waits: the download failed.
    run(QStringLiteral("BEGIN IMMEDIATE"));
    EXPECT_EQ(kindOf([&] { session->DownloadColorCharts(kTestProduct, QStringLiteral("1"), QStringLiteral("10"),
                                                       QStringLiteral("100")); },
                     &message),
              TServerErrorKind::Failed);
    EXPECT_EQ(message, QStringLiteral("The download could not be written to the colour database: database is locked"));
    // Releases the write lock so the rest of the test can write again.
    run(QStringLiteral("ROLLBACK"));

    // A session reads the settings when it first needs them.
    TLinkvaultSettings wrong = fixtureSettings();
    wrong.password = QStringLiteral("Wr0ng-pa55word-5521");
    writeSettings(wrong);
    // `other` connects after the wrong password was written, so it is the only session that reads
    // it.
    auto other = connect();
    EXPECT_EQ(kindOf([&] { other->GetBrandingAction(kTestProduct, 0); }, &message), TServerErrorKind::Failed);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot connect to the remote update database: ")))
        << message.toStdString();
    // The hint names the settings file by its full path and tells how to quote a password holding
    // ";" or ",". This matters most when a password was cut at such a sign.
    const QString hint = QStringLiteral(" (the password was read from Password in the group [Linkvault] of %1; write a "
                                        "value holding \";\" or \",\" in double quotes)")
                             .arg(config().settingsPath);
    EXPECT_TRUE(message.endsWith(hint)) << message.toStdString();
    EXPECT_FALSE(message.contains(wrong.password));
    // The first session keeps the settings it read.
    EXPECT_FALSE(session->GetBrandingAction(kTestProduct, 0).isEmpty());
}

// The server ends every connection of the account (a restart, an administrator,
// idle_session_timeout): the session's next call connects afresh and succeeds.
TEST_F(RemoteSession, ADroppedServerSessionCostsNoFailedCall)
{
    auto session = connect();
    const QString text = session->GetBrandingAction(kTestProduct, 0);
    ASSERT_FALSE(text.isEmpty());
    QString error;
    // Ends every server backend of the reader account, as a server restart would.
    ASSERT_TRUE(terminateReaderSessions(&error)) << error.toStdString();
    // The next call must return the same text rather than an error. The session therefore opens a
    // fresh connection instead of reusing the dropped one.
    EXPECT_EQ(session->GetBrandingAction(kTestProduct, 0), text);
    session->DownloadHarmonies(kTestProduct, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("500"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ColorSchemeDetails WHERE SchemeID = 500")).toInt(), 2);
}

// An unquoted ";" cuts the password; the refused login says where it was read.
TEST_F(RemoteSession, ARefusedLoginNamesTheFileOfThePassword)
{
    const TLinkvaultSettings s = fixtureSettings();
    QFile file(config().settingsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is written by hand, not through QSettings, so the Password line holds exactly
    // "Cut0ff;" followed by the real password, with no quotes.
    file.write(QStringLiteral("[Linkvault]\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=Cut0ff;%5\n")
                   .arg(s.host)
                   .arg(s.port)
                   .arg(s.database, s.user, s.password)
                   .toUtf8());
    file.close();
    auto session = connect();
    QString message;
    EXPECT_EQ(kindOf([&] { session->GetBrandingAction(kTestProduct, 0); }, &message), TServerErrorKind::Failed);
    EXPECT_TRUE(message.contains(QStringLiteral("authentication failed"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("(the password was read from Password in the group [Linkvault] of %1; "
                                                "write a value holding \";\" or \",\" in double quotes)")
                                     .arg(config().settingsPath)))
        << message.toStdString();
    // Neither the part before the ";" nor the real password may appear in the message.
    EXPECT_FALSE(message.contains(QStringLiteral("Cut0ff")));
    EXPECT_FALSE(message.contains(fixtureSettings().password));
}

// Rows the local database refuses are skipped with what lies under them, and the
// answer says which and why, in words a user reads; what was written is counted.
TEST_F(RemoteSession, ADownloadSaysWhatItSkippedAndWhy)
{
    auto session = connect();
    // Product 102's name is too long for the local ProductName column, so that product and the
    // rows under it are skipped. Product 100 is downloaded whole.
    const TDownloadResult charts = session->DownloadColorCharts(kTestProduct, QStringLiteral("1"),
                                                                QStringLiteral("10"), QStringLiteral("100,102"));
    // Category 1, its link to company 10, the company, product 100 and its 3 colours.
    EXPECT_EQ(charts.written, 7);
    EXPECT_EQ(charts.skipped, 1);
    // The quoted name shows the first 39 characters followed by an ellipsis. The 36-character
    // harmony description below is quoted whole.
    EXPECT_EQ(charts.skippedRows,
              QStringList({QStringLiteral("Product 102 \"Acme overlong line Acme overlong line A\u2026\" and "
                                          "everything under it was not downloaded: its ProductName is longer than the "
                                          "100 characters the local database keeps.")}));

    const TDownloadResult harmonies = session->DownloadHarmonies(kTestProduct, QStringLiteral("1"),
                                                                 QStringLiteral("10"), QStringLiteral("500,501"));
    EXPECT_EQ(harmonies.skippedRows,
              QStringList({QStringLiteral("Harmony 501 \"An overlong harmony description text\" and everything "
                                          "under it was not downloaded: its Description is longer than the 30 "
                                          "characters the local database keeps.")}));

    // Nothing refused: nothing said.
    const TDownloadResult again = session->DownloadColorCharts(kTestProduct, QStringLiteral("1"),
                                                               QStringLiteral("10"), QStringLiteral("100"));
    // The count is again 7 when product 102 is not asked for, so skipped rows add nothing to
    // `written`.
    EXPECT_EQ(again.written, 7);
    EXPECT_TRUE(again.skippedRows.isEmpty());
}

} // namespace
