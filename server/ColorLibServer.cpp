/*
 * Holds what the whole server process shares: the configuration, the live connection count, the
 * maintenance flag and the write gate that download threads also hold. Each connect makes a
 * session and then starts background hashing of clear passwords that an old file's upgrade left
 * pending. The hashing thread hands its results through m_hashed and queues finishPasswordUpgrade
 * onto the server's own thread, which joins it and writes the hashes once the write gate is free,
 * retrying every 200 ms while a download holds the gate. lockForMaintenance takes the gate and
 * sets m_maintenance, which makes connect refuse, until the lock is destroyed.
 */
#include "ColorLibServer.h"

#include "LocalDatabase.h"
#include "QORUniversalColorLib.h"
#include "ServerError.h"

#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace tw {

namespace {
constexpr int storeRetryMs = 200;
} // namespace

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
    // A std::thread still joinable at destruction terminates the process, so the hashing thread
    // must be ended here.
    finishPasswordUpgrade();
}

std::unique_ptr<TQORUniversalColorLib> TColorLibServer::connect()
{
    if (m_maintenance)
        throw EServerError(TServerErrorKind::Failed,
                           QStringLiteral("The colour database is being maintained; connect again later."));
    auto session = std::make_unique<TQORUniversalColorLib>(*this);
    // Checked again on each connect, so a file restored from an old backup also gets its passwords
    // hashed.
    hashPendingPasswords();
    return session;
}

void TColorLibServer::hashPendingPasswords()
{
    // Only one run at a time, and none while earlier hashes still wait to be written.
    if (passwordUpgradeRunning())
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
    // m_hashed is written only by this thread and read only after it has been joined.
    m_hashing = std::thread([this, entries = std::move(entries)]() mutable {
        try {
            TPasswordUpgrade::hashAll(entries);
        } catch (const std::exception &e) {
            // Left pending, to be tried again at the next start.
            std::fprintf(stderr, "qoruclsrvr: cannot hash the passwords of the old database: %s\n", e.what());
            entries.clear();
        }
        m_hashed = std::move(entries);
        // Queued, so finishPasswordUpgrade runs on the server's thread, never on the hashing
        // thread.
        QMetaObject::invokeMethod(this, qOverload<>(&TColorLibServer::finishPasswordUpgrade), Qt::QueuedConnection);
    });
}

void TColorLibServer::finishPasswordUpgrade()
{
    if (!passwordUpgradeRunning())
        return;
    {
        // tryEnter does not block; an empty lock means a download is writing.
        const std::unique_lock<std::mutex> gate = m_writeGate->tryEnter();
        if (!gate) {
            if (m_hashing.joinable()) {
                // Joining now moves the hashes to m_toStore, so passwordUpgradeRunning stays true
                // during the wait.
                m_hashing.join();
                m_toStore = std::exchange(m_hashed, {});
            }
            // A download writes on a thread of its own: the hashes wait for it, off the bus thread.
            QTimer::singleShot(storeRetryMs, this, qOverload<>(&TColorLibServer::finishPasswordUpgrade));
            return;
        }
        // The gate stays held while the hashes are written, so no download writes meanwhile; it is
        // released at the brace, before the signal.
        storeHashes();
    }
    // Those waiting for the end may write at once.
    if (!passwordUpgradeRunning())
        emit passwordUpgradeFinished();
}

void TColorLibServer::finishPasswordUpgrade(const TMaintenanceLock &)
{
    if (!passwordUpgradeRunning())
        return;
    // The maintenance lock already holds the gate, so no tryEnter is needed.
    storeHashes();
    if (!passwordUpgradeRunning())
        emit passwordUpgradeFinished();
}

void TColorLibServer::storeHashes()
{
    if (m_hashing.joinable()) {
        // Blocks until the hashing thread has ended.
        m_hashing.join();
        m_toStore = std::exchange(m_hashed, {});
    }
    if (!m_toStore.isEmpty()) {
        try {
            const TLocalDatabase database(m_config.databasePath);
            // m_toStore is emptied before the store, so passwordUpgradeRunning is false and the
            // hashPendingPasswords call after it can start a new run.
            TPasswordUpgrade::store(database.db(), std::exchange(m_toStore, {}));
            // A restore meanwhile may have brought other clear passwords.
            hashPendingPasswords();
        } catch (const std::exception &e) {
            // The hashes are dropped; the passwords stay pending in the file.
            m_toStore.clear();
            std::fprintf(stderr, "qoruclsrvr: cannot store the hashed passwords of the old database: %s\n", e.what());
        }
    }
}

QString TColorLibServer::prepareDatabase() const
{
    try {
        // Opening and closing the database is the whole check; a failure's message is returned
        // instead of thrown.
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
    // The signal fires only on a real change of count.
    if (count == m_count)
        return;
    m_count = count;
    emit activeConnectionsChanged(count);
}

TColorLibServer::TMaintenanceLock::TMaintenanceLock(TColorLibServer &server, std::unique_lock<std::mutex> gate)
    : m_server(server)
    , m_gate(std::move(gate))
{
    // The flag is cleared in the destructor body, before the member m_gate releases the gate.
    m_server.m_maintenance = true;
}

TColorLibServer::TMaintenanceLock::~TMaintenanceLock()
{
    m_server.m_maintenance = false;
}

std::unique_ptr<TColorLibServer::TMaintenanceLock> TColorLibServer::lockForMaintenance()
{
    // One connection is allowed, the caller's own; a second maintenance is refused.
    if (TooManyConnections() || m_maintenance)
        return nullptr;
    std::unique_lock<std::mutex> gate = m_writeGate->tryEnter();
    if (!gate)
        return nullptr;
    return std::make_unique<TMaintenanceLock>(*this, std::move(gate));
}

} // namespace tw
