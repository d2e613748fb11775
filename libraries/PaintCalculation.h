#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The paint estimate: area to paint, less doors, windows and other surfaces, over the
// coverage of the surface type. Sums are 64-bit; every conversion to an integer is
// checked, so a result that does not fit is refused instead of wrapping.
class TPaintCalculation
{
public:
    // Square feet per item, and square feet per gallon.
    static constexpr int SingleDoor = 20;
    static constexpr int DoubleDoor = 40;
    static constexpr int SmallWindow = 10;
    static constexpr int LargeWindow = 25;
    static constexpr std::array<int, 4> Coverages{400, 300, 200, 100};

    static constexpr double MetresPerFoot = 0.3048006096012;
    static constexpr double SqFeetPerSqMetre = 10.763867;
    static constexpr double LitresPerGallon = 3.785412;
    static constexpr double GallonsPerLitre = 0.26417203728418465;
    // Picture areas are measured short: 15 % is added.
    static constexpr double PictureAllowance = 1.15;

    enum class TSurface { Smooth = 0, Light, Medium, Heavy, Custom };
    enum class TSource { UserDefined = 0, Areas };

    struct TWall
    {
        std::int64_t width = 0;
        std::int64_t height = 0;
    };

    struct TResult
    {
        std::int64_t totalArea = 0;
        std::int64_t notPainted = 0;
        std::int64_t paintingArea = 0;
        // Gallons (not rounded) or litres (rounded up).
        float paintAmount = 0;
    };

    bool metric = false;
    TSource source = TSource::UserDefined;
    // Feet per picture pixel; not above 0 when no scale is defined.
    double scale = -1;
    std::array<TWall, 4> walls{};
    // The sum of the ticked picture areas' sizes, in the display units.
    std::int64_t tickedAreas = 0;
    std::int64_t singleDoors = 0;
    std::int64_t doubleDoors = 0;
    std::int64_t smallWindows = 0;
    std::int64_t largeWindows = 0;
    std::int64_t other = 0;
    TSurface surface = TSurface::Smooth;
    std::int64_t custom = 0;

    // None when picture areas are chosen without a scale (the shown results stay) or
    // when a value does not fit in an integer.
    std::optional<TResult> Calculate() const;

    // The size of a picture area of `pixels` pixels in square feet or square metres.
    static std::optional<int> AreaSize(std::int64_t pixels, double scale, bool metric);
    // A door or window table value in the display units: square metres rounded.
    static int ItemInUnits(int squareFeet, bool metric);
    // A coverage table value in the display units: square metres per litre truncated.
    static int CoverageInUnits(int squareFeetPerGallon, bool metric);

    // Totals without decimals, paint with two, grouped in `locale` (English in place of
    // the C locale, which does not group).
    static QString FormatWhole(std::int64_t value, QLocale locale = QLocale());
    static QString FormatPaint(float value, QLocale locale = QLocale());
};
