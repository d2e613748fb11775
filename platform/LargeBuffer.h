#pragma once

#include <cstddef>
#include <new>

namespace tw {

// Memory for a picture-sized buffer. Each page of fresh memory costs a fault on first
// touch, and a 24-megapixel picture has tens of thousands of them: large buffers ask
// the kernel for huge pages (where it grants them) to take a fault per 2 MB instead.
// Throws std::bad_alloc when the memory is not there.
void *allocateLarge(std::size_t bytes);
// Frees what allocateLarge gave (null is allowed).
void freeLarge(void *buffer) noexcept;

// A standard allocator over allocateLarge, for containers that may grow to the size of
// a picture (the rectangles of a speckled area: tens of megabytes).
template <typename T>
struct TLargeAllocator
{
    using value_type = T;

    TLargeAllocator() noexcept = default;
    template <typename U>
    TLargeAllocator(const TLargeAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t) noexcept { freeLarge(p); }
    friend bool operator==(const TLargeAllocator &, const TLargeAllocator &) noexcept { return true; }
};

} // namespace tw
