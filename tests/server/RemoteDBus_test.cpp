#include "DBusNames.h"
#include "PostgresEnvironment.h"
#include "PrivateBus.h"
#include "RemoteTestSupport.h"
#include "TempHomeTest.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

using namespace tw;
using namespace tw::test;

constexpr int callTimeoutMs = 60000;

// The service started by the bus, reading its settings from the test's own folder
// and reaching the test cluster.
class RemoteDBus : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        TW_REQUIRE_POSTGRES();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(config + QStringLiteral("/Tintwise"));
        QSettings settings(config + QStringLiteral("/Tintwise/QORUCLSrvr.ini"), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Linkvault"));
        const QMap<QString, QString> fields = fixtureSettings().fields();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->isRunning());
        client = std::make_unique<QDBusConnection>(bus->client(QStringLiteral("remote-client")));
        const QDBusMessage reply = call(dbus::factoryPath, dbus::factoryInterface, QStringLiteral("Connect"));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        path = reply.arguments().value(0).value<QDBusObjectPath>().path();
    }
    void TearDown() override
    {
        client.reset();
        bus.reset();
        TempHomeTest::TearDown();
    }
    QDBusMessage call(const QString &objectPath, const QString &interface, const QString &method,
                      const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(dbus::serviceName, objectPath, interface, method);
        m.setArguments(args);
        return client->call(m, QDBus::Block, callTimeoutMs);
    }
    QDBusMessage session(const char *method, const QVariantList &args = {})
    {
        return call(path, dbus::sessionInterface, QLatin1String(method), args);
    }

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<QDBusConnection> client;
    QString path;
};

TEST_F(RemoteDBus, ConnectionFieldsAndStoredSqlOverTheBus)
{
    const QDBusMessage fields = session("GetVexoConnectionString");
    ASSERT_EQ(fields.type(), QDBusMessage::ReplyMessage) << fields.errorMessage().toStdString();
    EXPECT_EQ(fields.signature(), QStringLiteral("a{ss}"));
    const QMap<QString, QString> map = qdbus_cast<QMap<QString, QString>>(fields.arguments().value(0));
    EXPECT_EQ(map, fixtureSettings().fields());

    EXPECT_EQ(session("GetBrandingAction", {kTestProduct, 9}).arguments(),
              (QVariantList{QStringLiteral(
                  "select CompanyID, CompanyName, Phone, URL from ResCompanies where CompanyID = :CompanyID")}));
    EXPECT_EQ(session("GetBrandingAction", {kTestProduct, 99}).arguments(), (QVariantList{QString()}));
}

TEST_F(RemoteDBus, DownloadsAndTheirErrors)
{
    const QDBusMessage bad = session("DownloadColorCharts", {kTestProduct, QStringLiteral("1"), QStringLiteral("10"),
                                                             QStringLiteral("100) or (1=1")});
    EXPECT_EQ(bad.errorName(), dbus::errorPrefix + QStringLiteral("InvalidArgs"));
    EXPECT_EQ(bad.errorMessage(),
              QStringLiteral("ProductsStr must be decimal ids separated by commas, each at most 2147483647."));

    const QDBusMessage missing = session("DownloadHarmonies", {12345, QStringLiteral("1"), QStringLiteral("10"),
                                                               QStringLiteral("500")});
    EXPECT_EQ(missing.errorName(), dbus::errorPrefix + QStringLiteral("Failed"));
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("No update SQL is stored for product 12345, action 12."));

    const QDBusMessage ok = session("DownloadColorCharts", {kTestProduct, QStringLiteral("1"), QStringLiteral("10"),
                                                            QStringLiteral("100")});
    ASSERT_EQ(ok.type(), QDBusMessage::ReplyMessage) << ok.errorMessage().toStdString();
    // The service's own database file.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("service-file"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT group_concat(ColorID) FROM (SELECT ColorID FROM Colors ORDER BY 1)")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("10001,10002,10003"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("service-file"));
}

} // namespace
