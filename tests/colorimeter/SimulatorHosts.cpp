/*
 * Puts a device simulator behind real file descriptors, each served on its own thread: PtyHost
 * reads requests from a pseudo-terminal master and writes the replies back, and SocketHost answers
 * datagrams on a local sequenced-packet socket. Each constructor opens its descriptors and a pipe,
 * then starts run(). Each destructor writes 'x' to the pipe, joins the thread and only then closes
 * the descriptors, so the thread never polls a closed one. Counters and timing settings are
 * atomics, written or read by both the test thread and the host thread.
 */
#include "SimulatorHosts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void sleepUntilNs(int64_t t)
{
    timespec ts{};
    ts.tv_sec = t / 1000000000;
    ts.tv_nsec = t % 1000000000;
    // Sleeping to an absolute monotonic deadline means a signal-interrupted sleep resumes toward
    // the same moment, and successive deadlines do not drift.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void writeAll(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // An error or a zero-byte write ends the loop silently, and the rest of the data is
        // dropped.
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

} // namespace

PtyHost::PtyHost(DeviceSimulator &device, bool realTime)
    : m_device(device)
    , m_realTime(realTime)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // The name is copied into a std::string at once, since ptsname may reuse its buffer on a later
    // call.
    m_path = ptsname(m_master);
    // Holding the slave open keeps the master readable while the driver has the
    // port closed.
    m_slaveKeepAlive = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    tcgetattr(m_slaveKeepAlive, &tio);
    // Raw mode passes the bytes through unchanged, with no echo and no line buffering.
    cfmakeraw(&tio);
    tcsetattr(m_slaveKeepAlive, TCSANOW, &tio);
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    m_thread = std::thread([this] { run(); });
}

PtyHost::~PtyHost()
{
    writeAll(m_stopPipe[1], reinterpret_cast<const uint8_t *>("x"), 1);
    m_thread.join();
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    ::close(m_slaveKeepAlive);
    ::close(m_master);
}

void PtyHost::sendWakeByteAfter(double delaySeconds)
{
    // For example, a delay of 0.5 s sets the wake time to now plus 500000000 ns. The store is
    // atomic because run() reads it on the other thread.
    m_wakeAtNs = nowNs() + int64_t(delaySeconds * 1e9);
    // Wakes the device thread so that it waits for the new time.
    writeAll(m_stopPipe[1], reinterpret_cast<const uint8_t *>("k"), 1);
}

void PtyHost::run()
{
    const int64_t byteNs = int64_t(ByteSeconds * 1e9);
    for (;;) {
        int timeoutMs = -1;
        const int64_t wake = m_wakeAtNs;
        if (wake != 0)
            timeoutMs = int(std::max<int64_t>(0, (wake - nowNs()) / 1000000));
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        poll(fds, 2, timeoutMs);
        if (fds[1].revents) {
            uint8_t command = 0;
            // Any byte other than 'x' only restarts the loop, so a newly set wake time is picked
            // up. A failed read ends the thread as well.
            if (::read(m_stopPipe[0], &command, 1) != 1 || command == 'x')
                return;
            continue;
        }
        if (wake != 0 && nowNs() >= wake) {
            // The wake byte is one-shot: clearing the time before writing means it is sent only
            // once.
            m_wakeAtNs = 0;
            const uint8_t byte = 0;
            ++m_sent;
            writeAll(m_master, &byte, 1);
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        uint8_t buf[256];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            continue;
        const int64_t arrived = nowNs();
        const auto replies = m_device.receive(buf, size_t(n));
        // The request bytes took their line time to come in.
        int64_t t = arrived + (m_realTime ? n * byteNs : 0);
        for (const auto &reply : replies) {
            // Counted before they go, so that a reader never sees more than the count.
            if (m_realTime) {
                // The device's processing time comes first. Then each byte is written a line time
                // after the previous one, against the running absolute time t.
                t += int64_t(reply.processingSeconds * 1e9);
                for (const uint8_t b : reply.bytes) {
                    t += byteNs;
                    sleepUntilNs(t);
                    ++m_sent;
                    writeAll(m_master, &b, 1);
                }
            } else {
                m_sent += long(reply.bytes.size());
                writeAll(m_master, reply.bytes.data(), reply.bytes.size());
            }
        }
    }
}

SocketHost::SocketHost(DeviceSimulator &device, const std::string &path, bool realTime)
    : m_device(device)
    , m_path(path)
    , m_realTime(realTime)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for the terminating NUL. addr is zero-initialised, so copying only
    // the path's bytes leaves that NUL in place.
    if (path.size() >= sizeof addr.sun_path)
        throw std::runtime_error("socket path too long");
    std::memcpy(addr.sun_path, path.data(), path.size());
    ::unlink(path.c_str());
    // A sequenced-packet socket keeps message boundaries, so each recv returns exactly one
    // request.
    m_listen = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || listen(m_listen, 4) != 0 || pipe2(m_stopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("no socket");
    m_thread = std::thread([this] { run(); });
}

SocketHost::~SocketHost()
{
    writeAll(m_stopPipe[1], reinterpret_cast<const uint8_t *>("x"), 1);
    m_thread.join();
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    ::close(m_listen);
    ::unlink(m_path.c_str());
}

void SocketHost::delayReply(int code, double seconds)
{
    // The code is stored after the delay. When run() sees the matching code, the delay for it is
    // already in place.
    m_delayNs = int64_t(seconds * 1e9);
    m_delayCode = code;
}

bool SocketHost::pause(double seconds)
{
    pollfd p{m_stopPipe[0], POLLIN, 0};
    const auto ns = int64_t(seconds * 1e9);
    const timespec timeout{time_t(ns / 1000000000), long(ns % 1000000000)};
    // ppoll returns 0 only when the whole time passes. A byte in the stop pipe, or an error, makes
    // pause return false and run() stop.
    return ppoll(&p, 1, &timeout, nullptr) == 0;
}

void SocketHost::run()
{
    int client = -1;
    for (;;) {
        // Only one client is served at a time; while one is connected, the listening socket is not
        // polled.
        pollfd fds[2] = {{client >= 0 ? client : m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents)
            break;
        if (client < 0) {
            // If accept fails, client stays -1 and the next pass polls the listening socket again.
            client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        // A request is read into at most 8 zeroed bytes. A shorter one leaves zeros behind it, and
        // a longer one is cut off by recv.
        uint8_t in[8] = {};
        const ssize_t n = recv(client, in, sizeof in, 0);
        if (n <= 0) {
            ::close(client);
            client = -1;
            continue;
        }
        double processing = 0;
        const auto out = m_device.control(in, &processing);
        // When control gives no reply, nothing is sent and the client simply gets no answer.
        if (!out)
            continue;
        if (m_realTime && processing > 0) {
            if (!pause(processing))
                break;
            m_processingNs += int64_t(processing * 1e9);
        }
        // in[1] is the command code and is never -1, so no delay applies while none is set.
        // Resetting the code before pausing makes the delay one-shot.
        if (m_delayCode.load() == in[1]) {
            m_delayCode = -1;
            if (!pause(double(m_delayNs.load()) * 1e-9))
                break;
        }
        send(client, out->data(), out->size(), MSG_NOSIGNAL);
        // The count rises only after send, so a test waiting for repliesSent to grow knows the
        // late reply is already on the socket.
        ++m_sent;
    }
    if (client >= 0)
        ::close(client);
}

} // namespace sim
