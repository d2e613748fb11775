#pragma once

#include "Color.h"

#include <QString>
#include <QVariant>

#include <optional>

// The calculated fields of a colour-chart colour, as the palette's grid and the search
// dialog show them.
struct TColorChartFields
{
    int lclRating = 0;
    // Both empty when the code is empty or does not decode.
    std::optional<TColor> color;
    std::optional<int> isInGamut;
};

// Image indexes of the grid's image list: ratings 0..4, then the gamut marks.
inline constexpr int kMaxRatingImage = 4;
inline constexpr int kOutOfGamutImage = 5;
inline constexpr int kInGamutImage = 6;

// The rating image: Rating - 1, never below 0 (NULL counts as 0) and never above the
// last rating image, so a rating can never show as a gamut mark.
int LocalRating(const QVariant &rating);

// Every calculated field of one colour. A code that does not decode leaves the colour
// fields empty; nothing raises.
TColorChartFields ColorChartFields(const QVariant &rating, const QString &code);

// Whether text on `color` is drawn white (HSV value at most 40) rather than black.
bool NeedsWhiteText(TColor color);
