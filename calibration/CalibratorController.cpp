/*
 * Runs the calibration wizard, a fixed-size dialog of stacked pages whose Back, Next, OK and
 * Cancel actions drive bound buttons. Every page change goes through GoToPage, which calls
 * PageHidden for the page left and PageShown for the page entered. Those two switch the current
 * model between the visual and probe ones and put a linear or new ramp on the display. Navigation
 * is ignored while a probe run is going. OK saves a ramp that passes the check; Cancel, a failed
 * check or save, and a stopped run put back the ramp the wizard found.
 */
#include "CalibratorController.h"

#include "CalibrationMessages.h"
#include "CalibratorFrames.h"
#include "CalibratorModelFactory.h"
#include "Exception.h"
#include "GammaRamp.h"
#include "ProbeUI.h"
#include "QORCalibratorModel.h"
#include "RegistryManager.h"
#include "VnxProbeModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>

#include <optional>

namespace {

// The wizard's header, drawn here rather than loaded.
class THeader : public QWidget
{
public:
    explicit THeader(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(TCalibratorController::HeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(20, 40, 90));
        gradient.setColorAt(1, QColor(110, 150, 210));
        p.fillRect(rect(), gradient);
        // Three squares, each a third of the height wide and centred vertically, sit at the right
        // edge with 4 pixels between each other and the edge.
        const int band = height() / 3;
        p.fillRect(width() - 3 * band - 12, band, band, band, Qt::red);
        p.fillRect(width() - 2 * band - 8, band, band, band, Qt::green);
        p.fillRect(width() - band - 4, band, band, band, Qt::blue);
        QFont font = p.font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.5);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("QOR Universal Color Calibrator"));
    }
};

QString messageOf(const std::exception_ptr &error)
{
    // Rethrowing is the only way to reach the exception held in the pointer. Exception gives its
    // own message and other standard exceptions their what() text.
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

} // namespace

