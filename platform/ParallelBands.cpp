#include "ParallelBands.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace tw {

void forEachBand(int begin, int end, int grain, const std::function<void(int, int)> &work)
{
    const long long rows = (long long)end - begin;
    if (rows <= 0)
        return;
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = std::max(1, pool->maxThreadCount());
    // A few bands per thread even out threads that start late or run slow.
    const long long bands = std::clamp<long long>(rows / std::max(1, grain), 1, 4LL * threads);
    if (bands == 1 || threads == 1) {
        work(begin, end);
        return;
    }

    std::atomic<long long> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    std::exception_ptr failure;
    const auto drain = [&] {
        for (long long k; (k = next.fetch_add(1)) < bands;) {
            try {
                work(int(begin + rows * k / bands), int(begin + rows * (k + 1) / bands));
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    // Only threads that are free now are taken: waiting for a busy pool (or for a pool
    // this very call runs on) could stall or deadlock, and the calling thread does every
    // band nobody else takes.
    for (long long helper = 0; helper < std::min<long long>(threads, bands) - 1; ++helper) {
        {
            const std::lock_guard lock(mutex);
            ++running;
        }
        const bool started = pool->tryStart([&] {
            drain();
            const std::lock_guard lock(mutex);
            if (--running == 0)
                finished.notify_all();
        });
        if (!started) {
            const std::lock_guard lock(mutex);
            --running;
            break;
        }
    }
    drain();
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return running == 0; });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tw
