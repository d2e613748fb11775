#pragma once

#include "AbstractProbeModel.h"

#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The circle a probe is held against: shows the run's patches and starts the run. The
// run's I/O goes on a worker thread while this thread keeps handling events; each patch
// is painted here before it is measured.
class TProbeUI : public QWidget, public TProbePanel
{
    Q_OBJECT

public:
    static constexpr int PanelSize = 250;

    explicit TProbeUI(QWidget *parent = nullptr);
    ~TProbeUI() override;

    // Runs the model's whole measurement; returns when it has ended and raises its error.
    void Start();
    // Asks a run to stop before its next patch.
    void Stop();
    void GetProcessedRamp(std::uint16_t *words);
    bool IsRunning() const noexcept { return FRunning; }
    TAbstractProbeModel &Model() const noexcept { return *FModel; }

    // The model's events.
    TAbstractProbeModel::TNotifyEvent OnCalibrateBegin() const { return FModel->OnCalibrateBegin; }
    void SetOnCalibrateBegin(TAbstractProbeModel::TNotifyEvent event) { FModel->OnCalibrateBegin = std::move(event); }
    TAbstractProbeModel::TNotifyEvent OnCalibrateEnd() const { return FModel->OnCalibrateEnd; }
    void SetOnCalibrateEnd(TAbstractProbeModel::TNotifyEvent event) { FModel->OnCalibrateEnd = std::move(event); }
    TAbstractProbeModel::TProgressEvent OnCalibrationProgress() const { return FModel->OnCalibrationProgress; }
    void SetOnCalibrationProgress(TAbstractProbeModel::TProgressEvent event)
    {
        FModel->OnCalibrationProgress = std::move(event);
    }

    void ShowPatch(QColor colour) override;
    void SetWaitCursor(bool wait) override;
    void Deliver(std::function<void()> call) override;

signals:
    // A patch is on the screen and is about to be measured.
    void PatchShown(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void PaintPatch(const QColor &colour);
    void ApplyWaitCursor(bool wait);
    bool OnOwnThread() const;

    TAbstractProbeModel *FModel;
    bool FRunning = false;
    bool FWaitCursor = false;
    std::mutex FMutex;
    std::condition_variable FPatchDone;
    std::uint64_t FPatchesAsked = 0;
    std::uint64_t FPatchesShown = 0;
};