TCalibratorController::TCalibratorController(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CalibratorController"));
    setWindowTitle(QStringLiteral("QOR Universal Color Calibrator"));
    // The header, the 329-pixel page area and the button bar below it are placed by hand to fill
    // these 632 by 442 pixels.
    setFixedSize(632, 442);

    // Each wizard starts from the ramp on the display now, or from the one the caller's
    // reset replaced just before opening it (the main program's command makes the display
    // linear first): Quit puts that one back.
    TQORCalibratorModel &visual = CalibratorModelFactory().GetVisualModel();
    TVnxProbeModel &probeModel = CalibratorModelFactory().GetProbeModel();
    if (const std::optional<TGammaRamp> found = TakeRampBeforeLinear()) {
        visual.SetSavedRamp(*found);
        probeModel.SetSavedRamp(*found);
    } else {
        visual.ReadSavedRamp();
        probeModel.ReadSavedRamp();
    }
    // The visual model stays current until the probe page is entered.
    FCurrentModel = &visual;

    ActionBack = MakeAction(QStringLiteral("< Back"), "ActionBack");
    ActionNext = MakeAction(QStringLiteral("Next >"), "ActionNext");
    ActionOK = MakeAction(QStringLiteral("&OK"), "ActionOK");
    ActionCancel = MakeAction(QStringLiteral("&Quit without Saving"), "ActionCancel");
    ActionResetRamp = MakeAction(QStringLiteral("&Reset Ramp"), "ActionResetRamp");
    ActionLoadPreviousRamp = MakeAction(QStringLiteral("Load Previous Ramp"), "ActionLoadPreviousRamp");
    connect(ActionBack, &QAction::triggered, this, &TCalibratorController::GoToPreviousPage);
    connect(ActionNext, &QAction::triggered, this, &TCalibratorController::GoToNextPage);
    connect(ActionOK, &QAction::triggered, this, &TCalibratorController::accept);
    connect(ActionCancel, &QAction::triggered, this, &TCalibratorController::reject);
    // Reset applies a linear ramp to whichever model is current at the moment it fires.
    connect(ActionResetRamp, &QAction::triggered, this, [this] { FCurrentModel->ApplyLinearRamp(); });

    auto *header = new THeader(this);
    header->setGeometry(0, 0, 632, HeaderHeight);
    pageHolder = new QStackedWidget(this);
    pageHolder->setObjectName(QStringLiteral("pageHolder"));
    pageHolder->setGeometry(0, HeaderHeight, 632, 329);

    frameIntro = new TFrameIntroPage(pageHolder);
    frameAdjustContrast = new TFrameAdjustContrast(pageHolder);
    frameMonitorType = new TFrameMonitorType(pageHolder);
    frameTonalBalance = new TFrameTonalBalance(pageHolder);
    frameWhitePoint = new TFrameWhitePointManual(pageHolder);
    frameSuccess = new TFrameSuccessCalibration(pageHolder);
    frameWhitePointAuto = new TFrameWhitePointAuto(pageHolder);
    frameChooseMethod = new TFrameChooseMethod(pageHolder);
    frameProbeInstructions = new TFrameProbeInstructions(pageHolder);
    frameDoCalibrate = new TFrameDoCalibrate(pageHolder);
    frameCalibrationError = new TFrameCalibrationError(pageHolder);
    // The order of addWidget gives each frame its stack index, which the page switches compare
    // with the sheet constants.
    for (QWidget *frame : std::initializer_list<QWidget *>{
             frameIntro, frameAdjustContrast, frameMonitorType, frameTonalBalance, frameWhitePoint, frameSuccess,
             frameWhitePointAuto, frameChooseMethod, frameProbeInstructions, frameDoCalibrate,
             frameCalibrationError})
        pageHolder->addWidget(frame);

    frameIntro->ShowDisplay(QGuiApplication::primaryScreen());
    connect(frameMonitorType, &TFrameMonitorType::SelectionChanged, this, &TCalibratorController::UpdateMonitorNext);
    // Before and After act on the current model, the one whose new ramp is shown.
    connect(frameSuccess->rbBefore, &QRadioButton::clicked, this, [this] { FCurrentModel->ApplyOriginalRamp(); });
    connect(frameSuccess->rbAfter, &QRadioButton::clicked, this, [this] { FCurrentModel->ApplyNewRamp(); });
    connect(frameDoCalibrate->btnCalibrate, &QPushButton::clicked, this, &TCalibratorController::RunProbeCalibration);
    TProbeUI *probe = frameDoCalibrate->probe;
    // On the probe page, Next is enabled only by this handler, once the run reports its end.
    probe->SetOnCalibrateEnd([this](TAbstractProbeModel *) { ActionNext->setEnabled(true); });
    probe->SetOnCalibrationProgress([this](TAbstractProbeModel *, int percent) {
        frameDoCalibrate->lblProgress->setText(QStringLiteral("Calibrating, please wait...%1%").arg(percent));
        frameDoCalibrate->progressBar->setValue(percent);
    });

    auto *buttonBar = new QWidget(this);
    buttonBar->setGeometry(0, HeaderHeight + 329, 632, 442 - HeaderHeight - 329);
    auto *buttons = new QHBoxLayout(buttonBar);
    buttons->setContentsMargins(12, 8, 12, 8);
    btnOptions = new QToolButton(buttonBar);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->setText(QStringLiteral("Options..."));
    btnOptions->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btnOptions);
    menu->addAction(ActionResetRamp);
    menu->addSeparator();
    menu->addAction(ActionCancel);
    btnOptions->setMenu(menu);
    buttons->addWidget(btnOptions);
    buttons->addStretch();
    btnBack = new QPushButton(buttonBar);
    btnNext = new QPushButton(buttonBar);
    btnOK = new QPushButton(buttonBar);
    btnCancel = new QPushButton(buttonBar);
    BindButton(btnBack, ActionBack);
    BindButton(btnNext, ActionNext);
    BindButton(btnOK, ActionOK);
    BindButton(btnCancel, ActionCancel);
    // Set after binding, so the button reads Cancel while the menu entry for the same action keeps
    // its longer text.
    btnCancel->setText(QStringLiteral("&Cancel"));
    for (QPushButton *button : {btnBack, btnNext, btnOK, btnCancel}) {
        // No button becomes the dialog's default on focus, so Enter does not trigger one.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    // Centred on the primary screen when there is one.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    pageHolder->setCurrentIndex(introSheet);
    // Called directly because GoToPage does nothing for the page that is already current.
    PageShown(introSheet);
}

TCalibratorController::~TCalibratorController()
{
    // The probe panel's events must not outlive this wizard.
    TProbeUI *probe = frameDoCalibrate->probe;
    // The handlers capture this, so each is replaced with an empty function.
    probe->SetOnCalibrateBegin({});
    probe->SetOnCalibrateEnd({});
    probe->SetOnCalibrationProgress({});
}

QAction *TCalibratorController::MakeAction(const QString &text, const char *name)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void TCalibratorController::BindButton(QPushButton *button, QAction *action)
{
    // ActionBack becomes btnBack: the first six characters, Action, are replaced.
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(6));
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The button then follows every later enable change of its action.
    connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
}

