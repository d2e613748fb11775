/*
 * Computes the paint figures in square feet and gallons, converting only where values enter and
 * leave the calculation. Typed areas and ticked areas are scaled by k into square feet, and door
 * and window counts multiply fixed square-foot sizes. Each total is divided by k again for
 * display, rounded up. Overflow at any step, checked through add, mul and checkedTrunc, makes the
 * whole result empty.
 */
#include "PaintCalculation.h"

#include "CheckedNumeric.h"

#include <cmath>

namespace {

// An empty operand passes straight through, so a single overflow anywhere in a chain of sums
// empties the final total.
std::optional<std::int64_t> add(std::optional<std::int64_t> a, std::optional<std::int64_t> b)
{
    std::int64_t sum = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<std::int64_t> mul(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

// A square-feet total shown in the display units: the division in single precision,
// rounded up.
std::optional<std::int64_t> shown(std::int64_t squareFeet, double k)
{
    const float quotient = static_cast<float>(squareFeet) / static_cast<float>(k);
    return tw::checkedTrunc<std::int64_t>(std::ceil(static_cast<double>(quotient)));
}

// A C locale is swapped for US English, and default number options are restored so digits are
// grouped. For example, 12345 is shown as "12,345".
QLocale grouping(QLocale locale)
{
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

} // namespace

std::optional<TPaintCalculation::TResult> TPaintCalculation::Calculate() const
{
    const double k = metric ? SqFeetPerSqMetre : 1.0;

    // In the Areas source, NaN and -1 both fail scale > 0. For typed walls the area is the sum of
    // width times height, for example 12×8 + 10×8 = 176.
    std::optional<std::int64_t> painted = 0;
    if (source == TSource::Areas) {
        if (!(scale > 0))
            return std::nullopt;
        painted = tickedAreas;
    } else {
        for (const TWall &wall : walls)
            painted = add(painted, mul(wall.width, wall.height));
    }
    if (!painted)
        return std::nullopt;
    // This converts display units to square feet. With imperial units k is 1, so 176 stays 176.
    const auto p = tw::checkedTrunc<std::int64_t>(static_cast<double>(*painted) * k);

    std::optional<std::int64_t> items = 0;
    items = add(items, mul(SingleDoor, singleDoors));
    items = add(items, mul(DoubleDoor, doubleDoors));
    items = add(items, mul(SmallWindow, smallWindows));
    items = add(items, mul(LargeWindow, largeWindows));
    if (!p || !items)
        return std::nullopt;
    // The door and window sizes are already in square feet, and only the typed "Other" area is
    // scaled by k.
    const auto u = tw::checkedTrunc<std::int64_t>(static_cast<double>(*items) + k * static_cast<double>(other));
    if (!u)
        return std::nullopt;
    // The unpainted area can exceed the painted one, for example u = 200 against p = 176. The
    // painting area is then clamped to 0 rather than going negative, and the paint needed is 0.
    const std::int64_t n = *u < *p ? *p - *u : 0;

    const auto total = shown(*p, k);
    const auto notPainted = shown(*u, k);
    const auto paintingArea = shown(n, k);
    if (!total || !notPainted || !paintingArea)
        return std::nullopt;

    // A custom coverage is typed per display unit. In metric it is converted to square feet per
    // gallon by k and litres per gallon, and that factor is narrowed to float.
    double coverage = 0;
    if (surface == TSurface::Custom)
        coverage = metric ? static_cast<double>(custom) * static_cast<float>(k * LitresPerGallon)
                          : static_cast<double>(custom);
    else
        coverage = Coverages[static_cast<std::size_t>(surface)];

    float amount = 0;
    // A zero coverage, as with an empty Custom entry, gives 0 paint instead of dividing by zero.
    if (coverage != 0) {
        const double gallons = static_cast<double>(n) / coverage;
        // Metric paint is rounded up to whole litres. Imperial paint stays as fractional gallons,
        // which are shown with two decimals.
        if (metric) {
            const auto litres = tw::checkedTrunc<std::int64_t>(std::ceil(gallons * LitresPerGallon));
            if (!litres)
                return std::nullopt;
            amount = static_cast<float>(*litres);
        } else {
            amount = static_cast<float>(gallons);
        }
    }
    return TResult{*total, *notPainted, *paintingArea, amount};
}

// Converts a pixel count to an area as pixels × (scale × f)² × PictureAllowance, where f turns
// feet into metres for metric. For example, imperial 10000 pixels at 0.1 give 100 times
// PictureAllowance. A size outside int gives an empty result.
std::optional<int> TPaintCalculation::AreaSize(std::int64_t pixels, double scale, bool metric)
{
    const double f = metric ? MetresPerFoot : 1.0;
    const double side = scale * f;
    const float size = static_cast<float>(static_cast<double>(pixels) * side * side * PictureAllowance);
    return tw::checkedTrunc<int>(static_cast<double>(size));
}

int TPaintCalculation::ItemInUnits(int squareFeet, bool metric)
{
    if (!metric)
        return squareFeet;
    // The +0.5 rounds the positive square-metre size to the nearest whole number.
    return static_cast<int>(MetresPerFoot * MetresPerFoot * squareFeet + 0.5);
}

int TPaintCalculation::CoverageInUnits(int squareFeetPerGallon, bool metric)
{
    if (!metric)
        return squareFeetPerGallon;
    // The square-foot figure is first converted to whole square metres per gallon, then to per
    // litre, and the fraction is truncated.
    return static_cast<int>(ItemInUnits(squareFeetPerGallon, true) * GallonsPerLitre);
}

QString TPaintCalculation::FormatWhole(std::int64_t value, QLocale locale)
{
    return grouping(locale).toString(static_cast<qlonglong>(value));
}

QString TPaintCalculation::FormatPaint(float value, QLocale locale)
{
    // The paint amount always shows two decimals. For example, 3.5 is shown as "3.50".
    return grouping(locale).toString(static_cast<double>(value), 'f', 2);
}
