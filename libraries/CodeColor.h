#pragma once

#include "Color.h"

#include <QString>

#include <optional>

// The screen colour of a code; none when the code does not decode.
std::optional<TColor> colorOfCode(const QString &code);
// The code of a screen colour; empty for clNone.
QString codeOfColor(TColor color);
