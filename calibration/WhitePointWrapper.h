#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// A white-point preset offered to the user.
class TWhitePointWrapper
{
public:
    std::uint16_t temperature = 0;
    QString name;
    float x = 0;
    float y = 0;
};

// The five presets, warmest first.
std::vector<TWhitePointWrapper> WhitePointPresets();
