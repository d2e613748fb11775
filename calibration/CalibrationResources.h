#pragma once

#include <QByteArray>

// The library's built-in text resources, by number: 1002 the colour-temperature table,
// 1003 the monitor list. Empty for an unknown number.
QByteArray CalibrationTextResource(int id);
