/*
 * Tests printing from the main window against a printer that writes to a temporary PDF, so each
 * print can be checked by the PDF's page count. SetUp puts that printer in place, keeps the one it
 * replaced and writes a small JPEG to open. TearDown removes the scripted doubles, puts the old
 * printer back and resets the stored print options. answerPrintOptions answers the modal options
 * dialog from a queued timer. The user-interface recorder answers the print dialog and collects
 * messages. installPimLibrary adds a scripted photo-matching library, picture reader and driver,
 * so photo-matching prints land in the driver's own PDF.
 */
#include "MainWindowFixture.h"
// Printing from the main window: the options, the print dialog, the picture or the
// photo-matching file, and the printer set-up.

#include "CupsServer.h"
#include "Options.h"
#include "PdfPages.h"
#include "PicturePrinting.h"
#include "PimDoubles.h"
#include "PrintOptionsDlg.h"
#include "Printer.h"
#include "StringTable.h"
#include "UserInterfaceRecorder.h"
#include "frmImage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QCheckBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MainWindowPrint : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Each test's print output goes to this file, so a missing file means nothing was printed.
        pdf = tempPath(QStringLiteral("printed.pdf"));
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(QPageSize::A4));
        // SetPrinter hands back the printer it replaced; TearDown gives it back.
        previous = SetPrinter(std::move(printer));
        photo = tempPath(QStringLiteral("photo.jpg"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        picture.save(photo, "JPEG");
    }

    void TearDown() override
    {
        // The doubles are cleared before the printer is restored, and PrintOptions is reset
        // because the dialog's choice stays global across tests.
        setPimLibrary(nullptr);
        setPimPictureReader(nullptr);
        setEpdiLoader(nullptr);
        SetPrinter(std::move(previous));
        Utils::PrintOptions = TPrintOptions{};
        MainWindowFixture::TearDown();
    }

    // Answers the print-options dialog the next time it shows.
    void answerPrintOptions(bool ok, bool fit, bool centre)
    {
        // A zero-delay timer fires only once the event loop runs inside the dialog's modal loop,
        // when the dialog is the active modal widget; a failed ASSERT here returns only from the
        // lambda.
        QTimer::singleShot(0, [=] {
            auto *dialog = qobject_cast<TPrintOptionsDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!ok) {
                dialog->reject();
                return;
            }
            (fit ? dialog->rbFitToPage : dialog->rbActualSize)->setChecked(true);
            dialog->chkCenterOnPage->setChecked(centre);
            // OK goes through btnOKClick so the choices are stored as the real button stores them.
            dialog->btnOKClick();
        });
    }

    void installPimLibrary()
    {
        auto scripted = std::make_unique<tw::test::TScriptedPimLibrary>();
        // A raw pointer is kept after ownership moves so tests can read the opened files; it is
        // valid until TearDown clears the library.
        library = scripted.get();
        setPimLibrary(std::move(scripted));
        auto scriptedReader = std::make_unique<tw::test::TScriptedPictureReader>();
        scriptedReader->picture = tw::test::patternPicture(4, 3);
        setPimPictureReader(std::move(scriptedReader));
        // Shared with the loader so the test can set and read the driver's PDF path.
        driver = std::make_shared<tw::test::TScriptedDriver>();
        driver->pdf = tempPath(QStringLiteral("pim.pdf"));
        setEpdiLoader(std::make_unique<tw::test::TScriptedEpdiLoader>(driver));
    }

    tw::test::ScopedUserInterfaceRecorder ui;
    QString pdf;
    QString photo;
    std::unique_ptr<QPrinter> previous;
    tw::test::TScriptedPimLibrary *library = nullptr;
    std::shared_ptr<tw::test::TScriptedDriver> driver;
};

TEST_F(MainWindowPrint, PrintNeedsAPictureAndPrintsItToThePrinter)
{
    TfrmImage &w = makeMainWindow();
    // With no document, Print is off but Printer Setup is on.
    EXPECT_FALSE(w.FilePrint1->isEnabled());
    EXPECT_TRUE(w.FilePrinterSetup1->isEnabled());

    w.OpenDocument(photo, false, QString(), false);
    EXPECT_TRUE(w.FilePrint1->isEnabled());
    // Without the photo-matching library a JPEG is a picture like any other.
    EXPECT_TRUE(w.sbPnlPIMEnabled->text().isEmpty());
    EXPECT_TRUE(ui->messages.empty());

    answerPrintOptions(true, true, true);
    // One queued answer per print dialog; true accepts it.
    ui->printAnswers = {true};
    w.FilePrint1->trigger();
    EXPECT_EQ(ui->printDialogs, 1);
    EXPECT_TRUE(Utils::PrintOptions.FitToPage);
    EXPECT_TRUE(Utils::PrintOptions.CenterOnPage);
    EXPECT_EQ(Printer()->docName(), photo);
    EXPECT_EQ(tw::test::pdfPageCount(pdf), 1);
    EXPECT_TRUE(ui->messages.empty());

    w.FileClose1Execute();
    EXPECT_FALSE(w.FilePrint1->isEnabled());
}

