#include "GammaRamp.h"

#include "DisplayGamma.h"

#include <cstdint>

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
    return CurrentDisplayGamma().writeRamp(ramp);
}

bool RestoreDeviceRamp(const TGammaRamp &ramp)
{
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

bool ReadDeviceRamp(TGammaRamp &ramp)
{
    return CurrentDisplayGamma().readRamp(ramp);
}

bool IsCalibrationOSSupported()
{
    return CurrentDisplayGamma().isSupported();
}
