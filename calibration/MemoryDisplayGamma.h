#pragma once

#include "DisplayGamma.h"
#include "GammaRamp.h"

// A display that keeps its ramp in memory. It starts with the linear ramp.
class TMemoryDisplayGamma : public TDisplayGamma
{
public:
    TMemoryDisplayGamma();
    explicit TMemoryDisplayGamma(const TGammaRamp &initial);

    bool isSupported() override { return true; }
    bool readRamp(TGammaRamp &ramp) override;
    bool writeRamp(const TGammaRamp &ramp) override;

    const TGammaRamp &ramp() const noexcept { return m_ramp; }
    int writeCount() const noexcept { return m_writeCount; }

private:
    TGammaRamp m_ramp;
    int m_writeCount = 0;
};
