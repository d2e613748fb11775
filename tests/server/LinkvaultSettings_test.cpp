/*
 * Tests how the connection settings for the remote update database are read from a user INI file
 * laid over a system one, and how the remotesql helpers turn errors and timeouts into one-line
 * messages. The fixture points XDG_CONFIG_DIRS at a temporary "system" directory, so systemFile()
 * resolves inside the test's temporary home, and TearDown puts the variable back. Each settings
 * test writes keys into the group with QSettings, loads through
 * TLinkvaultSettings::load(userFile()), and checks the parsed fields, the defaults, the file's
 * permissions or the options handed to a QSqlDatabase. The last two tests need no fixture and
 * check only pure text functions.
 */
#include "LinkvaultSettings.h"
#include "RemoteSql.h"

#include "TempHomeTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>

namespace {

using namespace tw;

// Each test starts with an empty temporary home, so no user or system file exists until a test
// writes one.
class LinkvaultSettings : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The old value is saved before it is overridden, so that TearDown can put back the
        // process's setting and later tests in the same run do not see the temporary directory.
        m_oldDirs = qgetenv("XDG_CONFIG_DIRS");
        // The temporary "system" directory is the first entry and systemFile() resolves under it,
        // as UserFileOverridesTheSystemFile checks; the second entry is a directory that does not
        // exist.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(tempPath(QStringLiteral("system"))) + ":/nonexistent");
    }
    void TearDown() override
    {
        // The variable is restored before the base TearDown, which is the reverse of the order in
        // SetUp.
        qputenv("XDG_CONFIG_DIRS", m_oldDirs);
        TempHomeTest::TearDown();
    }
    QString userFile() const { return tempPath(QStringLiteral("QORUCLSrvr.ini")); }
    // Every key goes into the settings group, so "Host" is stored as "Linkvault/Host". Keys
    // already in the file stay, and a repeated key is overwritten. QSettings writes the file when
    // `s` is destroyed at the end of this function.
    static void write(const QString &file, const QMap<QString, QString> &values)
    {
        QSettings s(file, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Linkvault"));
        for (auto it = values.begin(); it != values.end(); ++it)
            s.setValue(it.key(), it.value());
    }
    // Only the user file's path is passed; load() finds the system file through the
    // XDG_CONFIG_DIRS value set in SetUp.
    TLinkvaultSettings load() const { return TLinkvaultSettings::load(userFile()); }

    QByteArray m_oldDirs;
};

TEST_F(LinkvaultSettings, DefaultsWhenNothingIsSet)
{
    // No file exists here, so every field comes from the built-in defaults: port 5432, sslMode
    // "prefer", and an empty host and password.
    const TLinkvaultSettings s = load();
    EXPECT_EQ(s.host, QString());
    EXPECT_EQ(s.port, 5432);
    EXPECT_EQ(s.password, QString());
    EXPECT_EQ(s.sslMode, QStringLiteral("prefer"));
}

TEST_F(LinkvaultSettings, UserFileOverridesTheSystemFile)
{
    write(TLinkvaultSettings::systemFile(), {{QStringLiteral("Host"), QStringLiteral("updates.example")},
                                   {QStringLiteral("Port"), QStringLiteral("6432")},
                                   {QStringLiteral("Database"), QStringLiteral("linkvault")},
                                   {QStringLiteral("User"), QStringLiteral("reader")},
                                   {QStringLiteral("Password"), QStringLiteral("system secret")},
                                   {QStringLiteral("SSLMode"), QStringLiteral("verify-full")}});
    // The user file sets only Password, so the merge works key by key: the user's Password wins,
    // and every other key falls back to the system file.
    write(userFile(), {{QStringLiteral("Password"), QStringLiteral("user secret")}});
    EXPECT_EQ(TLinkvaultSettings::systemFile(), tempPath(QStringLiteral("system/Tintwise/QORUCLSrvr.ini")));
    const TLinkvaultSettings s = load();
    const QMap<QString, QString> expected{
        {QStringLiteral("Host"), QStringLiteral("updates.example")},
        {QStringLiteral("Port"), QStringLiteral("6432")},
        {QStringLiteral("Database"), QStringLiteral("linkvault")},
        {QStringLiteral("User"), QStringLiteral("reader")},
        {QStringLiteral("Password"), QStringLiteral("user secret")},
        {QStringLiteral("SSLMode"), QStringLiteral("verify-full")},
        {QStringLiteral("ReadTimeout"), QStringLiteral("60")},
    };
    // fields() also reports ReadTimeout as "60" even though neither file sets it, so it lists the
    // values in effect and not only the keys that were written.
    EXPECT_EQ(s.fields(), expected);
}

