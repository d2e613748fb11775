#pragma once

#include <QRegion>

#include <cstdint>
#include <vector>

// The two per-pixel masks of one area over the whole picture, row-major
// (byte y * width + x).
struct TAreaMasks
{
    int width = 0;
    int height = 0;
    // The weight (0..255) with which a recoloured pixel replaces the original one:
    // 255 inside, 0 outside, in between along the softened edge.
    std::vector<std::uint8_t> alpha;
    // 1 for a pixel of the area, 0 otherwise.
    std::vector<std::uint8_t> inside;

    std::uint8_t alphaAt(int x, int y) const { return alpha[index(x, y)]; }
    std::uint8_t insideAt(int x, int y) const { return inside[index(x, y)]; }
    bool fits(int w, int h) const noexcept
    {
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        return w == width && h == height && alpha.size() == n && inside.size() == n;
    }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// Fills both masks for a width x height picture from the area's region (picture
// pixels), reusing the masks' storage. Pixels of the region outside the picture are
// dropped; the picture's last column and row belong to the area like any other.
// Jagged steps of the edge are softened by alpha ramps along the step and diagonal
// corners by partial weights.
void BuildAreaMask(TAreaMasks &masks, const QRegion &region, int width, int height);
