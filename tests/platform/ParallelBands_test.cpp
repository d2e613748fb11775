#include "ParallelBands.h"

#include <gtest/gtest.h>

#include <atomic>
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
    EXPECT_THROW(tw::forEachBand(0, 4096, 16,
                                 [&](int first, int last) {
                                     if (first == 0)
                                         throw std::runtime_error("band");
                                     rows += last - first;
                                 }),
                 std::runtime_error);
    EXPECT_GT(rows.load(), 0);
}
