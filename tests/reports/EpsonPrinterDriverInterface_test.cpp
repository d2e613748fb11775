/*
 * Tests the printer-driver interface, which loads the photo-matching library from the printer
 * driver's folder, opens the printer, sets it to mode 6 and hands out a device to print on. Most
 * tests go through Utils::PrintPIMImage with the PimDriver fixture, whose scripted driver sets
 * every code the library answers and records every call. That lets each test check both the
 * message the user sees and that the library was freed after a failure. The table tests call
 * installDoubles before each case and name the case with SCOPED_TRACE. The last test uses the
 * production backends, where no photo-matching library is present.
 */
#include "EpsonPrinterDriverInterface.h"
#include "PIMCtrl.h"
#include "PdfPages.h"
#include "PicturePrinting.h"
#include "PimFixture.h"
#include "Printer.h"
#include "StringTable.h"

#include <QFile>
#include <QImage>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

class PimDriver : public PimFixture
{
protected:
    // Prints the fixture's photo as both the display picture and the print picture, with default
    // options, and returns whether printing succeeded.
    bool print() { return Utils::PrintPIMImage(photo, photo, TPrintOptions{}); }
};

TEST_F(PimDriver, ASupportingDriverIsSwitchedToPhotoMatchingAndPrintsOnePage)
{
    ASSERT_TRUE(print());
    EXPECT_TRUE(messages().isEmpty());
    // The path is the driver folder reported by the loader joined with EPSET32.DLL, and it is
    // loaded exactly once.
    EXPECT_EQ(driver->loadedPaths, QStringList{QStringLiteral("/opt/printer-driver/EPSET32.DLL")});
    ASSERT_EQ(driver->openedPrinters.size(), 1u);
    EXPECT_EQ(driver->openedPrinters[0], Printer()->printerName());
    // setData records each call as a flat id, value pair, so this is a single SetData call with id
    // 201 and value 6.
    EXPECT_EQ(driver->setData, (std::vector<int>{201, 6}));
    // The control let the driver go when it was done.
    EXPECT_EQ(driver->closes, 1);
    EXPECT_EQ(driver->frees, 1);
    // The device writes a PDF, so one page in that file means one printed page.
    EXPECT_EQ(tw::test::pdfPageCount(driver->pdf), 1);
}

TEST_F(PimDriver, EveryCodeOfOpeningShowsItsMessageAndFreesTheLibrary)
{
    // Each pair is a return code of EPDM_Open and the message it must show; the positive code 3
    // shares its message with -7.
    const std::pair<int, int> cases[] = {{-1, 7532}, {-2, 7526}, {-3, 7527}, {-4, 7528},
                                         {-5, 7529}, {-6, 7530}, {-7, 7531}, {3, 7531}};
    for (const auto &[code, message] : cases) {
        SCOPED_TRACE(code);
        installDoubles();
        driver->openCode = code;
        EXPECT_FALSE(print());
        EXPECT_EQ(messages(), QStringList{LoadStr(message)});
        EXPECT_EQ(driver->frees, 1);
        // After the failed open the library is unloaded again, and no device was created, so no
        // PDF exists.
        EXPECT_FALSE(driver->loaded);
        EXPECT_FALSE(QFile::exists(driver->pdf));
    }
}

TEST_F(PimDriver, ALibraryWithoutOneOfItsFunctionsIsFreedWith7525)
{
    // Each name removes one function from the table the loader returns; a library lacking any one
    // of them is freed before any printer is opened.
    for (const char *name : {"EPDM_Open", "EPDM_Close", "EPDM_SetData", "EPDM_GetData", "EPDM_GetRange",
                             "EPDM_CreateDC", "EPDM_GetDevMode", "EPDM_DeleteDC"}) {
        SCOPED_TRACE(name);
        installDoubles();
        driver->missing = QLatin1String(name);
        EXPECT_FALSE(print());
        EXPECT_EQ(messages(), QStringList{LoadStr(7525)});
        EXPECT_EQ(driver->frees, 1);
        EXPECT_TRUE(driver->openedPrinters.empty());
    }
}

// One broken driver behaviour: a name for the trace, the change applied to the scripted driver,
// and the message expected.
struct DriverCase
{
    const char *name;
    std::function<void(tw::test::TScriptedDriver &)> script;
    int message;
};

