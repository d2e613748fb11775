#pragma once

#include <QColor>
#include <QStringList>

#include <vector>

// The built-in colour-temperature table: 500 lines "K x y 1", K from 5000 to 9990 in steps
// of 10, x and y on the CIE daylight locus.
QStringList LoadColorTemperatureTable();

// The screen colour of each table line: its chromaticity at luminance 100 taken through
// the inverse sRGB matrix, each channel clamped to 0..255 and truncated. Numbers are read
// with a decimal point whatever the locale. Raises ECalibrationError for a line that does
// not read.
std::vector<QColor> WhitePointColors(const QStringList &lines);

// The detector's temperature for a strip column (10000 - 10 x column), snapped to the
// preset it stands for: 9300, 7500, 6500 or 5000.
int SnappedWhitePointTemperature(int column);