int TCalibratorController::PageIndex() const
{
    return pageHolder->currentIndex();
}

void TCalibratorController::GoToPage(int page)
{
    const int current = PageIndex();
    if (page == current)
        return;
    // PageHidden runs while the old page is still current, and PageShown after the new one is.
    PageHidden(current);
    pageHolder->setCurrentIndex(page);
    PageShown(page);
}

void TCalibratorController::PageShown(int page)
{
    switch (page) {
    case introSheet:
        ActionBack->setEnabled(false);
        ActionNext->setEnabled(true);
        ActionOK->setEnabled(false);
        break;
    case adjustContrastSheet:
    case chooseMethodSheet:
    case whitePointSheet:
        ActionBack->setEnabled(true);
        ActionNext->setEnabled(true);
        break;
    case monitorTypesSheet:
        // Entering the visual path makes the visual model current and puts a linear ramp on the
        // display before any choice is made.
        FCurrentModel = &CalibratorModelFactory().GetVisualModel();
        FCurrentModel->ApplyLinearRamp();
        UpdateMonitorNext();
        break;
    case successCalibrationSheet:
        // The new ramp is shown with After checked; Before and After then switch between it and
        // the saved ramp.
        FCurrentModel->ApplyNewRamp();
        frameSuccess->rbAfter->setChecked(true);
        ActionBack->setEnabled(true);
        ActionNext->setEnabled(false);
        ActionOK->setEnabled(true);
        break;
    case probeInstructionsSheet:
        ActionNext->setEnabled(true);
        break;
    case doCalibrateSheet:
        // From here on, OK and the result page act on the probe's model.
        FCurrentModel = &frameDoCalibrate->probe->Model();
        ActionBack->setEnabled(true);
        ActionNext->setEnabled(false);
        break;
    default:
        break;
    }
}

void TCalibratorController::PageHidden(int page)
{
    if (page == successCalibrationSheet) {
        // Leaving the result page takes the new ramp off the display again.
        FCurrentModel->ApplyLinearRamp();
        ActionOK->setEnabled(false);
    }
}

void TCalibratorController::UpdateMonitorNext()
{
    // Only the monitor page's Next follows the list selection; on other pages a selection change
    // is ignored.
    if (PageIndex() == monitorTypesSheet)
        ActionNext->setEnabled(frameMonitorType->GetSelectedMonitor().has_value());
}

void TCalibratorController::GoToNextPage()
{
    // Navigation is ignored while a probe run holds the wizard.
    if (FProbeRunning)
        return;
    // The method chosen on its page decides the route after contrast: visual goes to monitor types
    // and probe to the instructions.
    const bool visual = frameChooseMethod->rBtnCaliVisual->isChecked();
    switch (PageIndex()) {
    case introSheet:
        GoToPage(chooseMethodSheet);
        break;
    case chooseMethodSheet:
        GoToPage(adjustContrastSheet);
        break;
    case adjustContrastSheet:
        GoToPage(visual ? monitorTypesSheet : probeInstructionsSheet);
        break;
    case monitorTypesSheet:
        // Without a chosen monitor, Next does nothing.
        if (frameMonitorType->GetSelectedMonitor())
            GoToPage(tonalBalanceSheet);
        break;
    case tonalBalanceSheet:
        GoToPage(whitePointSheet);
        break;
    case whitePointSheet:
        // A calibration that throws keeps the wizard on the white-point page, with its message
        // shown.
        if (RunVisualCalibration())
            GoToPage(successCalibrationSheet);
        break;
    case probeInstructionsSheet:
        GoToPage(doCalibrateSheet);
        break;
    case doCalibrateSheet:
        GoToPage(successCalibrationSheet);
        break;
    case calibrationErrSheet:
        GoToPage(chooseMethodSheet);
        break;
    default:
        break;
    }
}

void TCalibratorController::GoToPreviousPage()
{
    if (FProbeRunning)
        return;
    switch (PageIndex()) {
    case chooseMethodSheet:
        GoToPage(introSheet);
        break;
    case adjustContrastSheet:
        GoToPage(chooseMethodSheet);
        break;
    case monitorTypesSheet:
    case probeInstructionsSheet:
        GoToPage(adjustContrastSheet);
        break;
    case tonalBalanceSheet:
        GoToPage(monitorTypesSheet);
        break;
    case whitePointSheet:
        GoToPage(tonalBalanceSheet);
        break;
    case successCalibrationSheet:
        // Back from the result returns to the page that produced it.
        GoToPage(frameChooseMethod->rBtnCaliVisual->isChecked() ? whitePointSheet : doCalibrateSheet);
        break;
    case doCalibrateSheet:
        GoToPage(probeInstructionsSheet);
        break;
    case calibrationErrSheet:
        GoToPage(chooseMethodSheet);
        break;
    default:
        break;
    }
}