TEST_F(PimDriver, DriversThatCannotPrintPhotoMatchingSayWhy)
{
    // The default driver answers the record {1, 0, 0, 2}, the range {1, 6} with 2-byte elements
    // and a 64-byte device mode; each case breaks one of these or one call. The last case points
    // the PDF into a folder that does not exist, so the device cannot start its document.
    const DriverCase cases[] = {
        {"no library at the driver's folder", [](auto &d) { d.loadResult = false; }, 7525},
        {"a range without mode 6", [](auto &d) { d.range = {1, 2, 5}; }, 7535},
        {"an empty range", [](auto &d) { d.range = {}; }, 7535},
        {"range elements of 4 bytes", [](auto &d) { d.elementSize = 4; }, 7535},
        {"a printer record that is not (1, 2)", [](auto &d) { d.info[3] = 3; }, 7535},
        {"reading the record fails", [](auto &d) { d.getDataCode = -3; }, 7527},
        {"reading the range fails", [](auto &d) { d.rangeCode = -4; }, 7528},
        {"setting the mode fails", [](auto &d) { d.setDataCode = -5; }, 7529},
        {"no device mode", [](auto &d) { d.devModeSize = 0; }, 7531},
        {"a device mode beyond reason", [](auto &d) { d.devModeSize = 1 << 30; }, 7531},
        {"the device mode cannot be read", [](auto &d) { d.devModeResult = 0; }, 7531},
        {"no device", [](auto &d) { d.createDevice = false; }, 7531},
        {"the device cannot start the document",
         [](auto &d) { d.pdf = d.pdf + QStringLiteral(".missing/pim.pdf"); }, 7531},
    };
    for (const DriverCase &c : cases) {
        SCOPED_TRACE(c.name);
        installDoubles();
        c.script(*driver);
        EXPECT_FALSE(print());
        EXPECT_EQ(messages(), QStringList{LoadStr(c.message)});
        // No failure leaves a PDF behind.
        EXPECT_FALSE(QFile::exists(driver->pdf));
    }
}

TEST_F(PimDriver, ALibraryNameWithoutTheDriversFolderIsNeverLoaded)
{
    // With an empty driver folder the library path is the bare file name, and EPDILoadLibrary
    // refuses it without calling Load.
    driver->folder.clear();
    TEpsonPrinterDriverInterface driverInterface;
    EXPECT_EQ(driverInterface.GetEPDIPath(QStringLiteral("Printer")), QStringLiteral("EPSET32.DLL"));
    EXPECT_FALSE(driverInterface.EPDILoadLibrary(QStringLiteral("Printer")));
    EXPECT_TRUE(driver->loadedPaths.isEmpty());
    EXPECT_EQ(messages(), QStringList{LoadStr(7525)});
}

// A fresh interface has no library loaded, so every step fails without reaching EPDM_Open.
TEST_F(PimDriver, StepsOutOfOrderFailWithoutCallingTheDriver)
{
    TEpsonPrinterDriverInterface driverInterface;
    EXPECT_FALSE(driverInterface.IsEnable());
    EXPECT_FALSE(driverInterface.Open(QStringLiteral("Printer"), QString(), QByteArray()));
    EXPECT_FALSE(driverInterface.Close());
    EXPECT_FALSE(driverInterface.SetPIMMode());
    EXPECT_FALSE(driverInterface.CheckPIMSupport());
    EXPECT_EQ(driverInterface.CreateDCA(), nullptr);
    // The six calls together show exactly these three messages, in this order.
    EXPECT_EQ(messages(), (QStringList{LoadStr(7531), LoadStr(7535), LoadStr(7531)}));
    EXPECT_TRUE(driver->openedPrinters.empty());
}

// Uses the real backends under a temporary home; ui records the messages the program would show
// instead of showing them.
class ProductionBackends : public tw::test::TempHomeTest
{
protected:
    tw::test::ScopedUserInterfaceRecorder ui;
};

// Without a photo-matching library the picture functions answer false and show nothing. Loading
// the driver library directly reports message 7525.
TEST_F(ProductionBackends, ReportTheLibrariesAbsent)
{
    const QString jpeg = tempPath(QStringLiteral("photo.jpg"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));

    EXPECT_FALSE(Utils::IsPIMImage(jpeg));
    EXPECT_FALSE(Utils::PrintPIMImage(jpeg, jpeg, TPrintOptions{}));
    TPIMCtrl control;
    EXPECT_FALSE(control.CreatePim(jpeg));
    EXPECT_TRUE(ui->messages.empty());

    TEpsonPrinterDriverInterface driverInterface;
    EXPECT_FALSE(driverInterface.EPDILoadLibrary(Printer()->printerName()));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(7525));
}

} // namespace
