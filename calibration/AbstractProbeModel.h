#pragma once

#include "AbstractCalibratorModel.h"

#include <QColor>
#include <QRgb>

#include <atomic>
#include <cstdint>
#include <functional>

class TAbstractProbeModel;

// What a probe run needs of the panel the patches are shown on. A run may come from any
// thread; the panel answers on its own.
class TProbePanel
{
public:
    virtual ~TProbePanel();

    // Shows the patch and returns once it is on the screen (or the run was stopped).
    virtual void ShowPatch(QColor colour) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // Runs `call` on the panel's thread (an event of the run) and lets pending events through.
    virtual void Deliver(std::function<void()> call) = 0;
};

// A calibration measured with a probe: a run shows patches, measures each and fits a ramp.
class TAbstractProbeModel : public TAbstractCalibratorModel
{
public:
    using TNotifyEvent = std::function<void(TAbstractProbeModel *sender)>;
    using TProgressEvent = std::function<void(TAbstractProbeModel *sender, int percentComplete)>;

    // The whole run; raises ExceptionProbeError or ExceptionOSNotSupported (and the fit's
    // errors) on failure. A stopped run returns without a new ramp.
    virtual void Start(TProbePanel *panel) = 0;
    // Asks a run to stop before its next patch; any thread.
    virtual void Stop() = 0;
    // Copies the 768 words of the new ramp.
    virtual void GetProcessedRamp(std::uint16_t *words) = 0;

    QColor PatchColor() const { return QColor::fromRgb(FPatchColor.load()); }
    bool StopRequested() const noexcept { return FStopFlag.load(); }

    TNotifyEvent OnCalibrateBegin;
    TNotifyEvent OnCalibrateEnd;
    TProgressEvent OnCalibrationProgress;

protected:
    TAbstractProbeModel() = default;

    std::atomic<QRgb> FPatchColor{qRgb(255, 255, 255)};
    std::atomic<bool> FStopFlag{false};
};
