#pragma once

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tw::bench {

// The floor a picture's work is measured against: one memcpy of `picture`'s pixels,
// in seconds, the best of fifteen.
inline double memcpyFloorSeconds(const QImage &picture)
{
    QImage copy(picture.size(), picture.format());
    double best = 1e9;
    for (int k = 0; k < 15; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(copy.bits(), picture.constBits(), std::size_t(picture.sizeInBytes()));
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (std::memcmp(copy.constBits(), picture.constBits(), std::size_t(picture.sizeInBytes())) != 0)
        std::abort();
    return best;
}

} // namespace tw::bench
