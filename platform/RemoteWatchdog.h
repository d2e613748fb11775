#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class QSqlDriver;
struct pg_cancel;
struct pg_conn;

namespace tw {

// Ends a read on the remote update database that receives nothing for too long.
// While a statement runs under a watch, every row read (`alive`) and every byte the
// connection's TCP socket receives counts as a sign of life, so a single large row
// arriving slowly is not taken for silence; after `silence` without one the
// watchdog asks the server to cancel the
// statement (PQcancel) and, when no answer follows within a short grace, shuts the
// connection's socket down, so that the waiting call returns with an error. A path
// that went silent behind a NAT or a relay still acknowledges TCP, so keepalives
// alone never end such a wait. `abort` does both at once, from any thread.
class TRemoteWatchdog
{
public:
    explicit TRemoteWatchdog(std::chrono::milliseconds silence);
    ~TRemoteWatchdog();
    TRemoteWatchdog(const TRemoteWatchdog &) = delete;
    TRemoteWatchdog &operator=(const TRemoteWatchdog &) = delete;

    // Watches the statement that runs on `driver`'s connection (QPSQL) while it lives.
    class TWatch
    {
    public:
        TWatch(TRemoteWatchdog &watchdog, const QSqlDriver *driver);
        ~TWatch();
        TWatch(const TWatch &) = delete;
        TWatch &operator=(const TWatch &) = delete;

    private:
        TRemoteWatchdog &m_watchdog;
    };

    // Watches a connection that is still being set up (`conn`, libpq's, logged in)
    // while it lives: its socket is shut down at `deadline`, whatever arrives until
    // then, or at once when the watchdog is aborted. Counts for neither `fired` nor
    // `alive`.
    class TSetupWatch
    {
    public:
        TSetupWatch(TRemoteWatchdog &watchdog, pg_conn *conn, std::chrono::steady_clock::time_point deadline);
        ~TSetupWatch();
        TSetupWatch(const TSetupWatch &) = delete;
        TSetupWatch &operator=(const TSetupWatch &) = delete;

    private:
        TRemoteWatchdog &m_watchdog;
    };

    // A row arrived. Called for every row, so it only counts.
    void alive() noexcept { m_ticks.fetch_add(1, std::memory_order_relaxed); }
    // Ends the watched statement now, and every later one before it starts.
    void abort();
    bool aborted() const noexcept { return m_aborted.load(); }
    // Whether the watchdog ended a statement for its silence. The connection is then
    // gone, and what a statement read before it went silent may be incomplete.
    bool fired() const noexcept { return m_fired.load(); }
    std::chrono::milliseconds silence() const noexcept { return m_silence; }

    // The silence an installation allows unless it sets another.
    static constexpr int defaultSilenceSeconds = 60;

private:
    void run();
    void start(pg_conn *conn, std::optional<std::chrono::steady_clock::time_point> deadline);
    void stop();
    // Both under m_mutex.
    void cancelStatement();
    void closeSocket();

    const std::chrono::milliseconds m_silence;
    std::atomic<unsigned> m_ticks{0};
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_fired{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_watching = false;
    int m_socket = -1;
    pg_cancel *m_cancel = nullptr;
    bool m_cancelSent = false;
    // Set while a connection's set-up is watched instead of a statement.
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::chrono::steady_clock::time_point m_lastSign;
    unsigned m_lastTicks = 0;
    quint64 m_lastBytes = 0;
    std::thread m_thread;
};

} // namespace tw
