#include "TermiosLine.h"

#include "Clock.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vnx {

std::unique_ptr<TermiosLine> TermiosLine::open(const std::string &path, Clock &clock)
{
    // Non-blocking: reads are bounded by deadlines, and opening must not wait for
    // carrier on a real port.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    termios tio{};
    // TIOCEXCL keeps other processes out while the device is ours.
    if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return nullptr;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, B9600) != 0 || cfsetospeed(&tio, B9600) != 0
        || tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return nullptr;
    }
    tcflush(fd, TCIOFLUSH);
    return std::unique_ptr<TermiosLine>(new TermiosLine(fd, clock));
}

TermiosLine::TermiosLine(int fd, Clock &clock)
    : m_fd(fd)
    , m_clock(clock)
{
}

TermiosLine::~TermiosLine()
{
    // The exclusive mark outlives this descriptor while others hold the device.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
}

bool TermiosLine::setModemLines(bool dtr, bool rts)
{
    bool ok = true;
    // DTR first, then RTS, each on its own.
    for (const int line : {TIOCM_DTR, TIOCM_RTS}) {
        const bool on = line == TIOCM_DTR ? dtr : rts;
        if (ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0)
            ok = false;
    }
    return ok;
}

bool TermiosLine::write(const uint8_t *data, size_t size, int64_t deadlineUs)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const int64_t left = deadlineUs - m_clock.nowUs();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        poll(&p, 1, int(std::min<int64_t>((left + 999) / 1000, 60000)));
    }
    return true;
}

long TermiosLine::readSome(uint8_t *data, size_t size, int64_t deadlineUs)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, data, size);
        if (n > 0)
            return long(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        // With VMIN = VTIME = 0 a read of 0 means nothing is waiting, or that the
        // line hung up: that one stays readable with nothing to read, for good.
        if (n == 0 && hungUp())
            return -1;
        if (m_clock.nowUs() >= deadlineUs || !m_clock.waitReadable(m_fd, deadlineUs))
            return 0;
    }
}

bool TermiosLine::hungUp() const
{
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TermiosLine::flushInput()
{
    tcflush(m_fd, TCIFLUSH);
}

bool TermiosLine::abortOutput()
{
    return tcflush(m_fd, TCOFLUSH) == 0;
}

} // namespace vnx
