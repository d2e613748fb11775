#pragma once

#include "Regions.h"

// The rectangle inside `box` that holds a picture of width x height with its aspect
// ratio kept, centred along the direction it does not fill (right and bottom exclusive).
// width, height and the box's sides must be positive.
tw::ExclusiveRect FitRectangle(const tw::ExclusiveRect &box, int width, int height);
