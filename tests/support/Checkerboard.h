#pragma once

#include "Regions.h"

#include <QRect>
#include <QRegion>

#include <span>
#include <vector>

// A region of more than `count` rectangles: single pixels in a checkerboard, 200 to a
// row from row `top` down (x below 400), whose rows never merge into one band. For
// tests that link the document library.
inline QRegion checkerboardRegion(qsizetype count, int top = 0)
{
    constexpr int perRow = 200;
    const int rows = int(count / perRow) + 1;
    std::vector<QRect> rects;
    rects.reserve(std::size_t(rows) * perRow);
    for (int y = top; y < top + rows; ++y) {
        for (int k = 0; k < perRow; ++k)
            rects.emplace_back(2 * k + (y & 1), y, 1, 1);
    }
    return tw::regionFromRects(std::span<const QRect>(rects));
}
