#pragma once

// The recolouring benchmarks' scene: a 6000 x 4000 photograph of a plastered wall
// (13.5 megapixels) with a jagged outline, windows and thousands of small holes, and the
// wall's region. Built once per program, seeded.

#include "Regions.h"

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace tw::bench {

constexpr int kWallWidth = 6000;
constexpr int kWallHeight = 4000;

struct WallScene
{
    QImage photo;
    QRegion wall;
    std::size_t wallPixels = 0;
};

// A plastered wall with a jagged outline, a grid of windows with ragged frames and
// seven thousand small holes (vents, flaking), in front of sky and ground. Seeded.
inline WallScene makeWallScene()
{
    WallScene s;
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> jitter(-3, 3);

    struct Blob
    {
        int cx, cy, r;
    };
    std::vector<Blob> blobs;
    std::uniform_int_distribution<int> bx(300, kWallWidth - 300), by(400, kWallHeight - 400), br(4, 16);
    for (int k = 0; k < 7000; ++k)
        blobs.push_back({bx(rng), by(rng), br(rng)});
    std::sort(blobs.begin(), blobs.end(), [](const Blob &a, const Blob &b) { return a.cy - a.r < b.cy - b.r; });

    // Spans of the wall row by row: [left, right) minus windows and blobs.
    std::vector<QRect> rects;
    const int top = 250, bottom = 3850;
    std::vector<std::pair<int, int>> holes;
    for (int y = top; y < bottom; ++y) {
        const int left = 150 + jitter(rng) + int(20 * std::sin(y * 0.01));
        const int right = kWallWidth - 150 + jitter(rng);
        holes.clear();
        for (int wy = 0; wy < 6; ++wy) {
            const int y0 = 450 + wy * 560, y1 = y0 + 300;
            if (y < y0 || y >= y1)
                continue;
            for (int wx = 0; wx < 9; ++wx) {
                const int x0 = 400 + wx * 620;
                holes.emplace_back(x0 + jitter(rng), x0 + 330 + jitter(rng));
            }
        }
        for (const Blob &b : blobs) {
            if (b.cy - b.r > y)
                break;
            const int dy = y - b.cy;
            if (dy * dy > b.r * b.r)
                continue;
            const int half = int(std::sqrt(double(b.r * b.r - dy * dy)));
            holes.emplace_back(b.cx - half, b.cx + half + 1);
        }
        std::sort(holes.begin(), holes.end());
        int x = left;
        for (const auto &[h0, h1] : holes) {
            if (h0 > x)
                rects.emplace_back(QPoint(x, y), QPoint(std::min(h0, right) - 1, y));
            x = std::max(x, h1);
            if (x >= right)
                break;
        }
        if (x < right)
            rects.emplace_back(QPoint(x, y), QPoint(right - 1, y));
    }
    s.wall = tw::regionFromRects(std::span<const QRect>(rects));
    for (const QRect &r : s.wall)
        s.wallPixels += std::size_t(r.width()) * std::size_t(r.height());

    // Plaster: a warm base with grain and soft shading; the holes dark, the rest sky
    // and ground. Colours come from the region so that the picture matches the wall.
    s.photo = QImage(kWallWidth, kWallHeight, QImage::Format_RGB32);
    std::vector<std::uint8_t> inside = tw::regionMask(s.wall, kWallWidth, kWallHeight);
    std::uniform_int_distribution<int> grain(-18, 18);
    for (int y = 0; y < kWallHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(s.photo.scanLine(y));
        const std::uint8_t *in = inside.data() + std::size_t(y) * kWallWidth;
        for (int x = 0; x < kWallWidth; ++x) {
            const int shade = int(30 * std::sin(x * 0.002) + 20 * std::cos(y * 0.003));
            const int g = grain(rng);
            if (in[x])
                line[x] = qRgb(std::clamp(190 + shade + g, 0, 255), std::clamp(172 + shade + g, 0, 255),
                               std::clamp(140 + shade + g, 0, 255));
            else if (y < 250)
                line[x] = qRgb(120 + (g & 7), 170 + (g & 7), 230);
            else
                line[x] = qRgb(std::clamp(40 + g, 0, 255), std::clamp(45 + g, 0, 255), std::clamp(50 + g, 0, 255));
        }
    }
    return s;
}

inline const WallScene &wallScene()
{
    static const WallScene s = makeWallScene();
    return s;
}

} // namespace tw::bench
