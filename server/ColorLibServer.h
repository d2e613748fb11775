#pragma once

#include "LocalWriteGate.h"
#include "PasswordUpgrade.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace tw {

class TQORUniversalColorLib;

struct TServerConfig
{
    QString databasePath;
    QString settingsPath;
    // Local time now; tests set the clock.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // "QORUCL.db" in the AppDataLocation of "Tintwise"/"QORUCLSrvr", settings in its
    // AppConfigLocation, whatever the running program is called.
    static TServerConfig standard();
};

// What the whole server process shares: the live connection count and the
// maintenance lock. Sessions count themselves in and out.
class TColorLibServer : public QObject
{
    Q_OBJECT

public:
    explicit TColorLibServer(TServerConfig config, QObject *parent = nullptr);
    ~TColorLibServer() override;

    const TServerConfig &config() const { return m_config; }

    // A new session with its own database connection. Refused (EServerError,
    // Failed) while maintenance runs or when the database cannot be opened.
    std::unique_ptr<TQORUniversalColorLib> connect();

    // Opens the database once, so that bringing an old file up to date is done before
    // any client calls. Empty when the database opened; otherwise why not, which each
    // Connect will then report.
    QString prepareDatabase() const;

    // Hashes the clear passwords that an old file's upgrade left pending, on a thread of
    // their own, and writes the hashes once all are made (see TPasswordUpgrade): clients
    // are served meanwhile. Does nothing when none are pending or the work runs already.
    // Each connect starts it too, for a file restored from an old backup.
    void hashPendingPasswords();
    // Waits for that work and writes its hashes: at the end of the process, and in tests.
    // Passwords that came pending meanwhile (a restore) are then hashed in turn. While a
    // download writes, the hashes are written after it.
    void finishPasswordUpgrade();
    class TMaintenanceLock;
    // The same for a caller that holds the maintenance lock (and with it the write gate).
    void finishPasswordUpgrade(const TMaintenanceLock &);
    // Hashing, or its hashes waiting to be written.
    bool passwordUpgradeRunning() const noexcept { return m_hashing.joinable() || !m_toStore.isEmpty(); }

    // Shared with the downloads' threads, which may outlive a call.
    const std::shared_ptr<TLocalWriteGate> &writeGate() const noexcept { return m_writeGate; }

    int activeConnections() const { return m_count; }
    bool TooManyConnections() const { return m_count > 1; }

    // Held from the "one client only" check to the end of the work.
    class TMaintenanceLock
    {
    public:
        TMaintenanceLock(TColorLibServer &server, std::unique_lock<std::mutex> gate);
        ~TMaintenanceLock();
        TMaintenanceLock(const TMaintenanceLock &) = delete;
        TMaintenanceLock &operator=(const TMaintenanceLock &) = delete;

    private:
        TColorLibServer &m_server;
        std::unique_lock<std::mutex> m_gate;
    };
    // Empty when more than one client is connected (or another maintenance runs, or a
    // download writes).
    std::unique_ptr<TMaintenanceLock> lockForMaintenance();

signals:
    void activeConnectionsChanged(int count);
    // The hashing of pending passwords ended and none is being hashed now.
    void passwordUpgradeFinished();

private:
    friend class TQORUniversalColorLib;
    void SetConnectionCount(int count);
    void storeHashes();

    TServerConfig m_config;
    std::thread m_hashing;
    QList<TPasswordUpgrade::TEntry> m_hashed; // written by m_hashing, read once it has ended
    QList<TPasswordUpgrade::TEntry> m_toStore; // hashed, waiting for a download's write to end
    std::shared_ptr<TLocalWriteGate> m_writeGate = std::make_shared<TLocalWriteGate>();
    int m_count = 0;
    bool m_maintenance = false;
};

} // namespace tw
