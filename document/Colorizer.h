#pragma once

#include "Color.h"

#include <QRegion>

#include <array>
#include <cstdint>

class QImage;
struct TAreaMasks;

// Luminance of a pixel, trunc(0.21 R + 0.71 G + 0.08 B), exact: the weights are the
// decimals themselves, so white is 255 and no channel mix is off by one.
constexpr int colorizeLuminance(int r, int g, int b) noexcept
{
    return (21 * r + 71 * g + 8 * b) / 100;
}

// An edge pixel: trunc(((255 - a) x o + a x n) / 255) per channel of two RGB32 pixels,
// exact for 0 <= a <= 255; opaque.
constexpr std::uint32_t colorizeBlend(std::uint32_t original, std::uint32_t recoloured, unsigned a) noexcept
{
    const unsigned keep = 255 - a;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned mixed = keep * ((original >> shift) & 0xFF) + a * ((recoloured >> shift) & 0xFF);
        out |= (mixed / 255) << shift;
    }
    return out;
}

// Recolours one area of a photograph with a colour while keeping its shading: Analyze
// finds the area's typical luminance, Recolor maps that luminance to the colour itself,
// darker and lighter pixels to darker and lighter versions of it, and blends the edge
// by the alpha mask. Pictures are QImage::Format_RGB32; masks come from BuildAreaMask
// for the same region and picture size. This is the plain form, one pass over the
// masks; TPreparedArea keeps what an area needs and recolours it again and again.
struct TColorizer
{
    QRegion Region;
    int Peak = 0;           // luminance where the smoothed histogram is highest
    int SecondPeak = 0;     // a second, lighter maximum; 0 when none
    bool HasSecondPeak = false;
    int Level70 = 0;        // luminance below which 70 % of the area's pixels lie

    // Records the region and studies the luminance of `original` inside it.
    void Analyze(const QRegion &region, const QImage &original, const TAreaMasks &masks);

    // Writes the area of `target` (the size of `original`) recoloured with `color`;
    // with clNone the area and its softened edge get the original pixels back.
    void Recolor(const QImage &original, QImage &target, const TAreaMasks &masks, TColor color) const;

    // The recoloured pixel of each luminance 0..255 (opaque RGB32).
    std::array<std::uint32_t, 256> RecolorTable(TColor color) const;
    // The luminance that receives the colour itself.
    int referenceLuminance() const noexcept;

    // The statistics from a luminance histogram of the area (Analyze's second half).
    void analyzeHistogram(const std::array<std::int64_t, 256> &histogram);
};
