#include "DBusNames.h"
#include "PostgresEnvironment.h"
#include "PrivateBus.h"
#include "RemoteTestSupport.h"
#include "SilentRelay.h"
#include "TempHomeTest.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <vector>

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
        writeSettings(fixtureSettings());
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
    // A session reads them at its first remote call.
    static void writeSettings(const TLinkvaultSettings &s)
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(config + QStringLiteral("/Tintwise"));
        QSettings settings(config + QStringLiteral("/Tintwise/QORUCLSrvr.ini"), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Linkvault"));
        const QMap<QString, QString> fields = s.fields();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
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
    // The download tables of the service's own database file, and its integrity check.
    static QString serviceFileState()
    {
        const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
        QString state;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("service-state"));
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                    state = q.value(0).toString() + QLatin1Char('\n') + dumpDownloadTables(db);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("service-state"));
        return state;
    }

    // Starts the download of the colour charts `lists` (categories, companies, products)
    // and returns its call, still waiting, once `relay` fell silent on `marker` (or the
    // call limit passed).
    QDBusPendingCall downloadUntilSilent(SilentRelay &relay, const QByteArray &marker, const QStringList &lists)
    {
        relay.silenceWhenSeen(marker);
        QDBusMessage m = QDBusMessage::createMethodCall(dbus::serviceName, path, dbus::sessionInterface,
                                                        QStringLiteral("DownloadColorCharts"));
        m.setArguments({kTestProduct, lists.value(0), lists.value(1), lists.value(2)});
        QDBusPendingCall waiting = client->asyncCall(m, callTimeoutMs);
        for (int i = 0; i < callTimeoutMs / 10 && !relay.isSilent(); ++i)
            QThread::msleep(10);
        return waiting;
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

    // Several texts in one call, in the order asked; a missing one is empty.
    const QDBusMessage several =
        session("GetBrandingActions", {kTestProduct, QVariant::fromValue(QList<int>{9, 99, 9})});
    ASSERT_EQ(several.type(), QDBusMessage::ReplyMessage) << several.errorMessage().toStdString();
    EXPECT_EQ(several.signature(), QStringLiteral("as"));
    const QString companies =
        QStringLiteral("select CompanyID, CompanyName, Phone, URL from ResCompanies where CompanyID = :CompanyID");
    EXPECT_EQ(several.arguments().value(0).toStringList(), QStringList({companies, QString(), companies}));
    const QDBusMessage tooMany =
        session("GetBrandingActions", {kTestProduct, QVariant::fromValue(QList<int>(33, 1))});
    EXPECT_EQ(tooMany.errorName(), dbus::errorPrefix + QStringLiteral("InvalidArgs"));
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

// The path to the remote database dies after a call: the next call fails within
// the connect time-out (lowered here with the read time-out) instead of waiting on the
// old connection for ever, other clients are answered meanwhile, and once the path is
// back so is the service.
TEST_F(RemoteDBus, ASilentPathFailsTheCallWhileOtherClientsAreServed)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    TLinkvaultSettings relayed = relayedSettings(relay);
    relayed.readTimeoutSeconds = 5;
    writeSettings(relayed);
    const QVariantList stored{
        QStringLiteral("select CompanyID, CompanyName, Phone, URL from ResCompanies where CompanyID = :CompanyID")};
    EXPECT_EQ(session("GetBrandingAction", {kTestProduct, 9}).arguments(), stored);

    relay.setSilent(true);
    QDBusMessage m = QDBusMessage::createMethodCall(dbus::serviceName, path, dbus::sessionInterface,
                                                    QStringLiteral("GetBrandingAction"));
    m.setArguments({kTestProduct, 9});
    QDBusPendingCall waiting = client->asyncCall(m, 30000);

    QDBusConnection other = bus->client(QStringLiteral("other-client"));
    const QDBusMessage connected = other.call(
        QDBusMessage::createMethodCall(dbus::serviceName, dbus::factoryPath, dbus::factoryInterface,
                                       QStringLiteral("Connect")),
        QDBus::Block, 20000);
    ASSERT_EQ(connected.type(), QDBusMessage::ReplyMessage) << connected.errorMessage().toStdString();
    const QString otherPath = connected.arguments().value(0).value<QDBusObjectPath>().path();
    const QDBusMessage id = other.call(QDBusMessage::createMethodCall(dbus::serviceName, otherPath,
                                                                      dbus::sessionInterface,
                                                                      QStringLiteral("GetNextUserID")),
                                       QDBus::Block, 20000);
    EXPECT_EQ(id.arguments(), (QVariantList{1})) << id.errorMessage().toStdString();
    EXPECT_FALSE(waiting.isFinished());

    waiting.waitForFinished();
    const QDBusMessage failed = waiting.reply();
    EXPECT_EQ(failed.errorName(), dbus::errorPrefix + QStringLiteral("Failed")) << failed.errorMessage().toStdString();
    EXPECT_TRUE(failed.errorMessage().startsWith(QStringLiteral("Cannot connect to the remote update database: ")))
        << failed.errorMessage().toStdString();

    relay.setSilent(false);
    EXPECT_EQ(session("GetBrandingAction", {kTestProduct, 9}).arguments(), stored);
}

