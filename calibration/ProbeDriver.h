#pragma once

#include "VnxCal.h"

#include <memory>

// The four colorimeter calls of a probe run, so that tests can stand in for the device.
// Each answers 0 or the driver's negative error code.
class TProbeDriver
{
public:
    virtual ~TProbeDriver();

    virtual int OpenUSBChroma(char *version, int reserved) = 0;
    virtual int MeasMonFreqAndSetIntTime(unsigned short periods, double *hz) = 0;
    virtual int MeasureYxy(short units, ChromaYxyResult *result) = 0;
    virtual int CloseCalibrator() = 0;
};

// The driver library libvnxcal.
std::unique_ptr<TProbeDriver> MakeVnxCalDriver();
