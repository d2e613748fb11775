#include "LinkvaultSettings.h"

#include "TempHomeTest.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSqlDatabase>

namespace {

using namespace tw;

class LinkvaultSettings : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, tempPath(QStringLiteral("user")));
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, tempPath(QStringLiteral("system")));
    }
    static void write(QSettings::Scope scope, const QMap<QString, QString> &values)
    {
        QSettings s(QSettings::IniFormat, scope, QStringLiteral("Tintwise"), QStringLiteral("QORUCLSrvr"));
        s.beginGroup(QStringLiteral("Linkvault"));
        for (auto it = values.begin(); it != values.end(); ++it)
            s.setValue(it.key(), it.value());
    }
};

TEST_F(LinkvaultSettings, DefaultsWhenNothingIsSet)
{
    const TLinkvaultSettings s = TLinkvaultSettings::load();
    EXPECT_EQ(s.host, QString());
    EXPECT_EQ(s.port, 5432);
    EXPECT_EQ(s.password, QString());
    EXPECT_EQ(s.sslMode, QStringLiteral("prefer"));
}

TEST_F(LinkvaultSettings, UserFileOverridesTheSystemFile)
{
    write(QSettings::SystemScope, {{QStringLiteral("Host"), QStringLiteral("updates.example")},
                                   {QStringLiteral("Port"), QStringLiteral("6432")},
                                   {QStringLiteral("Database"), QStringLiteral("linkvault")},
                                   {QStringLiteral("User"), QStringLiteral("reader")},
                                   {QStringLiteral("Password"), QStringLiteral("system secret")},
                                   {QStringLiteral("SSLMode"), QStringLiteral("verify-full")}});
    write(QSettings::UserScope, {{QStringLiteral("Password"), QStringLiteral("user secret")}});
    const TLinkvaultSettings s = TLinkvaultSettings::load();
    const QMap<QString, QString> expected{
        {QStringLiteral("Host"), QStringLiteral("updates.example")},
        {QStringLiteral("Port"), QStringLiteral("6432")},
        {QStringLiteral("Database"), QStringLiteral("linkvault")},
        {QStringLiteral("User"), QStringLiteral("reader")},
        {QStringLiteral("Password"), QStringLiteral("user secret")},
        {QStringLiteral("SSLMode"), QStringLiteral("verify-full")},
    };
    EXPECT_EQ(s.fields(), expected);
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
    const Case cases[] = {
        {"abc", "REQUIRE", 5432, "require"},
        {"0", "sslmode=disable host=evil", 5432, "prefer"},
        {"65536", " Verify-CA ", 5432, "verify-ca"},
        {"65535", "disable", 65535, "disable"},
    };
    for (const Case &c : cases) {
        write(QSettings::UserScope, {{QStringLiteral("Port"), QString::fromLatin1(c.port)},
                                     {QStringLiteral("SSLMode"), QString::fromLatin1(c.ssl)}});
        const TLinkvaultSettings s = TLinkvaultSettings::load();
        EXPECT_EQ(s.port, c.expectedPort) << c.port;
        EXPECT_EQ(s.sslMode, QString::fromLatin1(c.expectedSsl)) << c.ssl;
    }
}

TEST_F(LinkvaultSettings, AppliedThroughTheSetters)
{
    TLinkvaultSettings s;
    s.host = QStringLiteral("db.example");
    s.port = 6543;
    s.database = QStringLiteral("lv");
    s.user = QStringLiteral("reader");
    s.password = QStringLiteral("p'w; host=evil");
    s.sslMode = QStringLiteral("require");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("settings-test"));
        s.applyTo(db, 7);
        EXPECT_EQ(db.hostName(), s.host);
        EXPECT_EQ(db.port(), 6543);
        EXPECT_EQ(db.databaseName(), s.database);
        EXPECT_EQ(db.userName(), s.user);
        EXPECT_EQ(db.password(), s.password);
        EXPECT_EQ(db.connectOptions(), QStringLiteral("sslmode=require;connect_timeout=7"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("settings-test"));
}

} // namespace
