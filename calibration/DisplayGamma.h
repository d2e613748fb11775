#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TGammaRamp;

// Where the library's ramps go: the display's hardware gamma ramp, or a stand-in.
// A backend never throws; a display that is absent or refuses a call answers false.
class TDisplayGamma
{
public:
    virtual ~TDisplayGamma();

    // False when there is no display whose gamma ramp can be read and set.
    virtual bool isSupported() = 0;
    virtual bool readRamp(TGammaRamp &ramp) = 0;
    virtual bool writeRamp(const TGammaRamp &ramp) = 0;
};

// The process's backend, created on first use (see DisplayGamma.cpp for the choice).
TDisplayGamma &CurrentDisplayGamma();

// Replaces the process's backend and returns the previous one (tests).
std::unique_ptr<TDisplayGamma> SetDisplayGamma(std::unique_ptr<TDisplayGamma> display);

// One channel resampled to another number of entries by linear interpolation, end points
// kept; a channel of the same size comes back unchanged.
std::vector<std::uint16_t> ResampleChannel(const std::uint16_t *source, int sourceSize, int targetSize);
