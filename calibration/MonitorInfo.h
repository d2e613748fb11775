#pragma once

#include <QString>

#include <vector>

class QIODevice;

// A monitor type: the CIE x, y of its red, green and blue phosphors.
class TMonitorInfo
{
public:
    QString name;
    double rx = 0, ry = 0, gx = 0, gy = 0, bx = 0, by = 0;
};

// The built-in list of monitor types, in its order.
std::vector<TMonitorInfo> LoadMonitorList();

// A monitor list: root element monitorList, one element per monitor with the attributes
// name, rx, ry, gx, gy, bx and by. Numbers are read with a decimal point whatever the
// user's locale. Raises ECalibrationError for a list that does not read.
std::vector<TMonitorInfo> ReadMonitorList(QIODevice &device);
