/*
 * Builds a new list of the five presets on each call, warmest first, each with its display name
 * and CIE x, y chromaticity.
 */
#include "WhitePointWrapper.h"

std::vector<TWhitePointWrapper> WhitePointPresets()
{
    return {
        {5000, QStringLiteral("5000 K ( warm white )"), 0.3457f, 0.3585f},
        {5500, QStringLiteral("5500 K"), 0.3333f, 0.3333f},
        {6500, QStringLiteral("6500 K ( day light )"), 0.3127f, 0.3290f},
        {7500, QStringLiteral("7500 K"), 0.2990f, 0.3149f},
        {9300, QStringLiteral("9300 K ( cool white )"), 0.2848f, 0.2932f},
    };
}
