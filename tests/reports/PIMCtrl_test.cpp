/*
 * Tests TPIMCtrl, the photo-matching control, over a scripted library and a scripted picture
 * reader. The tests check how each open code maps to an answer, a kept handle and a message, which
 * file names are passed to the library, and how the available modes choose the print mode. They
 * also check that printed and displayed pictures keep every pixel, every line and their
 * orientation. Printing reaches the scripted driver, whose PDF the tests rasterise with the
 * PdfPages helpers. The failure cases check that a fault while reading or enhancing stops before
 * the printer driver is loaded.
 */
#include "PIMCtrl.h"
#include "PdfPages.h"
#include "PicturePrinting.h"
#include "PimFixture.h"
#include "StringTable.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using tw::test::TScriptedPimLibrary;

class PimControl : public PimFixture
{
};

// A code EPDM-style open returns from the library, whether the picture then counts as
// photo-matching, and the message id it must show.
struct CodeCase
{
    int code;
    bool isPim;
    int message; // 0: none
};

TEST_F(PimControl, EveryCodeOfTheLibraryHasItsAnswerAndMessage)
{
    // Codes 0 and 2 to 7 mean a photo-matching picture, and 1 means a plain picture without an
    // error. Each code from -1001 to -1009 has its own message. The unknown codes -42 and 8 fail
    // without any message.
    const CodeCase cases[] = {
        {0, true, 0},         {2, true, 0},         {3, true, 0},         {4, true, 0},
        {5, true, 0},         {6, true, 0},         {7, true, 0},         {1, false, 0},
        {-1001, false, 7502}, {-1002, false, 7504}, {-1003, false, 7505}, {-1004, false, 7515},
        {-1005, false, 7507}, {-1006, false, 7508}, {-1007, false, 7510}, {-1008, false, 7511},
        {-1009, false, 7509}, {-42, false, 0},      {8, false, 0},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.code);
        (*ui)->messages.clear();
        // Clearing the records makes the check of closed handles concern this case only.
        library->closed.clear();
        library->openCode = c.code;
        {
            // The inner scope ends the control's life before the messages are compared below.
            TPIMCtrl control;
            EXPECT_EQ(control.IsPIMImage(photo), c.isPim);
            // Code 1 counts as success here: the handle stays open even though the picture is not
            // photo-matching.
            const bool success = c.code >= 0 && c.code <= 7;
            // Success codes keep the picture open; the failures let it go at once.
            EXPECT_EQ(control.FPimHandle, success ? TScriptedPimLibrary::Handle : 0u);
            EXPECT_EQ(library->closed.empty(), success);
        }
        EXPECT_EQ(messages(), c.message ? QStringList{LoadStr(c.message)} : QStringList{});
        // Every message shown is an error with only an OK button.
        for (const auto &m : (*ui)->messages) {
            EXPECT_EQ(m.type, TMsgDlgType::mtError);
            EXPECT_EQ(m.buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
        }
    }
}

