/*
 * One process-wide flag, set by RequestTermination and read by TerminationRequested; nothing here
 * ever clears it.
 */
#include "Termination.h"

#include <atomic>

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores the flag");

} // namespace

bool TerminationRequested() noexcept
{
    return requested.load(std::memory_order_acquire);
}

void RequestTermination() noexcept
{
    requested.store(true, std::memory_order_release);
}
