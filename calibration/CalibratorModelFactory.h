#pragma once

#include <memory>

class TQORCalibratorModel;
class TVnxProbeModel;

// Holds one instance of each calibration model for the library's life, made on first
// request, so a second wizard in the same process reuses them (and their saved ramp).
class TCalibratorModelFactory
{
public:
    TCalibratorModelFactory();
    ~TCalibratorModelFactory();

    TQORCalibratorModel &GetVisualModel();
    TVnxProbeModel &GetProbeModel();

private:
    std::unique_ptr<TQORCalibratorModel> FVisualModel;
    std::unique_ptr<TVnxProbeModel> FProbeModel;
};

// The process-wide factory.
TCalibratorModelFactory &CalibratorModelFactory();