// Only the extension decides: .jpe, .jfif and .png are rejected with message 7502 before the
// library is called. Upper or mixed case .jpg and .jpeg pass.
TEST_F(PimControl, OnlyJpgAndJpegNamesAreOpened)
{
    for (const QString &name : {QStringLiteral("photo.jpe"), QStringLiteral("photo.jfif"), QStringLiteral("photo.png")}) {
        SCOPED_TRACE(name.toStdString());
        (*ui)->messages.clear();
        EXPECT_FALSE(Utils::IsPIMImage(tempPath(name)));
        EXPECT_EQ(messages(), QStringList{LoadStr(7502)});
    }
    EXPECT_TRUE(library->opened.empty());

    (*ui)->messages.clear();
    EXPECT_TRUE(Utils::IsPIMImage(tempPath(QStringLiteral("PHOTO.JPG"))));
    EXPECT_TRUE(Utils::IsPIMImage(tempPath(QStringLiteral("photo.Jpeg"))));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(PimControl, TheLongestPathReachesTheLibraryWhole)
{
    // A name of 300 letters inside the temporary folder must reach the library unchanged and not
    // cut short.
    const QString path = tempPath(QString(300, QLatin1Char('a')) + QStringLiteral(".jpg"));
    EXPECT_TRUE(Utils::IsPIMImage(path));
    ASSERT_EQ(library->opened.size(), 1u);
    EXPECT_EQ(library->opened[0], path);
}

TEST_F(PimControl, TheAvailableModesChooseTheLibrarysPrintMode)
{
    // Flags 0 give mode 1, 2 give 2, and 4 give 6; when both 2 and 4 are set, 4 wins.
    const std::pair<std::uint32_t, int> cases[] = {{0, 1}, {2, 2}, {4, 6}, {2 | 4, 6}};
    for (const auto &[flags, mode] : cases) {
        SCOPED_TRACE(flags);
        library->printModes.clear();
        library->flags = flags;
        EXPECT_TRUE(Utils::PrintPIMImage(photo, photo, TPrintOptions{}));
        // Once for the display picture, once for the print.
        EXPECT_EQ(library->printModes, (std::vector<int>{mode, mode}));
    }
    // The first picture mode set is JPEG. Each print samples twice, first at level 100 and then at
    // 200, so four prints record eight levels.
    EXPECT_EQ(library->pictureModes.front(), TPIMCtrl::PictureModeJpeg);
    EXPECT_EQ(library->samplingLevels, (std::vector<int>{100, 200, 100, 200, 100, 200, 100, 200}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST(PimModes, AvailableAndLibraryModes)
{
    // AvailableModeOf turns no flags into 1 and keeps 2, 4 and 6 as they are. LibraryPrintMode
    // swaps 4 and 2 into 2 and 6.
    EXPECT_EQ(TPIMCtrl::AvailableModeOf(0), 1);
    EXPECT_EQ(TPIMCtrl::AvailableModeOf(2), 2);
    EXPECT_EQ(TPIMCtrl::AvailableModeOf(4), 4);
    EXPECT_EQ(TPIMCtrl::AvailableModeOf(6), 6);
    EXPECT_EQ(TPIMCtrl::LibraryPrintMode(1), 1);
    EXPECT_EQ(TPIMCtrl::LibraryPrintMode(4), 2);
    EXPECT_EQ(TPIMCtrl::LibraryPrintMode(2), 6);
}

// Allows up to 20 per channel, enough for the PDF writer's compression of a grey.
bool near(QRgb pixel, QRgb expected)
{
    return std::abs(qRed(pixel) - qRed(expected)) < 20 && std::abs(qGreen(pixel) - qGreen(expected)) < 20
        && std::abs(qBlue(pixel) - qBlue(expected)) < 20;
}

TEST_F(PimControl, APictureWithPaddedLinesPrintsWholeAndUpright)
{
    // Three pixels are 9 bytes a line, padded to 12. Greys: the PDF writer may store
    // so small a picture with its colours shared between neighbours, never its greys.
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb colours[2][3] = {{qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(180, 180, 180)},
                                {qRgb(255, 255, 255), qRgb(135, 135, 135), qRgb(45, 45, 45)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, colours[y][x]);
    reader->picture = picture;

    ASSERT_TRUE(Utils::PrintPIMImage(photo, photo, TPrintOptions{}));
    ASSERT_FALSE(library->enhancements.empty());
    // Three pixels of three bytes give 9 input bytes a line; the output line is padded to the next
    // multiple of four, 12.
    EXPECT_EQ(library->enhancements.back().inputLineLength, 9);
    EXPECT_EQ(library->enhancements.back().outputLineLength, 12);
    EXPECT_TRUE(messages().isEmpty());

    // A4 at 72 dpi is 595 x 842: the picture is 595 x 396 at the top, cells of 198.
    EXPECT_EQ(tw::test::pdfPageCount(driver->pdf), 1);
    const QImage page = tw::test::pdfFirstPage(driver->pdf, 72);
    ASSERT_FALSE(page.isNull());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The trace value x * 10 + y names the cell that failed.
            SCOPED_TRACE(x * 10 + y);
            // Each sample sits at a cell centre, 99 + 198 * x; reading row 0 at the top proves the
            // picture was not flipped.
            EXPECT_TRUE(near(page.pixel(99 + 198 * x, 99 + 198 * y), colours[y][x]))
                << std::hex << page.pixel(99 + 198 * x, 99 + 198 * y);
        }
    // A point at y = 600 lies below the 396-point picture, so it must be blank paper.
    EXPECT_EQ(page.pixel(297, 600), qRgb(255, 255, 255));
}

TEST_F(PimControl, TheDisplayPictureIsUprightInTheProgramsFormat)
{
    reader->picture = tw::test::patternPicture(5, 4);
    TPIMCtrl control;
    control.Setm_CurrentPathName(photo);
    QImage shown;
    control.OpenPIMImage(shown);
    ASSERT_EQ(shown.size(), QSize(5, 4));
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    // Equality with the reader's picture shows the lines came top first and were converted to
    // RGB32 without any change of colour.
    EXPECT_EQ(shown, reader->picture);
}

struct FailureCase
{
    const char *name;
    std::function<void(TScriptedPimLibrary &, tw::test::TScriptedPictureReader &)> script;
    int message;
};

TEST_F(PimControl, FailuresStopCleanlyWithTheirMessage)
{
    // Reader faults and library faults each name their message. A throw from the library becomes
    // message 7542, and the size faults (too many pixels, zero height, negative width) all show
    // 7505.
    const FailureCase cases[] = {
        {"the reader has one line more than it said",
         [](auto &, auto &r) { r.extraLines = 1; }, 7502},
        {"the reader cannot open the file", [](auto &, auto &r) { r.beginCode = 3; }, 7502},
        {"the library hands out one line more than the picture has",
         [](auto &l, auto &) { l.extraOutputLines = 1; }, 7513},
        {"the enhancement fails", [](auto &l, auto &) { l.enhanceLineCode = -1007; }, 7513},
        {"the library throws", [](auto &l, auto &) { l.throwWhileEnhancing = true; }, 7542},
        {"a picture beyond the pixel limit",
         [](auto &, auto &r) {
             r.reportedWidth = 100000;
             r.reportedHeight = 100000;
         },
         7505},
        {"a picture without lines", [](auto &, auto &r) { r.reportedHeight = 0; }, 7505},
        {"a negative width", [](auto &, auto &r) { r.reportedWidth = -3; }, 7505},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        installDoubles();
        c.script(*library, *reader);
        EXPECT_FALSE(Utils::PrintPIMImage(photo, photo, TPrintOptions{}));
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_EQ(messages().front(), LoadStr(c.message));
        // Nothing reached the printer.
        EXPECT_TRUE(driver->loadedPaths.isEmpty());
        EXPECT_FALSE(QFile::exists(driver->pdf));
    }
}

TEST_F(PimControl, AMissingFileOrLibraryPrintsNothing)
{
    // A print file that does not exist stops before the driver is loaded.
    EXPECT_FALSE(Utils::PrintPIMImage(photo, tempPath(QStringLiteral("gone.jpg")), TPrintOptions{}));
    EXPECT_TRUE(driver->loadedPaths.isEmpty());

    // With the library absent, printing and the photo-matching check both answer false without any
    // message.
    library->present = false;
    EXPECT_FALSE(Utils::PrintPIMImage(photo, photo, TPrintOptions{}));
    EXPECT_FALSE(Utils::IsPIMImage(photo));
    EXPECT_TRUE(messages().isEmpty());
}

} // namespace
