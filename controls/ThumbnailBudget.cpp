/*
 * Admits thumbnail work against a byte limit. Acquire waits under the mutex until a cost fits and
 * hands out a ticket; the ticket's release returns its bytes through give, which wakes the
 * waiters.
 */
#include "ThumbnailBudget.h"

#include <QDeadlineTimer>

#include <utility>

TThumbnailBudget &TThumbnailBudget::Instance()
{
    static TThumbnailBudget budget;
    return budget;
}

qint64 TThumbnailBudget::Limit() const
{
    QMutexLocker lock(&m_mutex);
    return m_limit;
}

void TThumbnailBudget::SetLimit(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_limit = bytes;
    // Waiters are woken to check again against the new limit.
    m_freed.wakeAll();
}

TThumbnailBudget::TTicket TThumbnailBudget::Acquire(qint64 cost, const std::function<bool()> &stale)
{
    constexpr int kAskStaleMs = 50;
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (stale && stale())
            return {};
        // With a 256 MiB limit, pictures of 100 and 120 MiB run together while a 50 MiB one waits.
        // A 300 MiB picture takes the large slot with no bytes counted.
        if (cost > m_limit) {
            if (!m_largeHeld) {
                m_largeHeld = true;
                return TTicket(this, 0, true);
            }
        } else if (m_held + cost <= m_limit) {
            m_held += cost;
            return TTicket(this, cost, false);
        }
        // The wait is timed so that stale is asked again even when nothing is freed.
        m_freed.wait(&m_mutex, QDeadlineTimer(kAskStaleMs));
    }
}

void TThumbnailBudget::give(qint64 bytes, bool large) noexcept
{
    QMutexLocker lock(&m_mutex);
    m_held -= bytes;
    if (large)
        m_largeHeld = false;
    m_freed.wakeAll();
}

TThumbnailBudget::TTicket::TTicket(TTicket &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(other.m_bytes), m_large(other.m_large)
{
}

TThumbnailBudget::TTicket &TThumbnailBudget::TTicket::operator=(TTicket &&other) noexcept
{
    if (this != &other) {
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = other.m_bytes;
        m_large = other.m_large;
    }
    return *this;
}

TThumbnailBudget::TTicket::~TTicket()
{
    release();
}

void TThumbnailBudget::TTicket::release() noexcept
{
    // m_budget is cleared first, so a released or moved-from ticket never gives its bytes back
    // twice.
    if (m_budget)
        std::exchange(m_budget, nullptr)->give(m_bytes, m_large);
}
