#pragma once

#include "Exception.h"

// The probe could not be opened, set up, read or closed; the message carries the
// driver's code.
class ExceptionProbeError : public Exception
{
public:
    using Exception::Exception;
};

// This display does not let the library read and set a gamma ramp.
class ExceptionOSNotSupported : public Exception
{
public:
    using Exception::Exception;
};
