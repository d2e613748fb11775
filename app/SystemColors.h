#pragma once

#include "Color.h"

// The colour the desktop shows for a system colour index (the numbering of the
// original platform: 5 window, 8 window text, 15 button face, ...), taken from the
// application's palette; the system colour itself for an index it does not know.
TColor SystemColorFromPalette(int index);

// Makes the colour conversions resolve system colours through the palette.
void InstallSystemColorResolver();
