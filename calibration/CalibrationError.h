#pragma once

#include "Exception.h"

// A calibration that cannot be computed from its inputs or data (a division by zero, a
// logarithm of zero or less, a result outside the ramp's words), or built-in data that
// does not read.
class ECalibrationError : public Exception
{
public:
    using Exception::Exception;
};
