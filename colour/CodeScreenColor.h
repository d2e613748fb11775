#pragma once

#include "Color.h"

#include <QString>

// The screen colour of a code: through RGB with gamma, pulled into the gamut when
// outside (outOfGamut tells); in gamut, each channel rounded by adding 0.5 and
// truncating. Raises the conversion's exception when the code does not decode.
TColor CodeScreenColor(const QString &code, bool &outOfGamut);
