/*
 * Implements the data-module fixture. Each test gets a private bus and a data module built on it,
 * rooted in a temporary Data folder. Helpers write the colour-library service's settings file, run
 * SQL on the service's SQLite file through the sqlite3 tool or on the PostgreSQL fixture database,
 * check the message shown when the remote database cannot be opened, and build encoded picture
 * bytes.
 */
#include "DataModuleFixture.h"

#include "PostgresEnvironment.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace tw::test {

void DataModuleTest::SetUp()
{
    TempHomeTest::SetUp();
    // The bus must be running before the module is built on its client connection; the assertion
    // stops the set-up there if it is not.
    bus = std::make_unique<PrivateBus>();
    ASSERT_TRUE(bus->isRunning());
    // The trailing slash lets callers append file names directly, as in dataPath + cacheFileName.
    dataPath = tempPath(QStringLiteral("Data")) + QLatin1Char('/');
    QDir().mkpath(dataPath);
    module = std::make_unique<TdmMain>(dataPath, nullptr, bus->client(QStringLiteral("program")));
}

void DataModuleTest::TearDown()
{
    // The module goes before the bus its connection comes from, and the base tear-down runs last.
    module.reset();
    bus.reset();
    TempHomeTest::TearDown();
}

void DataModuleTest::writeRemoteSettings(const QString &database)
{
    const PostgresEnvironment *env = PostgresEnvironment::instance();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config + QStringLiteral("/Tintwise"));
    QSettings settings(config + QStringLiteral("/Tintwise/QORUCLSrvr.ini"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Linkvault"));
    // With an empty name, Host is a folder that exists but where no server listens, and no Port is
    // written, so connecting fails.
    if (database.isEmpty()) {
        const QString nowhere = QDir::tempPath() + QStringLiteral("/tw-no-server-here");
        QDir().mkpath(nowhere);
        settings.setValue(QStringLiteral("Host"), nowhere);
        settings.setValue(QStringLiteral("Database"), QStringLiteral("linkvault"));
    } else {
        settings.setValue(QStringLiteral("Host"), env->cluster().host());
        settings.setValue(QStringLiteral("Port"), env->cluster().port());
        settings.setValue(QStringLiteral("Database"), database);
    }
    // The reader's login and disabled SSL are written in both branches.
    settings.setValue(QStringLiteral("User"), env->readerRole());
    settings.setValue(QStringLiteral("Password"), env->readerPassword());
    settings.setValue(QStringLiteral("SSLMode"), QStringLiteral("disable"));
    // The file is flushed now, so a service reading it finds the new values.
    settings.sync();
}

void DataModuleTest::writeRemoteSettings(const QString &database, int port, int readTimeoutSeconds)
{
    // The base settings are written and synced first; a second QSettings on the same file then
    // overrides Host and Port and adds ReadTimeout.
    writeRemoteSettings(database);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings settings(config + QStringLiteral("/Tintwise/QORUCLSrvr.ini"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Linkvault"));
    settings.setValue(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("Port"), port);
    settings.setValue(QStringLiteral("ReadTimeout"), readTimeoutSeconds);
    settings.sync();
}

QString DataModuleTest::clusterSocket()
{
    return PostgresEnvironment::instance()->cluster().socketPath();
}

QString DataModuleTest::serviceDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
}

void DataModuleTest::serviceSql(const QString &sql)
{
    // execute returns the tool's exit code, and any value other than 0 fails the assertion with
    // the SQL printed.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {serviceDatabase(), sql}), 0) << sql.toStdString();
}

QString DataModuleTest::serviceQuery(const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {serviceDatabase(), sql});
    // The process gets up to 20 seconds. Failures are only EXPECTs, so whatever output was read is
    // still returned.
    EXPECT_TRUE(process.waitForFinished(20000)) << sql.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << sql.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void DataModuleTest::remoteSql(const QByteArray &sql)
{
    const PostgresEnvironment *env = PostgresEnvironment::instance();
    QString error;
    // On failure, the cluster's error text is printed with the assertion.
    ASSERT_TRUE(env->cluster().runSql(env->database(), sql, &error)) << error.toStdString();
}

void DataModuleTest::expectUnopenedDatabaseMessage(const std::vector<TUserInterfaceRecorder::Message> &messages)
{
    ASSERT_EQ(messages.size(), 1u);
    // Only the fixed prefix and the file-name suffix are checked; the reason between them may
    // vary.
    EXPECT_TRUE(messages[0].text.startsWith(LoadStr(1095)
                                            + QStringLiteral("\n\nThe remote update database could not be opened: ")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("QORUCLSrvr.ini\"."))) << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
}

QByteArray DataModuleTest::picture(int width, int height, QRgb colour, const char *format)
{
    // The image is filled with one colour and encoded in memory. If encoding fails, the returned
    // array stays empty.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray DataModuleTest::byteaLiteral(const QByteArray &bytes)
{
    // Hex escape form: for example, the bytes 0x00 and 0xff give '\x00ff'::bytea.
    return "'\\x" + bytes.toHex() + "'::bytea";
}

} // namespace tw::test
