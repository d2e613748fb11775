/*
 * Runs a colorimeter measurement. Start opens the probe, sets a linear ramp and measures the
 * refresh rate. Measure then shows grey, red, green and blue patches at each of Levels steps and
 * reads Yxy for each one; FICMManager.ProbeFit turns the four series into FNewRamp. A run that
 * fails or is stopped puts back the display's starting ramp, and the probe is closed whenever it
 * was opened. FStopFlag is polled between steps, and SetDriver and SetSleeper swap in test
 * doubles, returning the previous ones.
 */
#include "VnxProbeModel.h"

#include "GammaRamp.h"
#include "ProbeErrors.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

TProbePanel::~TProbePanel() = default;

TVnxProbeModel::TVnxProbeModel()
    : FSleeper([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    SetTargetWhite(White9300K);
}

TVnxProbeModel::~TVnxProbeModel() = default;

std::unique_ptr<TProbeDriver> TVnxProbeModel::SetDriver(std::unique_ptr<TProbeDriver> driver)
{
    auto previous = std::move(FDriver);
    FDriver = std::move(driver);
    return previous;
}

std::function<void(int)> TVnxProbeModel::SetSleeper(std::function<void(int)> sleeper)
{
    auto previous = std::move(FSleeper);
    FSleeper = std::move(sleeper);
    return previous;
}

TProbeDriver &TVnxProbeModel::Driver()
{
    // Created on first use, so the real library is used unless SetDriver has been called first.
    if (!FDriver)
        FDriver = MakeVnxCalDriver();
    return *FDriver;
}

void TVnxProbeModel::Stop()
{
    FStopFlag = true;
}

void TVnxProbeModel::GetProcessedRamp(std::uint16_t *words)
{
    std::copy(FNewRamp.words.begin(), FNewRamp.words.end(), words);
}

void TVnxProbeModel::Notify(TProbePanel *panel, const std::function<void()> &call)
{
    // Without a panel, the call runs at once on the calling thread.
    if (panel)
        panel->Deliver(call);
    else
        call();
}

void TVnxProbeModel::Start(TProbePanel *panel)
{
    // A stop asked for before this run belongs to an earlier one.
    FStopFlag = false;
    FPatchColor = qRgb(255, 255, 255);
    if (panel)
        panel->ShowPatch(Qt::white);

    if (!IsCalibrationOSSupported())
        throw ExceptionOSNotSupported(QStringLiteral("Cannot calibrate on current OS."));

    // A run that fails or is stopped leaves the display as it found it.
    TGammaRamp startRamp;
    // When the ramp cannot be read, nothing is restored later.
    const bool haveStartRamp = ReadDeviceRamp(startRamp);

    TProbeDriver &driver = Driver();
    // Clears the version buffer before the driver writes into it.
    std::fill(std::begin(FVersion), std::end(FVersion), '\0');
    // A failed open throws before the try block, so CloseCalibrator is not called for a probe that
    // never opened.
    if (const int code = driver.OpenUSBChroma(FVersion, 0))
        throw ExceptionProbeError(QStringLiteral("Cannot open the probe for communication, code: %1").arg(code));

    std::exception_ptr failure;
    bool fitted = false;
    TGammaRamp fittedRamp;
    try {
        RestoreLinearRamp();
        double hz = 0;
        if (const int code = driver.MeasMonFreqAndSetIntTime(128, &hz))
            throw ExceptionProbeError(QStringLiteral("Cannot set integration time, code: %1").arg(code));
        FRefreshFrequency = hz;
        if (OnCalibrateBegin)
            Notify(panel, [this] { if (OnCalibrateBegin) OnCalibrateBegin(this); });
        if (Measure(panel)) {
            fittedRamp = FICMManager.ProbeFit(FGrey, FRed, FGreen, FBlue, FTargetWhiteXYZ);
            fitted = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Resets the cursor whatever the outcome, since a throw inside Measure skips its own reset.
    if (panel)
        panel->SetWaitCursor(false);

    // The first failure is the one reported; a failing close only when all else went well.
    if (const int code = driver.CloseCalibrator(); code && !failure)
        failure = std::make_exception_ptr(ExceptionProbeError(QStringLiteral("Unable to close probe, code:%1").arg(code)));
    // A stopped run returns false from Measure, so it is not fitted: the start ramp is restored
    // and Start returns without error.
    if (failure || !fitted) {
        if (haveStartRamp)
            ApplyRamp(startRamp);
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    FNewRamp = fittedRamp;
    if (OnCalibrateEnd)
        Notify(panel, [this] { if (OnCalibrateEnd) OnCalibrateEnd(this); });
}

bool TVnxProbeModel::Measure(TProbePanel *panel)
{
    TProbeSeries *const series[4] = {&FGrey, &FRed, &FGreen, &FBlue};
    for (int i = 0; i < Levels; ++i) {
        if (FStopFlag)
            return false;
        if (OnCalibrationProgress) {
            // Truncated: at i = 5, 5/11 of 100 is about 45.45, reported as 45; 100 is sent
            // separately once every level is done.
            const int percent = int(i * (1.0 / 11) * 100);
            Notify(panel, [this, percent] { if (OnCalibrationProgress) OnCalibrationProgress(this, percent); });
        }
        // For example, step 4 shows level 100 on grey and on each primary in turn.
        const int a = 25 * i;
        const QRgb patches[4] = {qRgb(a, a, a), qRgb(a, 0, 0), qRgb(0, a, 0), qRgb(0, 0, a)};
        for (int p = 0; p < 4; ++p) {
            if (FStopFlag)
                return false;
            if (panel)
                panel->SetWaitCursor(true);
            FPatchColor = patches[p];
            if (panel)
                panel->ShowPatch(QColor::fromRgb(patches[p]));
            // Checked again because ShowPatch can return early when a stop is requested, before
            // the patch is painted.
            if (FStopFlag)
                return false;
            ChromaYxyResult result{};
            int code = Driver().MeasureYxy(1, &result);
            // The pause follows every reading, failed ones included.
            FSleeper(PauseMilliseconds);
            // Nothing at all from the black patches is a perfect black, not a failure.
            if (code == VNX_ERR_BLACK && i == 0 && result.Y == 0)
                code = VNX_OK;
            if (code)
                throw ExceptionProbeError(QStringLiteral("Could not take color measurement, code: %1").arg(code));
            if (panel)
                panel->SetWaitCursor(false);
            (*series[p])[std::size_t(i)] = TYxyRecord{result.Y, result.x, result.y};
        }
    }
    if (OnCalibrationProgress)
        Notify(panel, [this] { if (OnCalibrationProgress) OnCalibrationProgress(this, 100); });
    return true;
}
