/*
 * Each thread's live scopes form a chain, newest first; a destructor restores the outer scope, so
 * scopes must end in reverse order of making.
 */
#include "StopScope.h"

#include "Exception.h"

#include <utility>

namespace tw {

namespace {

thread_local const TStopScope *innermost = nullptr;

} // namespace

TStopScope::TStopScope(std::function<bool()> stopped)
    : m_stopped(std::move(stopped))
    , m_outer(innermost)
{
    innermost = this;
}

TStopScope::~TStopScope()
{
    innermost = m_outer;
}

bool stopRequested() noexcept
{
    // Any scope's condition can stop the work; a scope with an empty condition never does.
    for (const TStopScope *scope = innermost; scope; scope = scope->m_outer) {
        try {
            if (scope->m_stopped && scope->m_stopped())
                return true;
        } catch (...) {
            // A condition that cannot be asked does not stop the work.
        }
    }
    return false;
}

void throwIfStopRequested()
{
    if (stopRequested())
        throw EAbort();
}

} // namespace tw
