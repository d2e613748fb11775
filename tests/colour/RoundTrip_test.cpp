#include "ColorManager.h"
#include "XYZModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every screen colour survives its code: a document keeps its colours however often it
// is opened and saved. Split over threads to stay quick under the sanitizers too.
TEST(RoundTrip, EveryScreenColourSurvivesItsCode)
{
    constexpr int ColorCount = 1 << 24;
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    std::atomic<int> mismatches{0};
    std::atomic<int> firstMismatch{-1};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            QString code;
            int local = 0;
            for (int value = t; value < ColorCount; value += threads) {
                const TColor c(value);
                TColorManager::TColortoQOR(c, code, true);
                if (TColorManager::QORtoTColor(code, true) != c) {
                    ++local;
                    int expected = -1;
                    firstMismatch.compare_exchange_strong(expected, value);
                }
            }
            mismatches += local;
        });
    }
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(mismatches.load(), 0) << "first mismatch 0x" << std::hex << firstMismatch.load();
}

} // namespace
