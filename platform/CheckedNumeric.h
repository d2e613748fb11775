#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// Float-to-integer conversions of outside values. A cast of NaN, an infinity or a
// value out of range is undefined behaviour, so each conversion checks first and
// answers nothing when the value does not fit.
namespace tw {

// `value` must already be a whole number (or NaN or an infinity).
template <std::integral I>
constexpr bool fitsIn(double value) noexcept
{
    if (std::isnan(value))
        return false;
    // Both bounds are exact powers of two in double, so the comparison is exact.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    return value >= lo && value < hiExclusive;
}

// Truncation toward zero.
template <std::integral I>
std::optional<I> checkedTrunc(double value) noexcept
{
    const double t = std::trunc(value);
    if (!fitsIn<I>(t))
        return std::nullopt;
    return static_cast<I>(t);
}

// Rounding half away from zero.
template <std::integral I>
std::optional<I> checkedRound(double value) noexcept
{
    const double r = std::round(value);
    if (!fitsIn<I>(r))
        return std::nullopt;
    return static_cast<I>(r);
}

} // namespace tw
