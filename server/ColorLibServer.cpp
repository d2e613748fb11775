#include "ColorLibServer.h"

#include "LocalDatabase.h"
#include "QORUniversalColorLib.h"
#include "ServerError.h"

#include <QStandardPaths>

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

TColorLibServer::~TColorLibServer() = default;

std::unique_ptr<TQORUniversalColorLib> TColorLibServer::connect()
{
    if (m_maintenance)
        throw EServerError(TServerErrorKind::Failed,
                           QStringLiteral("The colour database is being maintained; connect again later."));
    return std::make_unique<TQORUniversalColorLib>(*this);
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
