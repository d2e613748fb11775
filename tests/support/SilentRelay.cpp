/*
 * Forwards loopback TCP clients to a Unix socket on one background thread, pairing each accepted
 * client with its own Unix connection. The thread polls every pair and copies bytes through pass.
 * Flags the owner sets take effect within one 50 ms poll round; only the marker is shared under
 * m_mutex.
 */
#include "SilentRelay.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace tw::test {

namespace {

int connectUnix(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address is zero-filled, so refusing a path as long as sun_path keeps its terminating
    // zero byte.
    if (fd < 0 || size_t(path.size()) >= sizeof(addr.sun_path)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

SilentRelay::SilentRelay(const QString &unixSocket)
    : m_unixSocket(unixSocket)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port is left at zero, so the kernel picks a free one and getsockname reads it back. On
    // any failure m_port stays 0, isListening is false and no thread starts.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)) != 0
        || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

void SilentRelay::setSilent(bool silent)
{
    const std::lock_guard lock(m_mutex);
    // Clearing the marker keeps a pending marker from silencing the relay again once it passes.
    if (!silent)
        m_marker.clear();
    m_silent = silent;
}

void SilentRelay::silenceWhenSeen(const QByteArray &marker)
{
    const std::lock_guard lock(m_mutex);
    m_marker = marker;
}

// Passes what one side of `pair` has to the other; false when either side is closed.
bool SilentRelay::pass(Pair &pair, bool fromServer)
{
    const int from = fromServer ? pair.server : pair.client;
    const int to = fromServer ? pair.client : pair.server;
    char buffer[16384];
    const int throttle = fromServer ? m_throttle.load() : 0;
    // A throttled path passes a tenth of a second's worth at a time.
    const size_t most = throttle > 0 ? std::clamp<size_t>(size_t(throttle) / 10, 1, sizeof(buffer)) : sizeof(buffer);
    const ssize_t n = ::read(from, buffer, most);
    if (n <= 0)
        return false;
    for (ssize_t done = 0; done < n;) {
        // Never SIGPIPE: the peer may have gone.
        const ssize_t w = ::send(to, buffer + done, size_t(n - done), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        done += w;
    }
    if (fromServer)
        m_serverBytes += n;
    if (fromServer && pair.afterLogin) {
        // ReadyForQuery: 'Z', its length 5, the transaction status.
        static const QByteArray ready("Z\0\0\0\x05", 5);
        const QByteArray seen = pair.tail + QByteArray(buffer, n);
        const qsizetype at = seen.indexOf(ready);
        // Only a whole six-byte message counts, since the status byte must follow the header. The
        // tail keeps the last five bytes, so a header split across two reads is still found.
        if (at >= 0 && at + ready.size() < seen.size()) {
            pair.silent = true;
            ++m_silencedAfterLogin;
        }
        pair.tail = seen.right(ready.size());
    }
    if (throttle > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(n) * 1000000 / throttle));
    // Locked because setSilent and silenceWhenSeen change the marker from the owner's thread.
    const std::lock_guard lock(m_mutex);
    if (!m_marker.isEmpty() && QByteArray::fromRawData(buffer, n).contains(m_marker)) {
        m_marker.clear();
        m_silent = true;
    }
    return true;
}

SilentRelay::~SilentRelay()
{
    // The thread sees the flag within one 50 ms poll and closes its remaining pairs before join
    // returns.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

void SilentRelay::run()
{
    const QByteArray target = QFile::encodeName(m_unixSocket);
    std::vector<Pair> pairs;
    while (!m_stop) {
        // exchange clears the request, so one dropConnections closes only the pairs open now.
        if (m_drop.exchange(false)) {
            for (const Pair &p : pairs) {
                ::close(p.client);
                ::close(p.server);
            }
            pairs.clear();
        }
        m_open = int(pairs.size());
        // This snapshot decides what is polled. m_silent is read again below, so silence set
        // during the poll stops passing at once.
        const bool silent = m_silent;
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        // Nothing is read from either side of a silent connection; only the client's
        // close is looked for.
        for (const Pair &p : pairs) {
            const bool quiet = silent || p.silent;
            fds.push_back({p.client, short(quiet ? POLLRDHUP : POLLIN), 0});
            // poll ignores a negative descriptor, so a quiet pair's server side is not watched.
            // Slot 0 is the listener; slots 1+2i and 2+2i are pair i's client and server.
            fds.push_back({quiet ? -1 : p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        std::vector<Pair> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const short fromClient = fds[1 + 2 * i].revents;
            if (silent || m_silent || pairs[i].silent) {
                if (fromClient & (POLLRDHUP | POLLHUP | POLLERR)) {
                    ::close(pairs[i].client);
                    ::close(pairs[i].server);
                } else {
                    open.push_back(pairs[i]);
                }
                continue;
            }
            const short fromServer = fds[2 + 2 * i].revents;
            bool alive = true;
            if (fromClient & (POLLIN | POLLHUP | POLLERR))
                alive = pass(pairs[i], false);
            // Checked again because passing the client's chunk may just have set silence through
            // the marker.
            if (alive && !m_silent && !pairs[i].silent && (fromServer & (POLLIN | POLLHUP | POLLERR)))
                alive = pass(pairs[i], true);
            if (alive) {
                open.push_back(pairs[i]);
            } else {
                ::close(pairs[i].client);
                ::close(pairs[i].server);
            }
        }
        pairs = std::move(open);
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectUnix(target) : -1;
            // The after-login choice is copied at accept time, so turning it off later leaves
            // existing pairs as they are. A client whose Unix connection fails is closed at once.
            if (server >= 0)
                pairs.push_back({client, server, m_afterLogin.load(), false, {}});
            else if (client >= 0)
                ::close(client);
        }
    }
    for (const Pair &p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}

} // namespace tw::test
