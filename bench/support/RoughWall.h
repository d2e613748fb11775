#pragma once

// The magic wand's benchmark picture: a 6000 x 4000 textured wall with thousands of dark
// windows and single dark specks; the pixel at kRoughWallClick has the wall's own
// colour. The grain is +-grain on each channel: 12 lies wholly within the default
// tolerance of 20, 22 straddles it (about a quarter of the pixels rejected one by one,
// the speckled band a textured wall gives at the default tolerance). Seeded.

#include <QImage>
#include <QPoint>

#include <algorithm>
#include <random>
#include <vector>

namespace tw::bench {

constexpr int kRoughWallWidth = 6000;
constexpr int kRoughWallHeight = 4000;
constexpr QPoint kRoughWallClick(3001, 1999);
constexpr int kSmoothGrain = 12;
constexpr int kRoughGrain = 22;

inline QImage makeRoughWall(int grain)
{
    QImage image(kRoughWallWidth, kRoughWallHeight, QImage::Format_RGB32);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> noise(-grain, grain);
    for (int y = 0; y < kRoughWallHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kRoughWallWidth; ++x)
            line[x] = qRgb(180 + noise(random), 150 + noise(random), 120 + noise(random));
    }
    // Windows: dark panes with a frame, scattered over the wall.
    std::uniform_int_distribution<int> wx(0, kRoughWallWidth - 60), wy(0, kRoughWallHeight - 80), size(8, 50);
    for (int i = 0; i < 3000; ++i) {
        const int x0 = wx(random), y0 = wy(random), w = size(random), h = size(random);
        for (int y = y0; y < y0 + h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = x0; x < x0 + w; ++x)
                line[x] = qRgb(40, 60, 90);
        }
    }
    // Specks: single pixels far from the wall's colour.
    std::uniform_int_distribution<int> sx(0, kRoughWallWidth - 1), sy(0, kRoughWallHeight - 1);
    for (int i = 0; i < 20000; ++i)
        image.setPixel(sx(random), sy(random), qRgb(20, 20, 20));
    image.setPixel(kRoughWallClick, qRgb(180, 150, 120));
    return image;
}

// A blotchy wall of the same size: the wall's colour stained in soft blotches (each
// channel moved by up to +-45 over some hundred pixels) with a fine grain (+-6) on
// top, its windows and specks as on the rough wall. At the default tolerance the wand
// takes the pixels of the blotches near the wall's colour: large patches with ragged
// edges and holes, the shape a stained or weathered wall gives. The click's surroundings
// are unstained. Seeded.
inline QImage makeBlotchyWall()
{
    QImage image = makeRoughWall(0);
    std::mt19937 random(20261216);
    constexpr int kCell = 150;
    const int cols = kRoughWallWidth / kCell + 2, rows = kRoughWallHeight / kCell + 2;
    std::uniform_int_distribution<int> stain(-45, 45), grain(-6, 6);
    std::vector<int> field(std::size_t(cols * rows));
    for (int &v : field)
        v = stain(random);
    const auto at = [&](int x, int y) {
        const double fx = double(x) / kCell, fy = double(y) / kCell;
        const int cx = int(fx), cy = int(fy);
        const double ax = fx - cx, ay = fy - cy;
        const auto f = [&](int i, int j) { return double(field[std::size_t(j * cols + i)]); };
        return (f(cx, cy) * (1 - ax) + f(cx + 1, cy) * ax) * (1 - ay)
               + (f(cx, cy + 1) * (1 - ax) + f(cx + 1, cy + 1) * ax) * ay;
    };
    const double atClick = at(kRoughWallClick.x(), kRoughWallClick.y());
    const QRgb wall = qRgb(180, 150, 120);
    for (int y = 0; y < kRoughWallHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kRoughWallWidth; ++x) {
            if (line[x] != wall)
                continue; // a window or a speck
            const int s = int(at(x, y) - atClick);
            const auto channel = [&](int base) { return std::clamp(base + s + grain(random), 0, 255); };
            line[x] = qRgb(channel(180), channel(150), channel(120));
        }
    }
    image.setPixel(kRoughWallClick, wall);
    return image;
}

} // namespace tw::bench
