#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tw {

// Faults in the pages of a fresh buffer on threads of its own, from the front, while
// the caller's thread fills it from the front: the filling thread then finds its pages
// there, and the kernel's zeroing of fresh memory (on some machines as costly as the
// filling itself) runs beside it instead of before each page is written. What the
// buffer holds is never changed. Small buffers, and kernels that cannot fault in
// without writing, are left as they are. The destructor stops the helpers and waits
// for them.
class TPrefaultAhead
{
public:
    TPrefaultAhead(void *memory, std::size_t bytes, int threads = 2);
    ~TPrefaultAhead();
    TPrefaultAhead(const TPrefaultAhead &) = delete;
    TPrefaultAhead &operator=(const TPrefaultAhead &) = delete;

private:
    void run();

    char *m_memory;
    std::size_t m_bytes;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace tw
