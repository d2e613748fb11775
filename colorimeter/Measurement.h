/*
 * Declares the measurement routines and two shared scale constants; every routine returns an int
 * status, and those that produce a value hand it back through a pointer argument.
 */
#pragma once

#include "VnxCal.h"

// The measurement algorithms behind the public functions, without their open and
// type checks.
namespace vnx {

constexpr double UnitsFactor = 3.425014379251237;
// Reciprocal of UnitsFactor: 3.425014379251237 × 0.2919695771375465 ≈ 1, so scaling by one and
// then by the other returns the starting value.
constexpr double InverseUnitsFactor = 0.2919695771375465;

int yxyFromXyz(const double *xyz, short units, ChromaYxyResult *result);
int measureYxy(short units, ChromaYxyResult *result);
int autoMeasureYxy(short units, ChromaYxyResult *result);
int darkMeasureYxy(short units, int redPeriods, int greenPeriods, int bluePeriods, short useRgbPeriod,
                   ChromaYxyResult *result);
int measureLuminance(short units, double *luminance);
int measureRawData(int *count);
int measureRawDataScaled(double *value);
int measureMonitorFrequency(double *hz);
int measMonFreqAndSetIntTime(unsigned short periods, double *hz);
int setIntegrationTime(double seconds);
int getIntegrationTime(double *seconds);
int setNumPeriodsToMeasure(unsigned short periods);
int rgbFromYxy(short units, double Y, double x, double y, double *rgb);

} // namespace vnx
