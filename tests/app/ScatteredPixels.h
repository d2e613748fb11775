#pragma once

#include <QRegion>

#include <random>

// Scattered pixels and short runs, as a wand click on a textured wall leaves them: each
// pixel of `within` is in with a chance of `percent` in 100.
inline QRegion speckle(const QRect &within, unsigned seed, int percent)
{
    std::mt19937 rng(seed);
    QRegion region;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        QRegion row;
        for (int x = within.left(); x <= within.right(); ++x)
            if (int(rng() % 100) < percent)
                row += QRect(x, y, 1, 1);
        region += row;
    }
    return region;
}
