/*
 * Adapts the vnx driver functions to TProbeDriver: each override passes its arguments straight
 * through and returns the driver's code. MakeVnxCalDriver returns a new adapter that the caller
 * owns.
 */
#include "ProbeDriver.h"

TProbeDriver::~TProbeDriver() = default;

namespace {

class TVnxCalDriver : public TProbeDriver
{
public:
    int OpenUSBChroma(char *version, int reserved) override { return vnxOpenUSBChroma(version, reserved); }
    int MeasMonFreqAndSetIntTime(unsigned short periods, double *hz) override
    {
        return vnxMeasMonFreqAndSetIntTime(periods, hz);
    }
    int MeasureYxy(short units, ChromaYxyResult *result) override { return vnxMeasureYxy(units, result); }
    int CloseCalibrator() override { return vnxCloseCalibrator(); }
};

} // namespace

std::unique_ptr<TProbeDriver> MakeVnxCalDriver()
{
    return std::make_unique<TVnxCalDriver>();
}
