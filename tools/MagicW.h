#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <vector>

// The magic wand's computation: the 4-connected pixels around a clicked one whose red,
// green and blue each lie within a tolerance of a seed colour, as a region in picture
// pixels that holds every marked pixel and no other (holes included).
class TMagicW
{
public:
    // The marked pixels of one run: one bit per pixel, rows of wordsPerRow() 64-bit
    // words, bit x % 64 of word x / 64 for column x.
    struct TFill
    {
        std::vector<std::uint64_t> bits;
        int width = 0;
        int height = 0;
        // Bounding box of the marked pixels; null when none is marked.
        QRect bounds;
        std::int64_t count = 0;

        int wordsPerRow() const noexcept { return (width + 63) / 64; }
        const std::uint64_t *row(int y) const noexcept
        {
            return bits.data() + std::size_t(y) * std::size_t(wordsPerRow());
        }
        bool marked(int x, int y) const noexcept { return !bits.empty() && (row(y)[x >> 6] >> (x & 63) & 1u); }
    };

    // The wand's result for a click at (x, y) with the seed colour; none when the
    // point lies outside the picture or no pixel is marked. The seed pixel itself
    // counts only when a neighbour of it is accepted.
    static std::optional<QRegion> Run(const QImage &picture, int x, int y, int tolerance, QRgb seed);

    // The fill alone (a span fill: each row's run is marked at once).
    static TFill Fill(const QImage &picture, int x, int y, int tolerance, QRgb seed);
    // The region of a fill: each row's maximal runs, equal neighbouring rows merged.
    static QRegion RegionOf(const TFill &fill);
};
