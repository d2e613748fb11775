#pragma once

#include "Color.h"
#include "Colorizer.h"

#include <QRect>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

class QImage;

// An area made ready for recolouring on one original picture: the pixels its colour
// reaches, as runs of equal edge weight row by row with the luminance of each, and the
// luminance analysis of its pixels. Both depend on the region and the picture alone, so an area that gets one
// colour after another builds this once. Never changed after it is built, so several
// threads may recolour from it at once.
class TPreparedArea
{
public:
    // Builds the masks (as BuildAreaMask, row by row through TAreaRows) and the
    // analysis of `region` (picture pixels) on `original` (RGB32); row bands run on
    // several threads.
    TPreparedArea(const QRegion &region, const QImage &original);

    // Whether this was built for `region` on `original` as it is now.
    bool isFor(const QRegion &region, const QImage &original) const;

    // Writes the area into `target` (the size of the original, RGB32) recoloured with
    // `color`, or with clNone the original pixels back, in row bands on several
    // threads: the same pixels TColorizer::Recolor writes from the same masks. Touches
    // nothing outside bounds(); a target that shares its pixels gets its own first.
    void Recolor(const QImage &original, QImage &target, TColor color) const;

    // The pixels Recolor may write; null when none.
    QRect bounds() const noexcept { return m_bounds; }
    // What it keeps, in bytes.
    std::size_t memoryBytes() const noexcept;
    const TColorizer &analysis() const noexcept { return m_colorizer; }

private:
    // A run of pixels with one weight: 255 inside, 1..254 along the edge, 0 for a pixel
    // of the area the edge rules took out (clNone still gives it back).
    struct TRun
    {
        std::int32_t x;
        std::uint16_t length;
        std::uint8_t weight;
    };

    // Consecutive rows, as they were built and as the recolour takes them.
    struct TBand
    {
        int top = 0; // picture row of the first
        std::vector<TRun> runs;
        // Where the original's luminance of every pixel of the runs, in their order,
        // starts in m_luminance.
        std::size_t luminance = 0;
        // Per row, the end of its runs.
        std::vector<std::size_t> rowEnd;
    };

    QRegion m_region;
    qint64 m_pictureKey = 0;
    QSize m_pictureSize;
    TColorizer m_colorizer;
    std::vector<TBand> m_bands; // by row, bands without runs left out
    struct TFreeLarge
    {
        void operator()(std::uint8_t *memory) const noexcept;
    };
    // The luminance of all bands, in one block.
    std::unique_ptr<std::uint8_t, TFreeLarge> m_luminance;
    std::size_t m_luminanceBytes = 0;
    QRect m_bounds;
};
