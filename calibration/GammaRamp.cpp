/*
 * Checks and writes gamma ramps through the current display backend, and keeps one remembered ramp
 * in a process-wide optional. RestoreLinearRampRemembering fills it, TakeRampBeforeLinear empties
 * it, and ApplyRamp and RestoreDeviceRamp clear it, so an earlier ramp is not handed back after
 * another write.
 */
#include "GammaRamp.h"

#include "DisplayGamma.h"

#include <cstdint>
#include <utility>

namespace {

struct TRampBeforeLinear
{
    TGammaRamp replaced;
    // The linear ramp as the display gave it back, to tell whether it is still there.
    TGammaRamp linear;
};

std::optional<TRampBeforeLinear> &rampBeforeLinear()
{
    static std::optional<TRampBeforeLinear> remembered;
    return remembered;
}

} // namespace

bool IsRampValid(const TGammaRamp &ramp)
{
    for (int i = 0; i < TGammaRamp::ChannelSize; ++i) {
        // C++ integer division truncates toward zero, as the bounds require.
        const std::int64_t upper = (65535LL * i - 8388480LL) / 256 + 65535;
        const std::int64_t lower = (65535LL * i - 16711425LL) / 256 + 32767;
        for (int channel = TGammaRamp::Red; channel <= TGammaRamp::Blue; ++channel) {
            const std::int64_t v = ramp.at(channel, i);
            if (v > upper || v < lower)
                return false;
        }
    }
    return true;
}

bool ApplyRamp(const TGammaRamp &ramp)
{
    if (!IsRampValid(ramp))
        return false;
    // A checked write forgets the remembered ramp, as the display no longer holds the linear ramp
    // it was tied to.
    rampBeforeLinear().reset();
    return CurrentDisplayGamma().writeRamp(ramp);
}

bool RestoreDeviceRamp(const TGammaRamp &ramp)
{
    rampBeforeLinear().reset();
    return CurrentDisplayGamma().writeRamp(ramp);
}

const TGammaRamp &LinearRamp()
{
    static const TGammaRamp linear = [] {
        TGammaRamp ramp;
        for (int channel = TGammaRamp::Red; channel <= TGammaRamp::Blue; ++channel)
            for (int i = 0; i < TGammaRamp::ChannelSize; ++i)
                ramp.at(channel, i) = static_cast<std::uint16_t>(i * 255);
        return ramp;
    }();
    return linear;
}

bool RestoreLinearRamp()
{
    return ApplyRamp(LinearRamp());
}

bool RestoreLinearRampRemembering()
{
    TGammaRamp replaced;
    // If this read fails the linear ramp is still applied, but nothing is remembered.
    const bool read = ReadDeviceRamp(replaced);
    if (!RestoreLinearRamp())
        return false;
    TGammaRamp linear;
    // The linear ramp is read back as the display returns it, because TakeRampBeforeLinear
    // compares against that copy.
    if (read && ReadDeviceRamp(linear))
        rampBeforeLinear() = TRampBeforeLinear{replaced, linear};
    return true;
}

std::optional<TGammaRamp> TakeRampBeforeLinear()
{
    // Cleared even when the check below fails, so a ramp can be taken only once.
    const std::optional<TRampBeforeLinear> remembered = std::exchange(rampBeforeLinear(), std::nullopt);
    TGammaRamp now;
    if (!remembered || !ReadDeviceRamp(now) || now != remembered->linear)
        return std::nullopt;
    return remembered->replaced;
}

bool ReadDeviceRamp(TGammaRamp &ramp)
{
    return CurrentDisplayGamma().readRamp(ramp);
}

bool IsCalibrationOSSupported()
{
    return CurrentDisplayGamma().isSupported();
}
