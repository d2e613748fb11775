#include "ProbeTestSupport.h"

#include "CalibratorModelFactory.h"
#include "GammaRamp.h"

#include <cmath>

int TScriptedProbe::OpenUSBChroma(char *version, int)
{
    calls.push_back("open");
    // The version text is written only when opening succeeds. snprintf writes at most 9 bytes,
    // terminator included, so the caller's buffer needs at least that much room.
    if (openCode == 0)
        std::snprintf(version, 9, "4.10");
    return openCode;
}

int TScriptedProbe::MeasMonFreqAndSetIntTime(unsigned short periods, double *hz)
{
    calls.push_back("frequency " + std::to_string(periods));
    *hz = frequencyCode == 0 ? frequency : 0;
    return frequencyCode;
}

int TScriptedProbe::MeasureYxy(short units, ChromaYxyResult *result)
{
    calls.push_back("measure " + std::to_string(units));
    // The post-increment makes the first measurement n = 0, so scripts can key their answers on
    // the patch's position in the run.
    const int n = measurements++;
    Answer answer;
    if (measure)
        answer = measure(n, patch);
    else
        answer.result = DisplayReading(patch, LinearRamp());
    *result = answer.result;
    return answer.code;
}

int TScriptedProbe::CloseCalibrator()
{
    calls.push_back("close");
    return closeCode;
}

ChromaYxyResult DisplayReading(QRgb patch, const TGammaRamp &ramp, double blueGain)
{
    // Dividing by 65025 maps the ramp's full-scale value to 1. Raising to 2.4 gives the linear
    // light of that channel.
    const double linear[3] = {std::pow(ramp.at(0, qRed(patch)) / 65025.0, 2.4),
                              std::pow(ramp.at(1, qGreen(patch)) / 65025.0, 2.4),
                              blueGain * std::pow(ramp.at(2, qBlue(patch)) / 65025.0, 2.4)};
    // These are the standard linear sRGB to XYZ coefficients. For white at full scale they give X
    // 95.05, Y 100 and Z 108.9, so x = 95.05 / 303.95 ≈ 0.3127 and y ≈ 0.3290 (D65).
    static constexpr double M[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    double xyz[3];
    for (int r = 0; r < 3; ++r)
        xyz[r] = 100 * (M[r][0] * linear[0] + M[r][1] * linear[1] + M[r][2] * linear[2]);
    const double s = xyz[0] + xyz[1] + xyz[2];
    // A black patch makes the sum zero. Returning all zeros avoids dividing by it.
    if (s == 0)
        return {0, 0, 0, 0};
    return {xyz[1], xyz[0] / s, xyz[1] / s, xyz[2] / s};
}

ScopedProbeDriver::ScopedProbeDriver(std::unique_ptr<TProbeDriver> driver)
{
    TVnxProbeModel &model = CalibratorModelFactory().GetProbeModel();
    m_previous = model.SetDriver(std::move(driver));
    // The lambda captures `this`. The destructor must therefore put the previous sleeper back
    // before the object goes away.
    m_previousSleeper = model.SetSleeper([this](int ms) { pauses.push_back(ms); });
}

ScopedProbeDriver::~ScopedProbeDriver()
{
    TVnxProbeModel &model = CalibratorModelFactory().GetProbeModel();
    // Ownership of the test driver returns to SetDriver here and is released there; the earlier
    // driver is reinstalled.
    model.SetDriver(std::move(m_previous));
    model.SetSleeper(std::move(m_previousSleeper));
}
