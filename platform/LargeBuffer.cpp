#include "LargeBuffer.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tw {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

} // namespace

void *allocateLarge(std::size_t bytes)
{
    if (bytes < kHugePage) {
        void *p = std::malloc(bytes == 0 ? 1 : bytes);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    // Whole huge pages, aligned to one, so that every page can be a huge one.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void *p = std::aligned_alloc(kHugePage, rounded);
    if (!p)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // Advice only: without huge pages the memory works as any other.
    ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void freeLarge(void *buffer) noexcept
{
    std::free(buffer);
}

} // namespace tw
