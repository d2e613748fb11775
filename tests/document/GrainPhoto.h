#pragma once

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>

// A photograph-like picture: smooth shading with grain, so that the analysis finds
// real peaks.
inline QImage grainPhoto(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = rng.bounded(-15, 16);
            const int base = 60 + (x * 3 / 7 + y / 2) % 150;
            line[x] = qRgb(std::clamp(base + g, 0, 255), std::clamp(base + 20 + g, 0, 255), std::clamp(base - 10 + g, 0, 255));
        }
    }
    return image;
}
