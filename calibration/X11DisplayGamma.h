#pragma once

#include "DisplayGamma.h"

#include <QByteArray>

// The gamma ramp of an X11 display through RandR 1.2 or later: the CRTC of the primary
// output, or of the first output that has one when none is primary. Every call opens its
// own connection, so nothing is left over when the server goes away between calls.
class TX11DisplayGamma : public TDisplayGamma
{
public:
    // An empty name means the display in DISPLAY.
    explicit TX11DisplayGamma(QByteArray displayName = {});

    bool isSupported() override;
    bool readRamp(TGammaRamp &ramp) override;
    bool writeRamp(const TGammaRamp &ramp) override;

private:
    QByteArray m_displayName;
};
