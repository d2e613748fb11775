#pragma once

#include <functional>

namespace tw {

// Long work away from the GUI thread (reading and decoding a picture) asks between its
// steps whether it is still wanted. A scope adds a condition to the thread that makes
// it, for as long as it lives (scopes nest); the work stops with EAbort once any
// condition of its thread holds. Work outside every scope always runs to its end.
class TStopScope
{
public:
    // `stopped` is called on this thread, often (between rows): keep it cheap.
    explicit TStopScope(std::function<bool()> stopped);
    ~TStopScope();
    TStopScope(const TStopScope &) = delete;
    TStopScope &operator=(const TStopScope &) = delete;

private:
    friend bool stopRequested() noexcept;

    std::function<bool()> m_stopped;
    const TStopScope *m_outer;
};

// Whether a scope of this thread asks its work to stop.
bool stopRequested() noexcept;
// Throws EAbort when stopRequested().
void throwIfStopRequested();

} // namespace tw