// Whole seconds above 0; anything else keeps the default of 60.
TEST_F(LinkvaultSettings, TheReadTimeOutIsWholeSecondsAboveZero)
{
    const struct
    {
        const char *value;
        int seconds;
    } cases[] = {{"5", 5}, {"3600", 3600}, {"0", 60}, {"-4", 60}, {"2.5", 60}, {"soon", 60}, {"", 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Each pass overwrites the same key, so no value is left over from the case before.
        write(userFile(), {{QStringLiteral("ReadTimeout"), QString::fromLatin1(c.value)}});
        EXPECT_EQ(load().readTimeoutSeconds, c.seconds);
    }
}

TEST_F(LinkvaultSettings, AUserFileHoldingThePasswordBecomesPrivate)
{
    // This mask holds the group and other read bits; the tests below check only these bits.
    const auto others = QFile::ReadGroup | QFile::ReadOther;
    write(userFile(), {{QStringLiteral("Host"), QStringLiteral("db.example")}});
    QFile::setPermissions(userFile(), QFile::ReadOwner | QFile::WriteOwner | others);
    load();
    // A file without a password is loaded without touching its mode, so the group and other read
    // bits are still set.
    EXPECT_EQ(QFile::permissions(userFile()) & others, others);

    // The Host key written before stays in the file; this adds Password next to it.
    write(userFile(), {{QStringLiteral("Password"), QStringLiteral("secret")}});
    QFile::setPermissions(userFile(), QFile::ReadOwner | QFile::WriteOwner | others);
    EXPECT_EQ(load().password, QStringLiteral("secret"));
    // Loading a file that holds the password clears the group and other read bits, while the owner
    // bits stay.
    EXPECT_EQ(QFile::permissions(userFile()) & others, QFileDevice::Permissions());
    // The server's later writes of the same file (the backup record) keep it private.
    {
        QSettings s(userFile(), QSettings::IniFormat);
        // This is the key under which a backup's location is recorded. A separate QSettings
        // rewrite must not widen the mode again.
        s.setValue(QStringLiteral("7500/7502"), QStringLiteral("/backups/QORUCL.db"));
    }
    EXPECT_EQ(QFile::permissions(userFile()) & others, QFileDevice::Permissions());
}

TEST_F(LinkvaultSettings, ValuesThatDoNotParseKeepTheirDefaults)
{
    struct Case
    {
        const char *port;
        const char *ssl;
        int expectedPort;
        const char *expectedSsl;
    };
    // Port must be a whole number from 1 to 65535, or it stays 5432. An SSL mode is trimmed and
    // lowercased ("REQUIRE" becomes "require", " Verify-CA " becomes "verify-ca"); anything that
    // is not a single mode, such as the injected "sslmode=disable host=evil", keeps "prefer".
    const Case cases[] = {
        {"abc", "REQUIRE", 5432, "require"},
        {"0", "sslmode=disable host=evil", 5432, "prefer"},
        {"65536", " Verify-CA ", 5432, "verify-ca"},
        {"65535", "disable", 65535, "disable"},
    };
    for (const Case &c : cases) {
        write(userFile(), {{QStringLiteral("Port"), QString::fromLatin1(c.port)},
                                     {QStringLiteral("SSLMode"), QString::fromLatin1(c.ssl)}});
        const TLinkvaultSettings s = load();
        EXPECT_EQ(s.port, c.expectedPort) << c.port;
        EXPECT_EQ(s.sslMode, QString::fromLatin1(c.expectedSsl)) << c.ssl;
    }
}

// What the README tells an administrator: a ";" or "," in a value needs quotes.
TEST_F(LinkvaultSettings, APasswordIsReadAsWrittenAndItsFileIsKnown)
{
    const struct
    {
        const char *line;
        const char *password;
    } cases[] = {
        {"Password=\"pa;ss,wo\\\"rd\\\\\"", "pa;ss,wo\"rd\\"},
        {"Password=pa;ss", "pa"}, // the rest is a comment
        {"Password=plain words", "plain words"},
    };
    for (const auto &c : cases) {
        QFile file(userFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The raw bytes are written with QFile instead of QSettings, so the quoting reaches the
        // parser exactly as it is typed in the file.
        file.write(QByteArray("[Linkvault]\n") + c.line + '\n');
        file.close();
        const TLinkvaultSettings s = load();
        EXPECT_EQ(s.password, QString::fromLatin1(c.password)) << c.line;
        // passwordFile names the file the password came from.
        EXPECT_EQ(s.passwordFile, userFile());
    }

    QFile::remove(userFile());
    // With the user file gone and no system file written yet, no file supplies a password and
    // passwordFile is empty.
    EXPECT_EQ(load().passwordFile, QString());
    write(TLinkvaultSettings::systemFile(), {{QStringLiteral("Password"), QStringLiteral("system secret")}});
    // When only the system file holds a password, passwordFile points at that file.
    EXPECT_EQ(load().passwordFile, TLinkvaultSettings::systemFile());
}

TEST_F(LinkvaultSettings, AppliedThroughTheSetters)
{
    // The fields are set directly on a default-constructed object, so this checks applyTo alone,
    // without load()'s parsing.
    TLinkvaultSettings s;
    s.host = QStringLiteral("db.example");
    s.port = 6543;
    s.database = QStringLiteral("lv");
    s.user = QStringLiteral("reader");
    // The quote, the semicolon and "host=" in the password check that it reaches db.password() as
    // written and never shows up in the connect options.
    s.password = QStringLiteral("p'w; host=evil");
    s.sslMode = QStringLiteral("require");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("settings-test"));
        // The 7 becomes connect_timeout=7 in the options below.
        s.applyTo(db, 7);
        EXPECT_EQ(db.hostName(), s.host);
        EXPECT_EQ(db.port(), 6543);
        EXPECT_EQ(db.databaseName(), s.database);
        EXPECT_EQ(db.userName(), s.user);
        EXPECT_EQ(db.password(), s.password);
        // Only sslmode and connect_timeout come from the inputs; the keepalive and
        // tcp_user_timeout values are fixed.
        EXPECT_EQ(db.connectOptions(), QStringLiteral("sslmode=require;connect_timeout=7;keepalives=1;keepalives_idle=10;"
                                                      "keepalives_interval=5;keepalives_count=3;tcp_user_timeout=25000"));
    }
    // The connection is removed only after `db` has gone out of scope, because Qt warns when a
    // connection that is still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("settings-test"));
}

