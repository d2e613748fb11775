#pragma once

#include <cstdint>

namespace vnx {

// Monotonic time in microseconds. The serial time-outs and the wake-up waits are
// deadlines on this clock, so tests can run them on a clock that jumps.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual int64_t nowUs() = 0;
    virtual void sleepUntil(int64_t deadlineUs) = 0;
    // True when `fd` became readable before the deadline.
    virtual bool waitReadable(int fd, int64_t deadlineUs) = 0;
};

// CLOCK_MONOTONIC with absolute-deadline sleeps.
class MonotonicClock final : public Clock
{
public:
    int64_t nowUs() override;
    void sleepUntil(int64_t deadlineUs) override;
    bool waitReadable(int fd, int64_t deadlineUs) override;
};

} // namespace vnx
