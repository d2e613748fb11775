#pragma once

#include "GammaRamp.h"

#include <QByteArray>

#include <optional>

// The first CRTC's gamma of the X display, read straight through RandR.
std::optional<TGammaRamp> readCrtcGamma(const QByteArray &displayName);

// Sets the first CRTC's gamma straight through RandR, as another program (a night-light
// tool) would; false when the display has no 256-entry CRTC gamma.
bool writeCrtcGamma(const QByteArray &displayName, const TGammaRamp &ramp);

// A night-light tool's ramp: red linear, green at 80 %, blue at 45 %. It fails the ramp
// check, but it is the user's display as the calibration finds it.
TGammaRamp nightLightRamp();
