#pragma once

#include "VnxCal.h"

namespace vnx {

int storeUserCalibration(const ChromaYxyResult *target, const ChromaYxyResult *measured);
int selectCalibration(int which);
int restoreFactoryCalibration();

// The least-squares fit C of the user calibration (C x measured ~ target), or
// false when the measured points do not span XYZ or a value is not finite.
bool fitUserCalibration(const ChromaYxyResult *target, const ChromaYxyResult *measured, double *fit);

} // namespace vnx
