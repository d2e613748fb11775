#include "RemoteWatchdog.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace tw {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

PGconn *pgConnection(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return nullptr;
    // QPSQL's handle is the PGconn pointer (its metatype's name varies between Qt
    // versions: "PGconn*", "pg_conn*").
    const QVariant handle = driver->handle();
    if (!handle.isValid() || !(handle.metaType().flags() & QMetaType::IsPointer))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// What the kernel has received on a TCP socket so far; 0 for any other socket (a
// Unix socket's peer is on this machine and cannot go silent the same way).
quint64 receivedBytes(int socket)
{
    if (socket < 0)
        return 0;
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || length < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
        return 0;
    return info.tcpi_bytes_received;
}

// The server answers a cancel by closing the request's connection; over a dead path
// that answer may never come, so nobody waits for it.
void sendCancel(PGcancel *cancel)
{
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }).detach();
}

} // namespace

TRemoteWatchdog::TRemoteWatchdog(milliseconds silence)
    : m_silence(std::max(silence, milliseconds(1)))
{
    m_thread = std::thread([this] { run(); });
}

TRemoteWatchdog::~TRemoteWatchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_cancel)
        PQfreeCancel(m_cancel);
}

TRemoteWatchdog::TWatch::TWatch(TRemoteWatchdog &watchdog, const QSqlDriver *driver)
    : m_watchdog(watchdog)
{
    m_watchdog.start(pgConnection(driver), std::nullopt);
}

TRemoteWatchdog::TWatch::~TWatch()
{
    m_watchdog.stop();
}

TRemoteWatchdog::TSetupWatch::TSetupWatch(TRemoteWatchdog &watchdog, PGconn *conn, Clock::time_point deadline)
    : m_watchdog(watchdog)
{
    m_watchdog.start(conn, deadline);
}

TRemoteWatchdog::TSetupWatch::~TSetupWatch()
{
    m_watchdog.stop();
}

void TRemoteWatchdog::start(PGconn *conn, std::optional<Clock::time_point> deadline)
{
    {
        const std::lock_guard lock(m_mutex);
        m_watching = true;
        m_deadline = deadline;
        m_socket = conn ? PQsocket(conn) : -1;
        if (m_cancel)
            PQfreeCancel(m_cancel);
        // A connection being set up is cut, never cancelled: the cancel request would
        // wait on the same silent path.
        m_cancel = conn && !deadline ? PQgetCancel(conn) : nullptr;
        m_cancelSent = false;
        m_lastSign = Clock::now();
        m_lastTicks = m_ticks.load(std::memory_order_relaxed);
        m_lastBytes = receivedBytes(m_socket);
        if (m_aborted) {
            cancelStatement();
            closeSocket();
        }
    }
    m_wake.notify_all();
}

void TRemoteWatchdog::stop()
{
    const std::lock_guard lock(m_mutex);
    m_watching = false;
    m_deadline.reset();
    m_socket = -1;
    if (m_cancel)
        PQfreeCancel(m_cancel);
    m_cancel = nullptr;
}

void TRemoteWatchdog::abort()
{
    const std::lock_guard lock(m_mutex);
    m_aborted = true;
    if (m_watching) {
        cancelStatement();
        closeSocket();
    }
}

void TRemoteWatchdog::cancelStatement()
{
    if (m_cancel) {
        sendCancel(m_cancel);
        m_cancel = nullptr;
    }
    m_cancelSent = true;
}

void TRemoteWatchdog::closeSocket()
{
    // Shut down, not closed: the descriptor stays libpq's, and the call waiting on it
    // wakes with the connection gone.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
    m_socket = -1;
}

void TRemoteWatchdog::run()
{
    // Looked at four times per period, so a silence ends between 1 and 1.25 periods.
    const milliseconds step = std::max(m_silence / 4, milliseconds(10));
    // A cancelled statement answers at once when the server can still speak.
    const milliseconds grace = std::min(m_silence, milliseconds(5000));
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_watching) {
            m_wake.wait(lock);
            continue;
        }
        if (m_deadline) {
            // A set-up ends at its deadline, signs of life or not.
            if (m_socket >= 0 && Clock::now() >= *m_deadline)
                closeSocket();
            if (m_socket >= 0)
                m_wake.wait_until(lock, *m_deadline);
            else
                m_wake.wait(lock);
            continue;
        }
        m_wake.wait_for(lock, step);
        if (!m_watching || m_quit)
            continue;
        const auto now = Clock::now();
        const unsigned ticks = m_ticks.load(std::memory_order_relaxed);
        // Bytes still arriving are progress too: one row (a picture) may take
        // longer than the whole silence to come.
        const quint64 bytes = m_cancelSent ? m_lastBytes : receivedBytes(m_socket);
        if (ticks != m_lastTicks || bytes != m_lastBytes) {
            m_lastTicks = ticks;
            m_lastBytes = bytes;
            m_lastSign = now;
            continue;
        }
        if (!m_cancelSent && now - m_lastSign >= m_silence) {
            m_fired = true;
            cancelStatement();
            m_lastSign = now;
        } else if (m_cancelSent && m_socket >= 0 && now - m_lastSign >= grace) {
            closeSocket();
        }
    }
}

} // namespace tw
