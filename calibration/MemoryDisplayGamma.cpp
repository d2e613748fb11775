/*
 * Acts as a display whose ramp is kept in memory: a read copies it out, and a write replaces it
 * and adds one to the write count.
 */
#include "MemoryDisplayGamma.h"

TMemoryDisplayGamma::TMemoryDisplayGamma()
    : m_ramp(LinearRamp())
{
}

TMemoryDisplayGamma::TMemoryDisplayGamma(const TGammaRamp &initial)
    : m_ramp(initial)
{
}

bool TMemoryDisplayGamma::readRamp(TGammaRamp &ramp)
{
    ramp = m_ramp;
    return true;
}

bool TMemoryDisplayGamma::writeRamp(const TGammaRamp &ramp)
{
    m_ramp = ramp;
    ++m_writeCount;
    return true;
}
