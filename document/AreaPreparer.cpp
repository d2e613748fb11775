/*
 * Builds prepared areas in the background and hands each one out once. A single job on Qt's global
 * pool takes queued items in list order and builds each one outside the lock, working on copies of
 * its region and picture. The preparer and that job share one TState through a shared_ptr, so the
 * state stays alive while the job finishes even after the preparer has dropped it. Each item goes
 * from Queued to Building to Built under the mutex. Erasing an item from the list is how it is
 * handed over or dropped. The condition variable wakes callers that are waiting on an item being
 * built.
 */
#include "AreaPreparer.h"

#include "PreparedArea.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

enum class TStage { Queued, Building, Built };

struct TItem
{
    TAreaPreparer::Key key = 0;
    QRegion region;
    TStage stage = TStage::Queued;
    // Stays null when building threw.
    std::shared_ptr<const TPreparedArea> prepared;
};

} // namespace

struct TAreaPreparer::TState
{
    mutable std::mutex mutex;
    std::condition_variable built;
    QImage original;
    std::vector<TItem> items;
    // run returns at its next pick once this is set, so at most the area it is building is still
    // finished.
    bool cancelled = false;

    // Builds the queued areas one by one until none is left or the work is dropped.
    void run()
    {
        for (;;) {
            QRegion region;
            Key key = 0;
            QImage picture;
            {
                const std::lock_guard lock(mutex);
                const auto next = std::find_if(items.begin(), items.end(), [](const TItem &i) { return i.stage == TStage::Queued; });
                if (cancelled || next == items.end())
                    return;
                next->stage = TStage::Building;
                key = next->key;
                region = next->region;
                picture = original;
            }
            std::shared_ptr<const TPreparedArea> prepared;
            try {
                prepared = std::make_shared<const TPreparedArea>(region, picture);
            } catch (...) {
                // Whoever takes the area builds it and meets the failure there.
            }
            const std::lock_guard lock(mutex);
            // The list may have changed while unlocked, so the item is found again by key. If
            // take, cancel or stop erased it meanwhile, the result is dropped.
            const auto item = std::find_if(items.begin(), items.end(), [&](const TItem &i) { return i.key == key; });
            if (item != items.end() && item->stage == TStage::Building) {
                item->stage = TStage::Built;
                item->prepared = std::move(prepared);
            }
            // Wakes every waiting take, since each one rechecks its own item.
            built.notify_all();
        }
    }
};

TAreaPreparer::TAreaPreparer() = default;

TAreaPreparer::~TAreaPreparer()
{
    cancel();
}

void TAreaPreparer::start(const QImage &original, std::vector<std::pair<Key, QRegion>> areas)
{
    cancel();
    if (areas.empty() || original.isNull())
        return;
    // A fresh state for each start, so a job still running for an earlier start never writes into
    // the new list.
    auto state = std::make_shared<TState>();
    state->original = original;
    state->items.reserve(areas.size());
    for (auto &[key, region] : areas)
        state->items.push_back({key, std::move(region), TStage::Queued, nullptr});
    m_state = state;
    // The pool's own thread, so that the pool waits for it when the program ends; the
    // bands inside each area take whatever other threads are free.
    QThreadPool::globalInstance()->start([state] { state->run(); });
}

std::shared_ptr<const TPreparedArea> TAreaPreparer::take(Key key, const QRegion &region, const QImage &original)
{
    return take(key, region, original, true);
}

std::shared_ptr<const TPreparedArea> TAreaPreparer::takeBuilt(Key key, const QRegion &region, const QImage &original)
{
    return take(key, region, original, false);
}

std::shared_ptr<const TPreparedArea> TAreaPreparer::take(Key key, const QRegion &region, const QImage &original, bool wait)
{
    const std::shared_ptr<TState> state = m_state;
    if (!state)
        return nullptr;
    std::unique_lock lock(state->mutex);
    // Another picture than the one started on gives nothing.
    if (state->original.cacheKey() != original.cacheKey())
        return nullptr;
    const auto find = [&] {
        return std::find_if(state->items.begin(), state->items.end(), [&](const TItem &i) { return i.key == key; });
    };
    auto item = find();
    if (item == state->items.end() || (!wait && item->stage != TStage::Built))
        return nullptr;
    if (item->stage == TStage::Building) {
        // Half done already: quicker to wait than to begin again beside it.
        state->built.wait(lock, [&] { item = find(); return item == state->items.end() || item->stage != TStage::Building; });
        if (item == state->items.end())
            return nullptr;
    }
    // A Queued item is also erased here: the caller builds it, the job no longer picks it up, and
    // prepared is null.
    std::shared_ptr<const TPreparedArea> prepared = std::move(item->prepared);
    state->items.erase(item);
    // The region or picture may no longer match what the area was built for.
    if (prepared && !prepared->isFor(region, original))
        prepared.reset();
    return prepared;
}

void TAreaPreparer::cancel()
{
    // Later calls see no state, and the job keeps its own reference until its next pick.
    const std::shared_ptr<TState> state = std::exchange(m_state, nullptr);
    if (!state)
        return;
    const std::lock_guard lock(state->mutex);
    state->cancelled = true;
    state->items.clear();
    state->built.notify_all();
}

void TAreaPreparer::stop()
{
    const std::shared_ptr<TState> state = m_state;
    if (!state)
        return;
    const std::lock_guard lock(state->mutex);
    state->cancelled = true;
    // Erasing the item being built makes run drop its result when it finishes, and the notify
    // frees anyone waiting on it.
    std::erase_if(state->items, [](const TItem &i) { return i.stage != TStage::Built; });
    state->built.notify_all();
}

bool TAreaPreparer::isBusy() const
{
    const std::shared_ptr<TState> state = m_state;
    if (!state)
        return false;
    const std::lock_guard lock(state->mutex);
    return std::any_of(state->items.begin(), state->items.end(), [](const TItem &i) { return i.stage != TStage::Built; });
}

std::size_t TAreaPreparer::builtBytes() const
{
    const std::shared_ptr<TState> state = m_state;
    if (!state)
        return 0;
    const std::lock_guard lock(state->mutex);
    std::size_t bytes = 0;
    for (const TItem &item : state->items) {
        if (item.prepared)
            bytes += item.prepared->memoryBytes();
    }
    return bytes;
}
