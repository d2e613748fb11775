#pragma once

#include "ServiceBus.h"
#include "dmMain.h"

#include <QDBusConnection>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The colour-library service on a private bus, in a home of its own, with the main
// data module connected to it; the service's database is created by a first session
// and then filled by `fill` (given the database file).
namespace tw::bench {

struct ServiceModule
{
    QTemporaryDir dir;
    std::unique_ptr<ServiceBus> bus;
    std::unique_ptr<TdmMain> module;
    QString dbPath;

    explicit ServiceModule(const std::function<void(const QString &dbPath)> &fill)
    {
        // The service started by the bus finds its database through these.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        bus = std::make_unique<ServiceBus>(QStringLiteral(TW_BIN_DIR));
        module = std::make_unique<TdmMain>(dir.filePath(QStringLiteral("cache/")), nullptr,
                                           QDBusConnection::connectToBus(bus->address, QStringLiteral("program")));
        module->NeedsCleanup(); // the first session creates the database
        dbPath = dir.filePath(QStringLiteral("data/Tintwise/QORUCLSrvr/QORUCL.db"));
        fill(dbPath);
    }
    ~ServiceModule()
    {
        module.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }
};

} // namespace tw::bench
