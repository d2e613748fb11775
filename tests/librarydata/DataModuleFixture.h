#pragma once

#include "PrivateBus.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"
#include "dmMain.h"

#include <QColor>
#include <QString>

#include <memory>

namespace tw::test {

// A data module on the real service of a private bus, whose remote update database
// is the fixture in the process's PostgreSQL cluster (when the test registers it).
class DataModuleTest : public TempHomeTest
{
public:
    // A picture encoded as `format` ("PNG", "JPEG", "BMP"), as the remote tables hold them.
    static QByteArray picture(int width, int height, QRgb colour, const char *format = "PNG");
    // As a bytea literal for remoteSql.
    static QByteArray byteaLiteral(const QByteArray &bytes);
    // The service's local database file.
    static QString serviceDatabase();
    // Runs SQL on the service's local database with the sqlite3 tool; a test failure when it fails.
    static void serviceSql(const QString &sql);
    // The output of a query on the service's local database, trimmed.
    static QString serviceQuery(const QString &sql);

protected:
    void SetUp() override;
    void TearDown() override;

    // Points the service at `database` of the test cluster as the reader; an empty
    // name points it at a socket folder where no server listens.
    static void writeRemoteSettings(const QString &database);
    // The same database reached over 127.0.0.1:`port` (a relay in front of the
    // cluster's socket, SilentRelay), with the read time-out `readTimeoutSeconds`.
    static void writeRemoteSettings(const QString &database, int port, int readTimeoutSeconds);
    // The cluster's socket, for a relay.
    static QString clusterSocket();
    // Runs SQL on the fixture database as the superuser; a test failure when it fails.
    static void remoteSql(const QByteArray &sql);
    // Checks `messages` are the one a wizard shows when the remote update database could
    // not be opened: an error with OK, the internet message, then why, and where the
    // service's settings are.
    static void expectUnopenedDatabaseMessage(const std::vector<TUserInterfaceRecorder::Message> &messages);

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<TdmMain> module;
    QString dataPath;
};

} // namespace tw::test
