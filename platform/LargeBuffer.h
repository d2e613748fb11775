#pragma once

#include <cstddef>

namespace tw {

// Memory for a picture-sized buffer. Each page of fresh memory costs a fault on first
// touch, and a 24-megapixel picture has tens of thousands of them: large buffers ask
// the kernel for huge pages (where it grants them) to take a fault per 2 MB instead.
// Throws std::bad_alloc when the memory is not there.
void *allocateLarge(std::size_t bytes);
// Frees what allocateLarge gave (null is allowed).
void freeLarge(void *buffer) noexcept;

} // namespace tw
