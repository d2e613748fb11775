#pragma once

#include "GammaRamp.h"

#include <QByteArray>

#include <optional>

// The first CRTC's gamma of the X display, read straight through RandR.
std::optional<TGammaRamp> readCrtcGamma(const QByteArray &displayName);