TEST_F(MainWindowPrint, CancellingEitherDialogPrintsNothing)
{
    TfrmImage &w = makeMainWindow();
    w.OpenDocument(photo, false, QString(), false);

    // Rejecting the options stops the print before any print dialog shows.
    answerPrintOptions(false, true, true);
    w.FilePrint1->trigger();
    EXPECT_EQ(ui->printDialogs, 0);

    // No print answer is queued this time: the dialog shows once, no PDF appears, yet the chosen
    // options are still stored.
    answerPrintOptions(true, false, true);
    w.FilePrint1->trigger();
    EXPECT_EQ(ui->printDialogs, 1);
    EXPECT_FALSE(Utils::PrintOptions.FitToPage);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(MainWindowPrint, PrinterSetupRunsThePageSetUpDialogOnTheCurrentPrinter)
{
    TfrmImage &w = makeMainWindow();
    w.FilePrinterSetup1->trigger();
    EXPECT_EQ(ui->pageSetupDialogs, 1);
}

TEST_F(MainWindowPrint, APhotoMatchingJpegIsMarkedAndPrintedThroughTheDriverUntilAPaste)
{
    installPimLibrary();
    TfrmImage &w = makeMainWindow();
    w.OpenDocument(photo, false, QString(), false);
    EXPECT_EQ(w.sbPnlPIMEnabled->text(), QStringLiteral("PIM"));
    EXPECT_EQ(w.sbPnlPIMEnabled->toolTip(), QStringLiteral("Epson PIM enabled."));
    // Opening a photo-matching file gives exactly one warning with an OK button.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(1025));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));

    answerPrintOptions(true, true, false);
    ui->printAnswers = {true};
    w.FilePrint1->trigger();
    EXPECT_EQ(tw::test::pdfPageCount(driver->pdf), 1);
    // The photo-matching print goes through the driver, not the fixture's printer.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(library->opened.back(), photo);

    // A pasted picture is no longer the file: it prints as a picture.
    QImage pasted(20, 10, QImage::Format_RGB32);
    pasted.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(pasted);
    w.EditPaste2Execute();
    EXPECT_TRUE(w.sbPnlPIMEnabled->text().isEmpty());
    // The driver's PDF is deleted so the check after the next print proves the driver wrote
    // nothing.
    QFile::remove(driver->pdf);
    answerPrintOptions(true, true, false);
    ui->printAnswers = {true};
    w.FilePrint1->trigger();
    EXPECT_EQ(tw::test::pdfPageCount(pdf), 1);
    EXPECT_FALSE(QFile::exists(driver->pdf));
    // Only the warning from opening; printing the pasted picture adds no message.
    EXPECT_EQ(ui->messages.size(), 1u);
}

TEST_F(MainWindowPrint, PhotoMatchingCanBeSwitchedOff)
{
    installPimLibrary();
    // The option is switched off before the window is made, so it applies when the file is opened.
    Options->EnablePIM = false;
    TfrmImage &w = makeMainWindow();
    w.OpenDocument(photo, false, QString(), false);
    EXPECT_TRUE(w.sbPnlPIMEnabled->text().isEmpty());
    EXPECT_TRUE(ui->messages.empty());
    // The library is never asked to open the file.
    EXPECT_TRUE(library->opened.empty());
}

// File > Print on a queue of a private CUPS scheduler that refuses the job: the user is
// told, in the program's words with the print system's reason.
TEST_F(MainWindowPrint, APrintTheQueueRefusesIsReported)
{
    tw::test::TCupsServer cups;
    // Without a private scheduler the test cannot run and is skipped with the reason.
    if (!cups.isRunning())
        GTEST_SKIP() << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("q1"))) << cups.error().toStdString();
    ASSERT_TRUE(cups.rejectJobs(QStringLiteral("q1"))) << cups.error().toStdString();
    // The fixture's PDF printer is taken out and kept so the window prints to the named queue; it
    // is put back at the end.
    auto fixtures = SetPrinter(nullptr);
    ui->onPrintDialog = [](QPrinter &printer) { printer.setPrinterName(QStringLiteral("q1")); };
    TfrmImage &w = makeMainWindow();
    w.OpenDocument(photo, false, QString(), false);

    answerPrintOptions(true, true, false);
    ui->printAnswers = {true};
    w.FilePrint1->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("The picture could not be sent to the printer \"q1\": Destination "
                                                   "\"q1\" is not accepting jobs."));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
    // The refused job never reaches the queue.
    EXPECT_EQ(cups.jobCount(QStringLiteral("q1")), 0);
    // The printer is the user's again, not a file: the next print goes to the queue.
    EXPECT_EQ(Printer()->outputFormat(), QPrinter::NativeFormat);
    EXPECT_TRUE(Printer()->outputFileName().isEmpty());
    // The fixture's printer is returned so TearDown restores the original as in the other tests.
    SetPrinter(std::move(fixtures));
}

} // namespace
