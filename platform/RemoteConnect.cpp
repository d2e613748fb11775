#include "RemoteConnect.h"

#include "RemoteSql.h"
#include "RemoteWatchdog.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include <dlfcn.h>

namespace tw::remotesql {

namespace {

using Clock = std::chrono::steady_clock;

// How often a start-up that waits looks at the deadline and at an abort.
constexpr std::chrono::milliseconds kSlice{100};

// One open() on this thread. QPSQL makes its connection with libpq's PQconnectdb,
// which waits without a bound once the login is answered, and then runs its set-up
// statements on the connection before open() returns, so neither can be watched
// from outside. The program therefore supplies PQconnectdb itself (below): within
// an open() it starts the connection with PQconnectStart and drives it with
// PQconnectPoll under the deadline, and once logged in hands the socket to the
// watchdog, which cuts it at the deadline or at an abort while the driver's
// statements run.
struct TConnectAttempt
{
    TRemoteWatchdog &watchdog;
    const Clock::time_point deadline;
    bool called = false;
    std::optional<TRemoteWatchdog::TSetupWatch> watch;

    bool stopped() const { return watchdog.aborted() || Clock::now() >= deadline; }
};

thread_local TConnectAttempt *t_attempt = nullptr;

// Starts and completes a connection as PQconnectdb does; under `attempt` within its
// deadline, and then watched while the driver sets the connection up.
PGconn *connectPolling(const char *conninfo, TConnectAttempt *attempt)
{
    if (attempt)
        attempt->called = true;
    PGconn *conn = PQconnectStart(conninfo);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        return conn;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    int cut = -1;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const int socket = PQsocket(conn);
        const bool stop = attempt && attempt->stopped();
        // A socket shut down makes libpq's next step fail; a next address or a retry
        // without SSL opens another socket, which is cut in its turn.
        if (stop && socket >= 0 && socket != cut) {
            ::shutdown(socket, SHUT_RDWR);
            cut = socket;
        }
        if (socket >= 0) {
            pollfd fd{socket, short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            int wait = -1;
            if (stop) {
                // Shut down, the socket is ready at once; the wait only keeps a step
                // that is not over yet from spinning.
                wait = 10;
            } else if (attempt) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(attempt->deadline - Clock::now());
                wait = int(std::clamp(left, std::chrono::milliseconds(0), kSlice).count());
            }
            const int ready = ::poll(&fd, 1, wait);
            if (!stop && (ready == 0 || (ready < 0 && errno == EINTR)))
                continue;
        }
        state = PQconnectPoll(conn);
    }
    if (attempt && state == PGRES_POLLING_OK)
        attempt->watch.emplace(attempt->watchdog, conn, attempt->deadline);
    return conn;
}

using ConnectFunction = PGconn *(*)(const char *);

ConnectFunction libpqConnect()
{
    static const auto function = reinterpret_cast<ConnectFunction>(::dlsym(RTLD_NEXT, "PQconnectdb"));
    return function;
}

} // namespace

int connectSeconds(int readTimeoutSeconds)
{
    return std::clamp(readTimeoutSeconds, 1, connectTimeoutSeconds);
}

QString connectTimeoutText(int seconds)
{
    return QStringLiteral("the server did not answer within %1 while the connection was set up")
        .arg(secondsText(seconds));
}

QString open(QSqlDatabase &db, int seconds, TRemoteWatchdog &watchdog)
{
    TConnectAttempt attempt{watchdog, Clock::now() + std::chrono::seconds(seconds), false, std::nullopt};
    t_attempt = &attempt;
    const bool opened = db.open();
    t_attempt = nullptr;
    attempt.watch.reset();
    if (!attempt.called) {
        // A driver that connected by another way than PQconnectdb could not be bounded.
        db.close();
        return QStringLiteral("the PostgreSQL driver connected in a way the program cannot watch");
    }
    if (opened && !attempt.stopped())
        return QString();
    const QString reason = errorText(db.lastError());
    db.close();
    if (watchdog.aborted())
        return QStringLiteral("the connect was cancelled");
    if (Clock::now() >= attempt.deadline)
        return connectTimeoutText(seconds);
    return reason;
}

} // namespace tw::remotesql

// libpq's blocking connect, as QPSQL calls it: bounded within remotesql::open, and
// libpq's own everywhere else. The executables export it (see the library's link
// options), so the driver plug-in binds to it.
extern "C" __attribute__((visibility("default"))) PGconn *PQconnectdb(const char *conninfo)
{
    using namespace tw::remotesql;
    if (t_attempt)
        return connectPolling(conninfo, t_attempt);
    if (const auto connect = libpqConnect(); connect && connect != &PQconnectdb)
        return connect(conninfo);
    return connectPolling(conninfo, nullptr);
}
