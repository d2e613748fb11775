#pragma once

#include "AbstractProbeModel.h"
#include "ICMManager.h"
#include "ProbeDriver.h"

#include <functional>
#include <memory>

// The probe run for the VnxCal colorimeter: 44 patches (grey, red, green, blue at eleven
// levels), a Yxy measurement of each, then the probe fit towards the 9300 K white.
class TVnxProbeModel : public TAbstractProbeModel
{
public:
    TVnxProbeModel();
    ~TVnxProbeModel() override;

    void Start(TProbePanel *panel) override;
    void Stop() override;
    void GetProcessedRamp(std::uint16_t *words) override;

    // The driver calls (libvnxcal unless replaced) and the pause after each measurement;
    // each setter hands back what it replaces.
    std::unique_ptr<TProbeDriver> SetDriver(std::unique_ptr<TProbeDriver> driver);
    std::function<void(int milliseconds)> SetSleeper(std::function<void(int milliseconds)> sleeper);

    const TProbeSeries &GreySeries() const noexcept { return FGrey; }
    const TProbeSeries &RedSeries() const noexcept { return FRed; }
    const TProbeSeries &GreenSeries() const noexcept { return FGreen; }
    const TProbeSeries &BlueSeries() const noexcept { return FBlue; }
    double RefreshFrequency() const noexcept { return FRefreshFrequency; }

    static constexpr int Levels = 11;
    static constexpr int PauseMilliseconds = 250;

private:
    // False when the run was stopped before every level was measured.
    bool Measure(TProbePanel *panel);
    void Notify(TProbePanel *panel, const std::function<void()> &call);
    TProbeDriver &Driver();

    std::unique_ptr<TProbeDriver> FDriver;
    std::function<void(int)> FSleeper;
    char FVersion[64] = {};
    double FRefreshFrequency = 0;
    TProbeSeries FGrey{}, FRed{}, FGreen{}, FBlue{};
};
