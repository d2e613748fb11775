/*
 * Drives the calibration wizard through its pages as a user would and checks page order, enabled
 * actions, the ramps it puts on the in-memory display, and what OK, quitting and failed stores
 * leave in the settings file and the message list. The tests rely on WizardTest's makeWizard,
 * next, back, chooseHardware, m_display, m_messages and settingsFile. Parameterised walks give the
 * expected page index and an enabled-action mask for each step. Visual runs share runTo5, which
 * fills in every choice and stops on the success page; the quit and store tests first put a known
 * ramp on the display so they can check it comes back.
 */
#include "CalibratorFrames.h"
#include "CrtcGamma.h"
#include "CutLabels.h"
#include "FormWPManualDetect.h"
#include "GammaRamp.h"
#include "MemoryDisplayGamma.h"
#include "QORCalibratorModel.h"
#include "CalibratorModelFactory.h"
#include "RegistryManager.h"
#include "SmallFileSystem.h"
#include "WizardTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QMenu>

namespace {

using Page = TCalibratorController::Page;

TEST_F(WizardTest, FormActionsAndPages)
{
    makeWizard();
    EXPECT_EQ(m_wizard->windowTitle(), QStringLiteral("QOR Universal Color Calibrator"));
    EXPECT_EQ(m_wizard->size(), QSize(632, 442));
    EXPECT_EQ(m_wizard->pageHolder->size(), QSize(632, 329));
    // The page stack starts right below the header, so its top edge equals HeaderHeight.
    EXPECT_EQ(m_wizard->pageHolder->geometry().top(), TCalibratorController::HeaderHeight);
    EXPECT_EQ(m_wizard->pageHolder->count(), 11);
    EXPECT_EQ(m_wizard->ActionBack->text(), QStringLiteral("< Back"));
    EXPECT_EQ(m_wizard->ActionNext->text(), QStringLiteral("Next >"));
    EXPECT_EQ(m_wizard->ActionOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(m_wizard->ActionCancel->text(), QStringLiteral("&Quit without Saving"));
    EXPECT_EQ(m_wizard->ActionResetRamp->text(), QStringLiteral("&Reset Ramp"));
    EXPECT_EQ(m_wizard->btnCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(m_wizard->btnOptions->text(), QStringLiteral("Options..."));
    // The Options menu repeats Reset Ramp and Quit with a separator between them, so the same
    // actions are reachable from the button.
    const QList<QAction *> menu = m_wizard->btnOptions->menu()->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("&Reset Ramp"));
    EXPECT_TRUE(menu[1]->isSeparator());
    EXPECT_EQ(menu[2]->text(), QStringLiteral("&Quit without Saving"));
    EXPECT_EQ(m_wizard->PageIndex(), Page::introSheet);
    EXPECT_TRUE(m_wizard->frameChooseMethod->rBtnCaliVisual->isChecked());
    EXPECT_EQ(m_wizard->frameWhitePoint->cboWhitePoint->currentText(), QStringLiteral("5000 K ( warm white )"));
    EXPECT_TRUE(m_wizard->frameIntro->lblColorDepth->text().startsWith(QStringLiteral("Color Depth: ")));
    EXPECT_TRUE(m_wizard->frameIntro->lblColorDepth->text().endsWith(QStringLiteral(" bit")));
    EXPECT_TRUE(m_wizard->frameIntro->lblMonitorType->text().contains(QStringLiteral(", ")));
}

// One step of a walk through the wizard and where it must land.
struct Step
{
    char action;  // N next, B back, H choose hardware, V choose visual
    int page;
    int enabled;  // Back | Next << 1 | OK << 2, or -1 unchecked
};

// Masks for Step::enabled: B | N is 3, Back and Next on with OK off; B | OK is 5, as on the
// success page.
constexpr int B = 1, N = 2, OK = 4;

struct Walk
{
    const char *name;
    std::vector<Step> steps;
};

class WizardPageGraph : public WizardTest, public ::testing::WithParamInterface<Walk>
{
};

TEST_P(WizardPageGraph, FollowsTheGraph)
{
    makeWizard();
    ASSERT_EQ(m_wizard->PageIndex(), Page::introSheet);
    EXPECT_FALSE(m_wizard->ActionBack->isEnabled());
    EXPECT_TRUE(m_wizard->ActionNext->isEnabled());
    EXPECT_FALSE(m_wizard->ActionOK->isEnabled());
    int n = 0;
    for (const Step &step : GetParam().steps) {
        // Steps are numbered in the trace so a failure names the step where the walk left the
        // graph.
        SCOPED_TRACE(::testing::Message() << "step " << n++ << " '" << step.action << "'");
        switch (step.action) {
        case 'N': next(); break;
        case 'B': back(); break;
        case 'H': chooseHardware(); break;
        // No helper exists for the visual choice, so its radio button is clicked directly.
        case 'V': m_wizard->frameChooseMethod->rBtnCaliVisual->click(); break;
        }
        // ASSERT stops the walk, since every later step would be checked against the wrong page.
        ASSERT_EQ(m_wizard->PageIndex(), step.page);
        // A mask of -1 checks only the page, not the enabled actions.
        if (step.enabled >= 0) {
            EXPECT_EQ(m_wizard->ActionBack->isEnabled(), bool(step.enabled & B));
            EXPECT_EQ(m_wizard->ActionNext->isEnabled(), bool(step.enabled & N));
            EXPECT_EQ(m_wizard->ActionOK->isEnabled(), bool(step.enabled & OK));
        }
    }
}

// Visual runs go 0, 7, 1, 2, 3, 4, 5, where page 5 has Back and OK but no Next. With hardware
// chosen on page 7 the page does not change, and Next from 1 goes to 8 and then 9, which has only
// Back. The last walk reaches 5 visually, then picks hardware and finds Back leading to 9, so Back
// follows the current method choice, not the path taken.
INSTANTIATE_TEST_SUITE_P(
    Walks, WizardPageGraph,
    ::testing::Values(
        Walk{"VisualThereAndBack",
             {{'N', 7, B | N}, {'N', 1, B | N}, {'N', 2, B | N}, {'N', 3, B | N}, {'N', 4, B | N},
              {'N', 5, B | OK}, {'B', 4, B | N}, {'B', 3, B | N}, {'B', 2, B | N}, {'B', 1, B | N},
              {'B', 7, B | N}, {'B', 0, N}}},
        Walk{"HardwareThereAndBack",
             {{'N', 7, B | N}, {'H', 7, -1}, {'N', 1, B | N}, {'N', 8, B | N}, {'N', 9, B}, {'B', 8, B | N},
              {'B', 1, B | N}, {'B', 7, B | N}, {'V', 7, -1}, {'N', 1, -1}, {'N', 2, B | N}}},
        Walk{"BackFromSuccessFollowsTheMethodChoice",
             {{'N', 7, -1}, {'N', 1, -1}, {'N', 2, -1}, {'N', 3, -1}, {'N', 4, -1}, {'N', 5, B | OK},
              {'H', 5, -1}, {'B', 9, B}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Opened as the calibration command opens it, every page of the wizard shows the whole
// of its labels: no word-wrapped text cut off at the bottom.
TEST_F(WizardTest, EveryPageShowsItsLabelsWhole)
{
    makeWizard();
    // Comparing as strings against an empty one makes a failure print every cut label, one per
    // line.
    EXPECT_EQ(CutLabels(*m_wizard).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(WizardTest, MonitorPageNextNeedsASelectedMonitor)
{
    makeWizard();
    // Three Next steps go from the intro through pages 7 and 1 to the monitor page.
    next();
    next();
    next();
    ASSERT_EQ(m_wizard->PageIndex(), Page::monitorTypesSheet);
    EXPECT_TRUE(m_wizard->ActionNext->isEnabled());
    const int count = m_wizard->frameMonitorType->lstMonitors->count();
    // Deleting removes the selected monitor and leaves no selection, which turns Next off.
    m_wizard->frameMonitorType->actDeleteMonitor->trigger();
    EXPECT_EQ(m_wizard->frameMonitorType->lstMonitors->count(), count - 1);
    EXPECT_FALSE(m_wizard->frameMonitorType->GetSelectedMonitor());
    EXPECT_FALSE(m_wizard->ActionNext->isEnabled());
    // Selecting row 0 turns Next back on; the first entry left is the generic LCD.
    m_wizard->frameMonitorType->lstMonitors->setCurrentRow(0);
    EXPECT_TRUE(m_wizard->ActionNext->isEnabled());
    EXPECT_EQ(m_wizard->frameMonitorType->GetSelectedMonitor()->name, QStringLiteral("Generic LCD"));
}

TEST_F(WizardTest, DetectSelectsThePresetOfTheDetectedTemperature)
{
    makeWizard();
    TFrameWhitePointManual *frame = m_wizard->frameWhitePoint;
    // The combo offers only presets: it cannot be edited, and the add-custom button stays hidden.
    EXPECT_FALSE(frame->cboWhitePoint->isEditable());
    EXPECT_FALSE(frame->btnAddCustom->isVisibleTo(frame));
    // Moving off the 5000 K preset first lets the detector's choice show as a change.
    frame->cboWhitePoint->setCurrentIndex(4);
    // The detector opens on 5000 K; accepting it picks that preset.
    QTimer::singleShot(0, [] {
        if (auto *detector = qobject_cast<TFormWPManualDetect *>(QApplication::activeModalWidget()))
            detector->accept();
    });
    frame->btnDetect->click();
    EXPECT_EQ(frame->GetSelectedWhitePoint().temperature, 5000);
    EXPECT_EQ(frame->cboWhitePoint->currentText(), QStringLiteral("5000 K ( warm white )"));
    // SelectTemperature(6000) returns false and leaves the 5000 K preset selected.
    EXPECT_FALSE(frame->SelectTemperature(6000));
    EXPECT_EQ(frame->GetSelectedWhitePoint().temperature, 5000);
}

TEST_F(WizardTest, TonalBalancePatternsAndLabels)
{
    // The 120 by 120 pattern has a solid square of the second colour from 30 to 89 on both axes;
    // outside it even rows show the first colour and odd rows black.
    const QImage image = TFrameTonalBalance::Pattern(qRgb(255, 0, 0), qRgb(186, 0, 0));
    EXPECT_EQ(image.size(), QSize(120, 120));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(29, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(30, 30), qRgb(186, 0, 0));
    EXPECT_EQ(image.pixel(89, 89), qRgb(186, 0, 0));
    EXPECT_EQ(image.pixel(90, 89), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(89, 90), qRgb(255, 0, 0));
    // The expected texts match log(0.5)/log(p/255) cut to two decimals: 186 gives 2.1968 and
    // expects 2.19, 210 gives 3.5700.
    EXPECT_EQ(TFrameTonalBalance::GammaText(128), QStringLiteral("1.00"));
    EXPECT_EQ(TFrameTonalBalance::GammaText(186), QStringLiteral("2.19"));
    EXPECT_EQ(TFrameTonalBalance::GammaText(210), QStringLiteral("3.57"));

    makeWizard();
    TFrameTonalBalance *frame = m_wizard->frameTonalBalance;
    // Sliders span 128 to 210 with a tick every 10, and red starts at 186, hence its 2.19 label.
    EXPECT_EQ(frame->trkRed->minimum(), 128);
    EXPECT_EQ(frame->trkRed->maximum(), 210);
    EXPECT_EQ(frame->trkRed->tickInterval(), 10);
    EXPECT_EQ(frame->lblRed->text(), QStringLiteral("2.19"));
    frame->trkGreen->setValue(128);
    EXPECT_EQ(frame->lblGreen->text(), QStringLiteral("1.00"));
    // The centre of the green pattern shows the slider value as the green level.
    EXPECT_EQ(frame->imgGreen->pixmap().toImage().pixel(60, 60), qRgb(0, 128, 0));
    // Positions lists red, green and blue; red and blue keep their 186 defaults.
    EXPECT_EQ(frame->Positions(), (std::array<int, 3>{186, 128, 186}));
    frame->trkGrey->setValue(150);
    // With a single gamma every channel takes the grey slider's value, whatever the colour sliders
    // hold.
    frame->chkSingleGamma->setChecked(true);
    EXPECT_EQ(frame->Positions(), (std::array<int, 3>{150, 150, 150}));
}

// Walks a visual calibration to the success page with these choices.
class WizardVisualRun : public WizardTest
{
protected:
    // An empty monitor keeps the default selection, white point index 0 is used, and all sliders
    // sit at 186. Page 2 picks the monitor, page 3 sets the sliders and page 4 the white point.
    void runTo5(const QString &monitor = {}, int whitePoint = 0, std::array<int, 3> positions = {186, 186, 186})
    {
        makeWizard();
        next();
        next();
        next();
        if (!monitor.isEmpty()) {
            const auto items = m_wizard->frameMonitorType->lstMonitors->findItems(monitor, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            m_wizard->frameMonitorType->lstMonitors->setCurrentItem(items.front());
        }
        next();
        m_wizard->frameTonalBalance->trkRed->setValue(positions[0]);
        m_wizard->frameTonalBalance->trkGreen->setValue(positions[1]);
        m_wizard->frameTonalBalance->trkBlue->setValue(positions[2]);
        next();
        m_wizard->frameWhitePoint->cboWhitePoint->setCurrentIndex(whitePoint);
        next();
        ASSERT_EQ(m_wizard->PageIndex(), Page::successCalibrationSheet);
    }
};

TEST_F(WizardVisualRun, DefaultsGiveTheHitachiRampAtWarmWhite)
{
    runTo5();
    // The new ramp is already on the display when the success page shows. Blue reaches 65025, the
    // top of the linear ramp, while the warm-white balance lowers red and green; the tolerance of
    // 2 absorbs float rounding.
    const TGammaRamp &ramp = m_wizard->CurrentModel().NewRamp();
    EXPECT_NEAR(ramp.at(0, 255), 52244, 2);
    EXPECT_NEAR(ramp.at(1, 255), 56587, 2);
    EXPECT_EQ(ramp.at(2, 255), 65025);
    EXPECT_EQ(m_display->ramp(), ramp);
}

TEST_F(WizardVisualRun, SRGBMonitorAtDaylight)
{
    runTo5(QStringLiteral("Generic sRGB Monitor"), 2);
    const TGammaRamp &ramp = m_wizard->CurrentModel().NewRamp();
    EXPECT_EQ(ramp.at(1, 0), 0);
    EXPECT_EQ(ramp.at(1, 1), 252);
    EXPECT_EQ(ramp.at(1, 64), 16287);
    EXPECT_EQ(ramp.at(1, 128), 32607);
    // The top green word is 65025, 255 * 255, as in the linear ramp.
    EXPECT_EQ(ramp.at(1, 255), 65025);
}

TEST_F(WizardVisualRun, CoolWhiteBalanceOfTheSRGBMonitor)
{
    runTo5(QStringLiteral("Generic sRGB Monitor"), 4);
    // A fresh factory object hands back the visual model the run filled in, so its balance
    // reflects white point index 4.
    const auto &balance = CalibratorModelFactory().GetVisualModel().Balance();
    EXPECT_NEAR(balance[0], 1.0, 1e-5);
    EXPECT_NEAR(balance[1], 0.95237, 1e-5);
    EXPECT_NEAR(balance[2], 0.82289, 1e-5);
}

TEST_F(WizardVisualRun, SingleGammaUsesTheGreyPosition)
{
    makeWizard();
    m_wizard->frameTonalBalance->chkSingleGamma->setChecked(true);
    m_wizard->frameTonalBalance->trkGrey->setValue(150);
    m_wizard->frameTonalBalance->trkRed->setValue(200);
    for (int i = 0; i < 6; ++i)
        next();
    const auto &gammas = m_wizard->CurrentModel().MonitorGammas();
    // For grey 150, log(0.5)/log(150/255) is about 1.306; the red slider's 200 plays no part.
    const float expected = float(std::log(0.5) / std::log(150 / 255.0));
    EXPECT_EQ(gammas, (std::array<float, 3>{expected, expected, expected}));
}

TEST_F(WizardVisualRun, BeforeAfterOkStoresTheRampAndDate)
{
    runTo5();
    const TGammaRamp ramp = m_wizard->CurrentModel().NewRamp();
    // Before and After swap the display between the ramp found at start and the new one.
    m_wizard->frameSuccess->rbBefore->click();
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    m_wizard->frameSuccess->rbAfter->click();
    EXPECT_EQ(m_display->ramp(), ramp);

    const double before = DateTimeToFloat(QDateTime::currentDateTime());
    m_wizard->ActionOK->trigger();
    const double after = DateTimeToFloat(QDateTime::currentDateTime());
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(m_wizard->isVisible());
    // Closing is not leaving the page: the stored ramp stays on the display.
    EXPECT_EQ(m_display->ramp(), ramp);
    QSettings ini(settingsFile(), QSettings::IniFormat);
    // Words 0 and 767 are the first red and the last blue word of the 768 stored.
    EXPECT_EQ(ini.value(QStringLiteral("Monitor/RampCurve/0")).toInt(), ramp.words[0]);
    EXPECT_EQ(ini.value(QStringLiteral("Monitor/RampCurve/767")).toInt(), ramp.words[767]);
    // The date is stored as a number, checked to lie between clock readings taken just before and
    // after OK.
    const double date = ini.value(QStringLiteral("Monitor/CalibrationDate/Date")).toDouble();
    EXPECT_GE(date, before);
    EXPECT_LE(date, after);
    // A successful store shows no message.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(WizardVisualRun, ResetRampPutsTheLinearRamp)
{
    runTo5();
    m_wizard->ActionResetRamp->trigger();
    // Reset Ramp puts the linear ramp on the display.
    EXPECT_EQ(m_display->ramp(), LinearRamp());
}

// A ramp put on the display after the models were first made.
TGammaRamp changedSampleRamp()
{
    TGammaRamp ramp = sampleRamp();
    // Raising one red word by 7 makes this ramp differ from sampleRamp, which the display held
    // when the fixture started.
    ramp.at(0, 10) += 7;
    return ramp;
}

enum class QuitWay { Quit, Escape, CloseBox };

// Quit, Escape and the close box all put back the ramp the wizard found and write nothing,
// also when the caller made the display linear just before opening it (the main program's
// command does): the ramp the user had comes back, not the linear one.
class WizardQuit : public WizardVisualRun,
                   public ::testing::WithParamInterface<std::tuple<QuitWay, TGammaRamp (*)(), bool>>
{
};

TEST_P(WizardQuit, PutsBackTheOpeningRampAndWritesNothing)
{
    // Making the visual model before the ramp changes means the wizard must find the new ramp, not
    // one captured earlier.
    CalibratorModelFactory().GetVisualModel();
    const TGammaRamp opening = std::get<1>(GetParam())();
    ASSERT_TRUE(m_display->writeRamp(opening));
    // The third parameter, when true, makes the display linear with the remembering reset, as the
    // main program's command does.
    if (std::get<2>(GetParam())) {
        ASSERT_TRUE(RestoreLinearRampRemembering());
        ASSERT_EQ(m_display->ramp(), LinearRamp());
    }
    runTo5();
    // The run must have changed the display, or quitting would have nothing to undo.
    ASSERT_NE(m_display->ramp(), opening);
    switch (std::get<0>(GetParam())) {
    case QuitWay::Quit: m_wizard->ActionCancel->trigger(); break;
    case QuitWay::Escape: {
        // Escape is sent as a key press to the wizard itself, as the keyboard would deliver it.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(m_wizard.get(), &escape);
        break;
    }
    case QuitWay::CloseBox: m_wizard->close(); break;
    }
    EXPECT_EQ(m_wizard->result(), QDialog::Rejected);
    EXPECT_FALSE(m_wizard->isVisible());
    EXPECT_EQ(m_display->ramp(), opening);
    // Quitting writes no settings file at all.
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

// Three quit ways, two opening ramps and both reset choices give twelve cases.
INSTANTIATE_TEST_SUITE_P(QuitEscapeClose, WizardQuit,
                         ::testing::Combine(::testing::Values(QuitWay::Quit, QuitWay::Escape, QuitWay::CloseBox),
                                            ::testing::Values(&changedSampleRamp, &nightLightRamp),
                                            ::testing::Bool()));

// A ramp put on the display between the reset and the wizard is the one the wizard found.
TEST_F(WizardVisualRun, ARampAppliedAfterTheResetIsTheOneFound)
{
    ASSERT_TRUE(m_display->writeRamp(nightLightRamp()));
    // The reset remembers the night-light ramp, but ApplyRamp then replaces it, and the wizard
    // must restore the replacement.
    ASSERT_TRUE(RestoreLinearRampRemembering());
    ASSERT_TRUE(ApplyRamp(changedSampleRamp()));
    runTo5();
    m_wizard->ActionCancel->trigger();
    EXPECT_EQ(m_display->ramp(), changedSampleRamp());

    // The remembered ramp is used once: a second wizard finds what the display holds.
    ASSERT_TRUE(m_display->writeRamp(nightLightRamp()));
    ASSERT_TRUE(RestoreLinearRampRemembering());
    runTo5();
    m_wizard->ActionCancel->trigger();
    ASSERT_EQ(m_display->ramp(), nightLightRamp());
    // After RestoreDeviceRamp with the linear ramp, a third wizard finds and restores linear.
    ASSERT_TRUE(RestoreDeviceRamp(LinearRamp()));
    runTo5();
    m_wizard->ActionCancel->trigger();
    EXPECT_EQ(m_display->ramp(), LinearRamp());
}

TEST_F(WizardVisualRun, BeforeShowsTheNightLightRampTheWizardFound)
{
    // No reset here: Before shows the night-light ramp as found, though it fails the ramp check.
    ASSERT_TRUE(m_display->writeRamp(nightLightRamp()));
    runTo5();
    m_wizard->frameSuccess->rbBefore->click();
    EXPECT_EQ(m_display->ramp(), nightLightRamp());
    m_wizard->frameSuccess->rbAfter->click();
    EXPECT_EQ(m_display->ramp(), m_wizard->CurrentModel().NewRamp());
}

TEST_F(WizardVisualRun, OkOnAFullDiskKeepsTheOldStoreAndSaysSo)
{
    tw::test::TSmallFileSystem disk;
    // The test needs a small mounted file system and is skipped without one.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString config = disk.filePath(QStringLiteral("config"));
    // QSettings writes its user-scope INI files into the small disk from here on.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    TGammaRamp old = sampleRamp();
    // An older ramp and date are stored first so the test can see they survive the failed save.
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(old));
    ASSERT_TRUE(TRegistryManager().WriteCalibrationDate(1234.5));
    const QString file = config + QStringLiteral("/Tintwise/QORColorCali.ini");
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The raw bytes are kept so that even a partial write would show as a difference.
    const QByteArray before = stored.readAll();
    stored.close();

    runTo5();
    // Filling the disk after the run makes only the OK store hit the full disk.
    ASSERT_TRUE(disk.fill(0));
    m_wizard->ActionOK->trigger();
    // OK still accepts the wizard; the failure is reported by message.
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("The calibration could not be saved. Cannot write \"%1\": No space "
                                                 "left on device.")
                                      .arg(file));
    // The display goes back to the ramp found, since the new one could not be stored.
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    TGammaRamp read;
    EXPECT_TRUE(TRegistryManager().ReadRampCurve(read));
    // The ramp and date read back are the old ones.
    EXPECT_EQ(read, old);
    EXPECT_EQ(TRegistryManager().ReadCalibrationDate(), 1234.5);
}

// A settings file that cannot be written: neither the ramp nor the date is stored, the
// display goes back to the ramp found, and the message names the file and the reason.
enum class Unwritable { FileIsAFolder, FolderIsAFile };

class WizardUnwritableStore : public WizardVisualRun, public ::testing::WithParamInterface<Unwritable>
{
};

TEST_P(WizardUnwritableStore, OkStoresNothingAndSaysWhereAndWhy)
{
    const QString file = settingsFile();
    const QString folder = QFileInfo(file).path();
    QString reason;
    switch (GetParam()) {
    case Unwritable::FileIsAFolder:
        // mkpath on the file's own path makes a folder where the settings file should be.
        ASSERT_TRUE(QDir().mkpath(file));
        reason = QStringLiteral("it is not a regular file");
        break;
    case Unwritable::FolderIsAFile: {
        // Only the parent is created, then a file is written under the settings folder's name, so
        // the folder cannot be made.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        // The reason is matched case-insensitively, so the system's wording may differ in case.
        reason = QStringLiteral("Not a directory");
        break;
    }
    }
    runTo5();
    m_wizard->ActionOK->trigger();
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    ASSERT_EQ(m_messages.size(), 1u);
    const QString text = m_messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The calibration could not be saved. Cannot write \"%1\": ").arg(file)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(reason, Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(m_messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    TGammaRamp read;
    // Nothing was stored: no ramp reads back and the date reads 0.
    EXPECT_FALSE(TRegistryManager().ReadRampCurve(read));
    EXPECT_EQ(TRegistryManager().ReadCalibrationDate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Store, WizardUnwritableStore,
                         ::testing::Values(Unwritable::FileIsAFolder, Unwritable::FolderIsAFile));

} // namespace