// The path goes silent in the middle of a download: the call fails once the read
// time-out (lowered here) passes without a row, and the local database is as it was.
TEST_F(RemoteDBus, ADownloadWhosePathFallsSilentFailsAndWritesNothing)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    TLinkvaultSettings relayed = relayedSettings(relay);
    relayed.readTimeoutSeconds = 1;
    writeSettings(relayed);
    const QDBusMessage first = session("DownloadColorCharts", {kTestProduct, QStringLiteral("1"), QStringLiteral("10"),
                                                               QStringLiteral("101")});
    ASSERT_EQ(first.type(), QDBusMessage::ReplyMessage) << first.errorMessage().toStdString();
    const QString before = serviceFileState();
    ASSERT_TRUE(before.startsWith(QStringLiteral("ok\n"))) << before.toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("Acme Silk")));

    // Silent once the products are read, before their colours.
    relay.silenceWhenSeen("Acme Matt");
    const QDBusMessage failed = session("DownloadColorCharts", {kTestProduct, QStringLiteral("1"),
                                                                QStringLiteral("10"), QStringLiteral("100")});
    EXPECT_TRUE(relay.isSilent());
    EXPECT_EQ(failed.errorName(), dbus::errorPrefix + QStringLiteral("Failed")) << failed.errorMessage().toStdString();
    EXPECT_EQ(failed.errorMessage(),
              QStringLiteral("The remote update database sent nothing for 1 second, so the read was stopped. How long "
                             "a read may wait is ReadTimeout in the group [Linkvault] of the colour-library service's "
                             "settings file \"%1/Tintwise/QORUCLSrvr.ini\".")
                  .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    EXPECT_EQ(serviceFileState(), before);
}

