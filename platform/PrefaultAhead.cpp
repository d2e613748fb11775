#include "PrefaultAhead.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tw {

namespace {

// A huge page: the unit the helpers take turns on.
constexpr std::size_t kStep = std::size_t(2) << 20;

} // namespace

TPrefaultAhead::TPrefaultAhead(void *memory, std::size_t bytes, int threads)
    : m_memory(static_cast<char *>(memory)), m_bytes(bytes)
{
#if defined(MADV_POPULATE_WRITE)
    if (!memory || bytes < 2 * kStep)
        return;
    for (int i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { run(); });
        } catch (...) {
            break; // no thread: the filling thread faults its pages itself
        }
    }
#else
    (void)threads;
#endif
}

TPrefaultAhead::~TPrefaultAhead()
{
    m_stop = true;
    for (std::thread &t : m_threads)
        t.join();
}

void TPrefaultAhead::run()
{
#if defined(MADV_POPULATE_WRITE)
    // The range is taken page-aligned: madvise wants its start so, and the part of a
    // page before the buffer's start is faulted in by the filling thread as ever.
    const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(m_memory);
    const std::uintptr_t alignedStart = (start + pageSize - 1) & ~std::uintptr_t(pageSize - 1);
    const std::uintptr_t end = start + m_bytes;
    while (!m_stop.load(std::memory_order_relaxed)) {
        const std::uintptr_t from = alignedStart + m_next.fetch_add(1, std::memory_order_relaxed) * kStep;
        if (from >= end)
            return;
        const std::size_t length = std::min<std::uintptr_t>(kStep, end - from);
        // Populating writable faults the pages in as a write would, without writing:
        // a page the filling thread has reached already is left as it is.
        if (::madvise(reinterpret_cast<void *>(from), length, MADV_POPULATE_WRITE) != 0) {
            m_stop = true; // not supported, or no memory: the filling thread faults as ever
            return;
        }
    }
#endif
}

} // namespace tw
