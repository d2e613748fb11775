/*
 * Checks FitRectangle against a table of boxes and picture sizes: the result keeps the picture's
 * aspect ratio inside the box, and a zero width gives an empty rectangle.
 */
#include "FitRectangle.h"

#include <gtest/gtest.h>

using tw::ExclusiveRect;

TEST(FitRectangle, FitsWithTheAspectRatioKept)
{
    struct Row { ExclusiveRect box; int w, h; ExclusiveRect fit; };
    // For example, in a 96 box a 400x300 picture scales to 96x72, which leaves 24 rows, 12 above
    // and 12 below: {0, 12, 96, 84}.
    const Row rows[] = {
        {{0, 0, 96, 96}, 400, 300, {0, 12, 96, 84}},
        {{0, 0, 96, 96}, 300, 400, {12, 0, 84, 96}},
        {{0, 0, 96, 96}, 50, 50, {0, 0, 96, 96}},
        {{0, 0, 256, 256}, 6000, 4000, {0, 42, 256, 212}},
        {{0, 0, 128, 64}, 100, 100, {32, 0, 96, 64}},
        {{10, 20, 110, 70}, 100, 100, {35, 20, 85, 50}}, // bottom is the box's height
        {{0, 0, 96, 96}, 1, 1000, {47, 0, 47, 96}},       // thinner than a pixel
        // Offsets truncated in extended precision: 32 / 60 * 45 is just under 24.
        {{0, 0, 32, 32}, 45, 60, {3, 0, 27, 32}},
        {{0, 0, 32, 32}, 60, 45, {0, 3, 32, 27}},
        {{0, 0, 32, 32}, 165, 240, {4, 0, 26, 32}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FitRectangle(row.box, row.w, row.h), row.fit) << row.w << "x" << row.h;
    // With a zero width the result is all zero, whatever the box.
    EXPECT_EQ(FitRectangle({0, 0, 96, 96}, 0, 10), (ExclusiveRect{0, 0, 0, 0}));
}