// Every connection logs in and then hears nothing more, as behind a pooler with no
// free server or with a backend hung after the login: each download fails with the
// connect message once the connect time-out (lowered here with the read time-out)
// has passed, also with more of them at once than the service has threads for remote
// calls. A download on a healthy path is answered afterwards, and the service still
// ends once its last session has.
TEST_F(RemoteDBus, ConnectsSilentAfterTheLoginFailAndLeaveTheServiceFree)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    TLinkvaultSettings relayed = relayedSettings(relay);
    relayed.readTimeoutSeconds = 1;
    writeSettings(relayed);
    relay.silenceEachAfterLogin(true);
    const QVariantList download{kTestProduct, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")};
    const int attempts = QThread::idealThreadCount() + 2;
    std::vector<QDBusPendingCall> calls;
    for (int i = 0; i < attempts; ++i) {
        QDBusMessage m = QDBusMessage::createMethodCall(dbus::serviceName, path, dbus::sessionInterface,
                                                        QStringLiteral("DownloadColorCharts"));
        m.setArguments(download);
        calls.push_back(client->asyncCall(m, 20000));
    }
    for (QDBusPendingCall &c : calls) {
        c.waitForFinished();
        const QDBusMessage failed = c.reply();
        EXPECT_EQ(failed.errorName(), dbus::errorPrefix + QStringLiteral("Failed"))
            << failed.errorMessage().toStdString();
        EXPECT_TRUE(failed.errorMessage().startsWith(
            QStringLiteral("Cannot connect to the remote update database: the server did not answer within 1 second "
                           "while the connection was set up")))
            << failed.errorMessage().toStdString();
    }
    EXPECT_GE(relay.silencedAfterLogin(), attempts);
    const QString before = serviceFileState();
    EXPECT_FALSE(before.contains(QStringLiteral("Linen")));

    relay.silenceEachAfterLogin(false);
    QDBusMessage healthy = QDBusMessage::createMethodCall(dbus::serviceName, path, dbus::sessionInterface,
                                                          QStringLiteral("DownloadColorCharts"));
    healthy.setArguments(download);
    const QDBusMessage ok = client->call(healthy, QDBus::Block, 20000);
    ASSERT_EQ(ok.type(), QDBusMessage::ReplyMessage) << ok.errorMessage().toStdString();
    EXPECT_TRUE(serviceFileState().contains(QStringLiteral("Linen")));

    EXPECT_EQ(session("Disconnect").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(bus->waitForService(false, 20000));
}

// The client leaves while its download waits on a path gone silent (the read
// time-out is long): the download ends with the session, and the service, started by
// the bus, ends once idle.
TEST_F(RemoteDBus, AClientThatLeavesDuringASilentReadLetsTheServiceEnd)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    writeSettings(relayedSettings(relay));
    QDBusPendingCall waiting =
        downloadUntilSilent(relay, "Acme Matt", {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")});
    ASSERT_TRUE(relay.isSilent());
    EXPECT_EQ(session("Disconnect").type(), QDBusMessage::ReplyMessage);
    waiting.waitForFinished();
    EXPECT_EQ(waiting.reply().errorName(), dbus::errorPrefix + QStringLiteral("Failed"));
    EXPECT_TRUE(bus->waitForService(false, 20000));
}

// A running download ends when its client cancels it: the call fails and nothing is
// written, and the next download runs.
TEST_F(RemoteDBus, ACancelledDownloadWritesNothing)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    writeSettings(relayedSettings(relay));
    EXPECT_EQ(session("CancelDownload").type(), QDBusMessage::ReplyMessage); // nothing running
    const QDBusMessage first = session("DownloadColorCharts", {kTestProduct, QStringLiteral("1"), QStringLiteral("10"),
                                                               QStringLiteral("101")});
    ASSERT_EQ(first.type(), QDBusMessage::ReplyMessage) << first.errorMessage().toStdString();
    const QString before = serviceFileState();
    ASSERT_TRUE(before.startsWith(QStringLiteral("ok\n"))) << before.toStdString();

    QDBusPendingCall waiting =
        downloadUntilSilent(relay, "Acme Matt", {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")});
    ASSERT_TRUE(relay.isSilent());
    EXPECT_FALSE(waiting.isFinished());
    EXPECT_EQ(session("CancelDownload").type(), QDBusMessage::ReplyMessage);
    waiting.waitForFinished();
    EXPECT_EQ(waiting.reply().errorMessage(), QStringLiteral("The download was cancelled."));
    EXPECT_EQ(serviceFileState(), before);

    relay.setSilent(false);
    const QDBusMessage ok = session("DownloadColorCharts", {kTestProduct, QStringLiteral("1"), QStringLiteral("10"),
                                                            QStringLiteral("100")});
    ASSERT_EQ(ok.type(), QDBusMessage::ReplyMessage) << ok.errorMessage().toStdString();
    EXPECT_TRUE(serviceFileState().contains(QStringLiteral("Linen")));
}

// The server ends the download's session in the middle of it (an administrator, a
// restart), or the path resets the connection: the service reads it all again once
// on a new connection and the download succeeds.
TEST_F(RemoteDBus, ADownloadWhoseSessionEndsIsReadAgain)
{
    const auto terminate = [] {
        QString error;
        EXPECT_TRUE(terminateReaderSessions(&error)) << error.toStdString();
    };
    struct Case
    {
        const char *name;
        std::function<void(SilentRelay &)> end;
    };
    const Case cases[] = {
        {"ended by the server",
         [&](SilentRelay &relay) {
             terminate();
             relay.setSilent(false);
         }},
        {"connection reset",
         [](SilentRelay &relay) {
             relay.dropConnections();
             relay.setSilent(false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
        ASSERT_TRUE(relay.isListening());
        writeSettings(relayedSettings(relay));
        // A new session reads the settings again.
        const QDBusMessage connected = call(dbus::factoryPath, dbus::factoryInterface, QStringLiteral("Connect"));
        ASSERT_EQ(connected.type(), QDBusMessage::ReplyMessage) << connected.errorMessage().toStdString();
        path = connected.arguments().value(0).value<QDBusObjectPath>().path();

        QDBusPendingCall waiting =
            downloadUntilSilent(relay, "Brightcoat Gloss",
                                {QStringLiteral("1,2"), QStringLiteral("11"), QStringLiteral("110")});
        ASSERT_TRUE(relay.isSilent());
        c.end(relay);
        waiting.waitForFinished();
        const QDBusMessage reply = waiting.reply();
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QString state = serviceFileState();
        EXPECT_TRUE(state.startsWith(QStringLiteral("ok\n"))) << state.toStdString();
        EXPECT_TRUE(state.contains(QStringLiteral("Colors:11001|1100|#C04040"))) << state.toStdString();
    }
}

} // namespace

namespace {

// A download whose write the test holds back (its own connection keeps the database's
// write lock): while the rows wait to be written, the service answers another client's
// reads, and a write of that client is refused with a word on why instead of waiting for
// the whole download; let go, the download is written whole.
TEST_F(RemoteDBus, WhileADownloadIsWrittenTheServiceAnswersOtherClients)
{
    SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    writeSettings(relayedSettings(relay));
    QDBusConnection other = bus->client(QStringLiteral("other-client"));
    const auto otherCall = [&](const QString &otherPath, const char *method, const QVariantList &args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(dbus::serviceName, otherPath, dbus::sessionInterface,
                                                        QLatin1String(method));
        m.setArguments(args);
        return other.call(m, QDBus::Block, callTimeoutMs);
    };
    const QDBusMessage connected = other.call(QDBusMessage::createMethodCall(
        dbus::serviceName, dbus::factoryPath, dbus::factoryInterface, QStringLiteral("Connect")));
    ASSERT_EQ(connected.type(), QDBusMessage::ReplyMessage) << connected.errorMessage().toStdString();
    const QString otherPath = connected.arguments().value(0).value<QDBusObjectPath>().path();
    ASSERT_FALSE(serviceFileState().contains(QStringLiteral("Linen")));

    // The download stops in the middle of its remote read.
    QDBusPendingCall downloading =
        downloadUntilSilent(relay, "Acme Matt", {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")});
    ASSERT_TRUE(relay.isSilent());

    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("write-holder"));
        holder.setDatabaseName(file);
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
        // The read goes on to its end; its connection closes once every row is read.
        relay.setSilent(false);
        const PostgresEnvironment *env = PostgresEnvironment::instance();
        QByteArray readers = "1";
        QString error;
        for (int i = 0; i < 1000 && readers.trimmed() != "0"; ++i) {
            ASSERT_TRUE(env->cluster().querySql(env->database(),
                                                "SELECT count(*) FROM pg_stat_activity WHERE usename = '"
                                                    + env->readerRole().toUtf8() + "'",
                                                &readers, &error))
                << error.toStdString();
        }
        ASSERT_EQ(readers.trimmed(), "0");

        const QDBusMessage read = otherCall(otherPath, "GetRecords", {QStringLiteral("pvCategories"), QVariantMap(), -1});
        EXPECT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
        const QDBusMessage id = otherCall(otherPath, "GetNextUserID");
        EXPECT_EQ(id.errorMessage(), QStringLiteral("The colour database is busy writing a download; try again when "
                                                    "the download is done."));
        EXPECT_FALSE(downloading.isFinished());

        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        downloading.waitForFinished();
        EXPECT_EQ(downloading.reply().type(), QDBusMessage::ReplyMessage)
            << downloading.reply().errorMessage().toStdString();
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("write-holder"));
    const QString after = serviceFileState();
    EXPECT_TRUE(after.startsWith(QStringLiteral("ok\n"))) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("Linen")));
    EXPECT_EQ(otherCall(otherPath, "GetNextUserID").type(), QDBusMessage::ReplyMessage);
}

} // namespace
