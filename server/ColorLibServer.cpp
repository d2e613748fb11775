#include "ColorLibServer.h"

#include "LocalDatabase.h"
#include "QORUniversalColorLib.h"
#include "ServerError.h"

#include <QStandardPaths>

#include <cstdio>
#include <utility>

namespace tw {

TServerConfig TServerConfig::standard()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    TServerConfig c;
    c.databasePath = data + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
    c.settingsPath = config + QStringLiteral("/Tintwise/QORUCLSrvr.ini");
    return c;
}

TColorLibServer::TColorLibServer(TServerConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
}

TColorLibServer::~TColorLibServer()
{
    finishPasswordUpgrade();
}

std::unique_ptr<TQORUniversalColorLib> TColorLibServer::connect()
{
    if (m_maintenance)
        throw EServerError(TServerErrorKind::Failed,
                           QStringLiteral("The colour database is being maintained; connect again later."));
    auto session = std::make_unique<TQORUniversalColorLib>(*this);
    hashPendingPasswords();
    return session;
}

void TColorLibServer::hashPendingPasswords()
{
    if (m_hashing.joinable())
        return;
    QList<TPasswordUpgrade::TEntry> entries;
    try {
        const TLocalDatabase database(m_config.databasePath);
        entries = TPasswordUpgrade::pending(database.db());
    } catch (const std::exception &) {
        return; // each Connect reports a database that cannot be opened
    }
    if (entries.isEmpty())
        return;
    m_hashing = std::thread([this, entries = std::move(entries)]() mutable {
        try {
            TPasswordUpgrade::hashAll(entries);
        } catch (const std::exception &e) {
            // Left pending, to be tried again at the next start.
            std::fprintf(stderr, "qoruclsrvr: cannot hash the passwords of the old database: %s\n", e.what());
            entries.clear();
        }
        m_hashed = std::move(entries);
        QMetaObject::invokeMethod(this, &TColorLibServer::finishPasswordUpgrade, Qt::QueuedConnection);
    });
}

void TColorLibServer::finishPasswordUpgrade()
{
    if (!m_hashing.joinable())
        return;
    m_hashing.join();
    const QList<TPasswordUpgrade::TEntry> hashed = std::exchange(m_hashed, {});
    if (!hashed.isEmpty()) {
        try {
            const TLocalDatabase database(m_config.databasePath);
            TPasswordUpgrade::store(database.db(), hashed);
            // A restore meanwhile may have brought other clear passwords.
            hashPendingPasswords();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "qoruclsrvr: cannot store the hashed passwords of the old database: %s\n", e.what());
        }
    }
    if (!passwordUpgradeRunning())
        emit passwordUpgradeFinished();
}

QString TColorLibServer::prepareDatabase() const
{
    try {
        const TLocalDatabase database(m_config.databasePath);
        return {};
    } catch (const EServerError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

void TColorLibServer::SetConnectionCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    emit activeConnectionsChanged(count);
}

TColorLibServer::TMaintenanceLock::TMaintenanceLock(TColorLibServer &server)
    : m_server(server)
{
    m_server.m_maintenance = true;
}

TColorLibServer::TMaintenanceLock::~TMaintenanceLock()
{
    m_server.m_maintenance = false;
}

std::unique_ptr<TColorLibServer::TMaintenanceLock> TColorLibServer::lockForMaintenance()
{
    if (TooManyConnections() || m_maintenance)
        return nullptr;
    return std::make_unique<TMaintenanceLock>(*this);
}

} // namespace tw
