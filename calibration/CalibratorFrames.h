/*
 * Declares the pages of the calibration wizard, each a TCalibratorFrame subclass that builds its
 * widgets in its constructor and exposes them as public members. The base gives every page a bold
 * heading and a vertical layout that subclasses append to in order. Pages that hold data keep it
 * in a private vector (the monitor list, the white-point presets), with widget row or index i
 * matching element i of that vector.
 */
#pragma once

#include "MonitorInfo.h"
#include "WhitePointWrapper.h"

#include <QFrame>
#include <QImage>

#include <array>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScreen;
class QSlider;
class QVBoxLayout;
class TProbeUI;

// One page of the calibration wizard: a heading over the page's own content.
class TCalibratorFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TCalibratorFrame(const QString &heading, QWidget *parent = nullptr);

    // Public, so code outside the page can change the heading text after construction.
    QLabel *lblHeading = nullptr;

protected:
    // Subclasses call this in display order; each call lands below the previous one.
    QLabel *AddText(const QString &text);
    // Created by the base constructor with the heading already in it; subclass content is appended
    // after it.
    QVBoxLayout *FLayout = nullptr;
};

class TFrameIntroPage : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameIntroPage(QWidget *parent = nullptr);
    // The monitor and colour-depth labels from the screen (none: both left empty).
    void ShowDisplay(QScreen *screen);

    QLabel *lblSubHeading = nullptr;
    QLabel *lblMonitorType = nullptr;
    QLabel *lblColorDepth = nullptr;
};

class TFrameAdjustContrast : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameAdjustContrast(QWidget *parent = nullptr);
};

class TFrameMonitorType : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameMonitorType(QWidget *parent = nullptr);

    // Empty when nothing is selected or the selected row has no matching monitor.
    std::optional<TMonitorInfo> GetSelectedMonitor() const;
    void DeleteSelectedMonitor();

    QListWidget *lstMonitors = nullptr;
    QAction *actAddMonitor = nullptr;
    QAction *actEditMonitor = nullptr;
    QAction *actDeleteMonitor = nullptr;

signals:
    // Emitted on each selection change in the list and after a deletion.
    void SelectionChanged();

private:
    void FillList();
    // Kept in the same order as the rows of lstMonitors.
    std::vector<TMonitorInfo> FMonitors;
};

class TFrameTonalBalance : public TCalibratorFrame
{
    Q_OBJECT

public:
    // Side of each square pattern in pixels; the solid inner square is half of it.
    static constexpr int ImageSize = 120;

    explicit TFrameTonalBalance(QWidget *parent = nullptr);

    // The test pattern: even rows the full colour, odd rows black, and the inner square
    // at the level.
    static QImage Pattern(QRgb fullColour, QRgb levelColour);
    // "2.19" for 186: ln(0.5) / ln(position / 255) truncated to two decimals.
    static QString GammaText(int position);

    bool SingleGamma() const;
    // Red, green and blue positions; all three the grey one for a single gamma.
    std::array<int, 3> Positions() const;

    QCheckBox *chkSingleGamma = nullptr;
    QSlider *trkRed = nullptr, *trkGreen = nullptr, *trkBlue = nullptr, *trkGrey = nullptr;
    QLabel *imgRed = nullptr, *imgGreen = nullptr, *imgBlue = nullptr, *imgGrey = nullptr;
    QLabel *lblRed = nullptr, *lblGreen = nullptr, *lblBlue = nullptr, *lblGrey = nullptr;

private:
    void Redraw();
    // Exactly one of these is visible: the three colour columns, or the grey column when single
    // gamma is checked.
    QWidget *FColourView = nullptr;
    QWidget *FGreyView = nullptr;
};

class TFrameWhitePointManual : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameWhitePointManual(QWidget *parent = nullptr);

    // Returns a copy of the chosen preset; an out-of-range index gives the first preset.
    TWhitePointWrapper GetSelectedWhitePoint() const;
    // Selects the preset of this temperature; false (no change) when there is none.
    bool SelectTemperature(int temperature);

    QComboBox *cboWhitePoint = nullptr;
    QPushButton *btnDetect = nullptr;
    QPushButton *btnAddCustom = nullptr;

private:
    void Detect();
    // Indexed like the items of cboWhitePoint.
    std::vector<TWhitePointWrapper> FPresets;
};

class TFrameSuccessCalibration : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameSuccessCalibration(QWidget *parent = nullptr);

    QLabel *lblText = nullptr;
    QRadioButton *rbBefore = nullptr;
    QRadioButton *rbAfter = nullptr;
};

class TFrameWhitePointAuto : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameWhitePointAuto(QWidget *parent = nullptr);
};

class TFrameChooseMethod : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameChooseMethod(QWidget *parent = nullptr);

    QRadioButton *rBtnCaliHardware = nullptr;
    QRadioButton *rBtnCaliVisual = nullptr;
};

class TFrameProbeInstructions : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameProbeInstructions(QWidget *parent = nullptr);
};

class TFrameDoCalibrate : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameDoCalibrate(QWidget *parent = nullptr);

    QPushButton *btnCalibrate = nullptr;
    QLabel *lblProgress = nullptr;
    QProgressBar *progressBar = nullptr;
    TProbeUI *probe = nullptr;
};

class TFrameCalibrationError : public TCalibratorFrame
{
    Q_OBJECT

public:
    explicit TFrameCalibrationError(QWidget *parent = nullptr);
};