TEST(RemoteSqlMessages, ErrorsReadOnOneLineWithTheirCodeOnlyWhenThereIsOne)
{
    // errorText joins the driver and database texts with ": " and turns each newline and tab run
    // into one space. A trailing "()" is dropped when there is no code, while "(57P01)" is kept.
    // isSessionLost holds for the reset connection and for 57P01, but not for 22012 or a refused
    // connect.
    struct Case
    {
        QSqlError error;
        const char *text;
        bool sessionLost;
    };
    const Case cases[] = {
        // A reset connection: QPSQL gives no code and appends an empty "()".
        {QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                   QStringLiteral("server closed the connection unexpectedly\n\tThis probably means the server "
                                  "terminated abnormally\n\tbefore or while processing the request.\n()"),
                   QSqlError::StatementError, QString()),
         "QPSQL: Unable to create query: server closed the connection unexpectedly This probably means the server "
         "terminated abnormally before or while processing the request.",
         true},
        {QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                   QStringLiteral("FATAL:  terminating connection due to administrator command\n(57P01)"),
                   QSqlError::StatementError, QStringLiteral("57P01")),
         "QPSQL: Unable to create query: FATAL: terminating connection due to administrator command (57P01)", true},
        {QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                   QStringLiteral("ERROR:  division by zero\n(22012)"), QSqlError::StatementError,
                   QStringLiteral("22012")),
         "QPSQL: Unable to create query: ERROR: division by zero (22012)", false},
        {QSqlError(QStringLiteral("QPSQL: Unable to connect"),
                   QStringLiteral("connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n"),
                   QSqlError::ConnectionError, QString()),
         "QPSQL: Unable to connect: connection to server at \"127.0.0.1\", port 1 failed: Connection refused", false},
        {QSqlError(QStringLiteral("Driver not loaded"), QString(), QSqlError::ConnectionError, QString()),
         "Driver not loaded", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(remotesql::errorText(c.error), QString::fromUtf8(c.text));
        EXPECT_EQ(remotesql::isSessionLost(c.error), c.sessionLost);
    }
}

TEST(RemoteSqlMessages, OneTimeOutTextWithItsSettingAndARightPlural)
{
    // With a path, the message ends with the quoted settings file; with an empty path, it ends
    // with "settings.". A count of 1 reads "second", and 0 and 2 read "seconds".
    EXPECT_EQ(remotesql::silenceText(1, QStringLiteral("/home/a/.config/Tintwise/QORUCLSrvr.ini")),
              QStringLiteral("The remote update database sent nothing for 1 second, so the read was stopped. How long a "
                             "read may wait is ReadTimeout in the group [Linkvault] of the colour-library service's "
                             "settings file \"/home/a/.config/Tintwise/QORUCLSrvr.ini\"."));
    EXPECT_EQ(remotesql::silenceText(60, QString()),
              QStringLiteral("The remote update database sent nothing for 60 seconds, so the read was stopped. How long "
                             "a read may wait is ReadTimeout in the group [Linkvault] of the colour-library service's "
                             "settings."));
    EXPECT_EQ(remotesql::secondsText(0), QStringLiteral("0 seconds"));
    EXPECT_EQ(remotesql::secondsText(2), QStringLiteral("2 seconds"));
}

} // namespace
