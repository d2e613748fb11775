#include "ParallelBands.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <stdexcept>
#include <vector>

TEST(ParallelBands, EveryRowOnceInBandsOfAtLeastTheGrain)
{
    struct Row
    {
        int begin, end, grain;
    } rows[] = {{0, 0, 8}, {5, 3, 8}, {0, 1, 8}, {0, 7, 8}, {0, 1000, 8}, {-40, 2500, 32}, {10, 4000, 1}, {0, 100, 0}};
    for (const Row &r : rows) {
        std::vector<std::atomic<int>> seen(std::size_t(std::max(0, r.end - r.begin)));
        std::atomic<int> smallBands{0};
        tw::forEachBand(r.begin, r.end, r.grain, [&](int first, int last) {
            if (last - first < r.grain && last - first < r.end - r.begin)
                ++smallBands;
            for (int y = first; y < last; ++y)
                ++seen[std::size_t(y - r.begin)];
        });
        for (std::size_t k = 0; k < seen.size(); ++k)
            ASSERT_EQ(seen[k].load(), 1) << r.begin << ".." << r.end << " row " << k;
        EXPECT_EQ(smallBands.load(), 0) << r.begin << ".." << r.end;
    }
}

TEST(ParallelBands, AFailingBandFailsTheCallAfterTheOthersFinish)
{
    std::atomic<int> rows{0};
    std::atomic<int> failedRows{0};
    EXPECT_THROW(tw::forEachBand(0, 4096, 16,
                                 [&](int first, int last) {
                                     if (first == 0) {
                                         failedRows = last - first;
                                         throw std::runtime_error("band");
                                     }
                                     rows += last - first;
                                 }),
                 std::runtime_error);
    ASSERT_GT(failedRows.load(), 0);
    EXPECT_EQ(rows.load() + failedRows.load(), 4096); // every other band ran to its end
}

// The pool's every thread is taken: a call from outside it does the work itself, and a
// call from each of its threads (bands inside bands) neither waits for a free thread nor
// for itself.
TEST(ParallelBands, ABusyPoolNeitherStallsNorDeadlocksACall)
{
    constexpr int threads = 4;
    QThreadPool *pool = QThreadPool::globalInstance();
    const int saved = pool->maxThreadCount();
    pool->setMaxThreadCount(threads);
    // Shared with the pool's jobs, which would outlive a failed test.
    struct State
    {
        std::latch busy{threads};
        std::latch release{1};
        std::atomic<int> rows{0};
        std::atomic<int> calls{0};
    };
    const auto state = std::make_shared<State>();
    for (int t = 0; t < threads; ++t)
        pool->start([state] {
            state->busy.count_down();
            state->release.wait();
            tw::forEachBand(0, 4096, 16, [&](int first, int last) { state->rows += last - first; });
            ++state->calls;
        });
    state->busy.wait();
    std::atomic<int> outside{0};
    std::set<std::thread::id> workers;
    std::mutex mutex;
    tw::forEachBand(0, 4096, 16, [&](int first, int last) {
        outside += last - first;
        const std::lock_guard lock(mutex);
        workers.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(outside.load(), 4096);
    EXPECT_EQ(workers, std::set<std::thread::id>{std::this_thread::get_id()});
    state->release.count_down();
    // A deadlock would never end: the bound only turns it into a failure.
    const bool done = pool->waitForDone(120000);
    pool->setMaxThreadCount(saved);
    ASSERT_TRUE(done);
    EXPECT_EQ(state->calls.load(), threads);
    EXPECT_EQ(state->rows.load(), threads * 4096);
}
