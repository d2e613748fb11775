#pragma once

#include <QDialog>

class QAction;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TAbstractCalibratorModel;
class TFrameAdjustContrast;
class TFrameCalibrationError;
class TFrameChooseMethod;
class TFrameDoCalibrate;
class TFrameIntroPage;
class TFrameMonitorType;
class TFrameProbeInstructions;
class TFrameSuccessCalibration;
class TFrameTonalBalance;
class TFrameWhitePointAuto;
class TFrameWhitePointManual;

// The calibration wizard: the visual calibration (contrast, monitor type, tonal balance,
// white point) or the probe measurement, the result with a before/after switch, and on OK
// the new ramp and the date in the store. Quitting puts back the ramp the wizard found.
class TCalibratorController : public QDialog
{
    Q_OBJECT

public:
    enum Page {
        introSheet = 0,
        adjustContrastSheet = 1,
        monitorTypesSheet = 2,
        tonalBalanceSheet = 3,
        whitePointSheet = 4,
        successCalibrationSheet = 5,
        whitePointAutoSheet = 6,
        chooseMethodSheet = 7,
        probeInstructionsSheet = 8,
        doCalibrateSheet = 9,
        calibrationErrSheet = 10,
    };
    static constexpr int HeaderHeight = 59;

    explicit TCalibratorController(QWidget *parent = nullptr);
    ~TCalibratorController() override;

    int PageIndex() const;
    void GoToNextPage();
    void GoToPreviousPage();
    // Computes the visual model's ramp from the pages; false (with the message shown)
    // when it cannot be computed.
    bool RunVisualCalibration();
    // The measurement behind the Calibrate button.
    void RunProbeCalibration();
    TAbstractCalibratorModel &CurrentModel() const { return *FCurrentModel; }
    bool ProbeRunning() const noexcept { return FProbeRunning; }

    QStackedWidget *pageHolder = nullptr;
    QAction *ActionBack = nullptr;
    QAction *ActionNext = nullptr;
    QAction *ActionOK = nullptr;
    QAction *ActionCancel = nullptr;
    QAction *ActionResetRamp = nullptr;
    QAction *ActionLoadPreviousRamp = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QToolButton *btnOptions = nullptr;

    TFrameIntroPage *frameIntro = nullptr;
    TFrameAdjustContrast *frameAdjustContrast = nullptr;
    TFrameMonitorType *frameMonitorType = nullptr;
    TFrameTonalBalance *frameTonalBalance = nullptr;
    TFrameWhitePointManual *frameWhitePoint = nullptr;
    TFrameSuccessCalibration *frameSuccess = nullptr;
    TFrameWhitePointAuto *frameWhitePointAuto = nullptr;
    TFrameChooseMethod *frameChooseMethod = nullptr;
    TFrameProbeInstructions *frameProbeInstructions = nullptr;
    TFrameDoCalibrate *frameDoCalibrate = nullptr;
    TFrameCalibrationError *frameCalibrationError = nullptr;

public slots:
    void accept() override;
    void reject() override;

private:
    void GoToPage(int page);
    void PageShown(int page);
    void PageHidden(int page);
    void UpdateMonitorNext();
    void SetRunning(bool running);
    QAction *MakeAction(const QString &text, const char *name);
    void BindButton(QPushButton *button, QAction *action);

    TAbstractCalibratorModel *FCurrentModel = nullptr;
    bool FProbeRunning = false;
    bool FQuitPending = false;
};