bool TCalibratorController::RunVisualCalibration()
{
    const std::optional<TMonitorInfo> monitor = frameMonitorType->GetSelectedMonitor();
    if (!monitor)
        return false;
    const TWhitePointWrapper white = frameWhitePoint->GetSelectedWhitePoint();
    const std::array<int, 3> positions = frameTonalBalance->Positions();
    try {
        // The three tonal positions go in as doubles. Any exception, not only ECalibrationError,
        // becomes a warning.
        FCurrentModel->Calibrate(white.name, white.x, white.y, monitor->rx, monitor->ry, monitor->gx, monitor->gy,
                                 monitor->bx, monitor->by, positions[0], positions[1], positions[2]);
        return true;
    } catch (...) {
        ShowCalibrationMessage(messageOf(std::current_exception()), QMessageBox::Warning);
        return false;
    }
}

void TCalibratorController::SetRunning(bool running)
{
    FProbeRunning = running;
    frameDoCalibrate->btnCalibrate->setEnabled(!running);
    ActionBack->setEnabled(!running);
    ActionResetRamp->setEnabled(!running);
    // Stopping re-enables only the calibrate button, Back and Reset; Next and OK come back through
    // the pages and the end-of-run handler.
    if (running) {
        ActionNext->setEnabled(false);
        ActionOK->setEnabled(false);
    }
}

void TCalibratorController::RunProbeCalibration()
{
    if (FProbeRunning)
        return;
    SetRunning(true);
    QLabel *progress = frameDoCalibrate->lblProgress;
    progress->setText(QStringLiteral("Initializing probe..."));
    progress->show();
    // Lets the label paint before Start runs.
    QCoreApplication::processEvents();

    std::exception_ptr failure;
    try {
        frameDoCalibrate->probe->Start();
    } catch (...) {
        // The error is kept so the buttons are restored before it is reported.
        failure = std::current_exception();
    }
    SetRunning(false);
    // Stopped before its end: by Cancel, or by the program ending. The wizard quits and
    // the display gets back the ramp the wizard found.
    if (FQuitPending || frameDoCalibrate->probe->Model().StopRequested()) {
        // FProbeRunning is now false, so this reject puts back the saved ramp and closes, even
        // when the stopped run also threw.
        reject();
        return;
    }
    if (failure) {
        ShowCalibrationMessage(messageOf(failure), QMessageBox::Warning);
        // A failed run is reported and leads to the error page, whose Next and Back both go to
        // method choice.
        GoToPage(calibrationErrSheet);
        return;
    }
    progress->setText(QStringLiteral("Calibration is successful."));
    // The new ramp goes on the display, and Next leads to the result page.
    FCurrentModel->ApplyNewRamp();
}

void TCalibratorController::accept()
{
    if (FProbeRunning)
        return;
    const TGammaRamp &ramp = FCurrentModel->NewRamp();
    // The ramp check runs before saving. Whether it passes, fails, or the write fails, the dialog
    // still closes as accepted.
    if (!IsRampValid(ramp)) {
        FCurrentModel->ApplyOriginalRamp();
        ShowCalibrationMessage(QStringLiteral("The calibration result failed the ramp check and was not saved."),
                               QMessageBox::Warning);
    } else if (const QString failure
               = TRegistryManager().WriteCalibration(ramp, DateTimeToFloat(QDateTime::currentDateTime()));
               !failure.isEmpty()) {
        // Nothing was stored: the display goes back to the ramp the wizard found.
        FCurrentModel->ApplyOriginalRamp();
        ShowCalibrationMessage(QStringLiteral("The calibration could not be saved. %1").arg(failure),
                               QMessageBox::Warning);
    }
    // After a good save no ramp is applied here, so the display keeps the one it shows.
    QDialog::accept();
}

void TCalibratorController::reject()
{
    if (FProbeRunning) {
        // The run ends at its next patch; the wizard quits then.
        FQuitPending = true;
        // Stop only asks. RunProbeCalibration sees the flag after Start returns and calls reject
        // again.
        frameDoCalibrate->probe->Stop();
        return;
    }
    // Quitting from any page puts back the ramp the wizard found, or changes nothing when none was
    // read.
    FCurrentModel->ApplyOriginalRamp();
    QDialog::reject();
}
