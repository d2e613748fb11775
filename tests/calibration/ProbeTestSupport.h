#pragma once

#include "AbstractProbeModel.h"
#include "ProbeDriver.h"
#include "VnxProbeModel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A probe that answers from a script and records the calls made of it.
class TScriptedProbe : public TProbeDriver
{
public:
    struct Answer
    {
        int code = 0;
        ChromaYxyResult result{};
    };

    int openCode = 0;
    int frequencyCode = 0;
    double frequency = 60;
    int closeCode = 0;
    // Measurement n (0..43) of the patch shown; by default a plausible reading.
    std::function<Answer(int n, QRgb patch)> measure;
    // The patch the panel shows, kept up to date by the tests' panel.
    QRgb patch = 0;

    std::vector<std::string> calls;
    int measurements = 0;

    int OpenUSBChroma(char *version, int reserved) override;
    int MeasMonFreqAndSetIntTime(unsigned short periods, double *hz) override;
    int MeasureYxy(short units, ChromaYxyResult *result) override;
    int CloseCalibrator() override;
};

// A display of sRGB primaries, D65 white of luminance 100, power 2.4 and no light at
// black: what the probe reads of a patch after the display's ramp. `blueGain` scales the
// blue phosphor's light.
ChromaYxyResult DisplayReading(QRgb patch, const struct TGammaRamp &ramp, double blueGain = 1);

// Puts a driver and a sleeper into the process's probe model for the life of the object.
class ScopedProbeDriver
{
public:
    explicit ScopedProbeDriver(std::unique_ptr<TProbeDriver> driver);
    ~ScopedProbeDriver();
    std::vector<int> pauses;

private:
    std::unique_ptr<TProbeDriver> m_previous;
    std::function<void(int)> m_previousSleeper;
};
