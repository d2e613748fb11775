#include "Clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <poll.h>

namespace vnx {

int64_t MonotonicClock::nowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void MonotonicClock::sleepUntil(int64_t deadlineUs)
{
    timespec ts{};
    ts.tv_sec = deadlineUs / 1000000;
    ts.tv_nsec = (deadlineUs % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

bool MonotonicClock::waitReadable(int fd, int64_t deadlineUs)
{
    for (;;) {
        const int64_t left = deadlineUs - nowUs();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        // Rounded up so that a wait never ends a fraction of a millisecond early;
        // in slices of a minute, since poll takes an int.
        const int r = poll(&p, 1, int(std::min<int64_t>((left + 999) / 1000, 60000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace vnx
