/*
 * Tests TColorChipDlg, which builds a report of colour chips from a picture and rows of area data,
 * with a user-interface recorder answering print dialogs and collecting messages. The fixture
 * appends one row per area with its own QOR code, shows the dialog, and waits for the master
 * record the dialog builds after showing. It then paints the report page into an image for pixel
 * checks. Printing is checked for being skipped when the dialog is declined, and for leaving the
 * printer's page layout intact for the later photo print.
 */
#include "ClientDataSet.h"
#include "ColorChipDlg.h"
#include "ColorManager.h"
#include "PdfPages.h"
#include "PicturePrinting.h"
#include "PreviewActions.h"
#include "Printer.h"
#include "UserInterfaceRecorder.h"

#include <QAction>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Empty chip slots hold this colour.
constexpr TColor clWhite{0xFFFFFF};

// Area i gets RGB (40+30i, 160-20i, 70+25i) as a QOR code; for example i = 3 gives (130, 100,
// 145), so every area differs.
QString code(int i)
{
    QString c;
    TColorManager::TColortoQOR(TColor::fromRgb(40 + 30 * i, 160 - 20 * i, 70 + 25 * i), c, true);
    return c;
}

class ColorChipDlgTest : public ::testing::Test
{
protected:
    // Rows are appended before showing, and the cursor is moved back to the first row so the
    // report starts from it.
    void build(int areas)
    {
        QImage picture(300, 400, QImage::Format_RGB32);
        picture.fill(QColor(90, 120, 60));
        dialog = std::make_unique<TColorChipDlg>(nullptr, picture);
        for (int i = 0; i < areas; ++i)
            dialog->AppendRow(QStringLiteral("Area %1").arg(i + 1), QString(), code(i),
                              QStringLiteral("Chart name %1").arg(i + 1));
        dialog->cdsReportData().First();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Built by the event the window posts to itself on showing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->cdsMaster() != nullptr; }));
    }

    QImage page() const
    {
        // The page is painted at the renderer's own size on white, so any slot left unpainted
        // reads as white.
        QImage image(TChipReportRenderer::PageWidth, TChipReportRenderer::PageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TChipReportRenderer(dialog->ReportContent()).paintPage(painter);
        return image;
    }

    // Declared before dialog, so the recorder is destroyed after the dialog.
    tw::test::ScopedUserInterfaceRecorder ui;
    std::unique_ptr<TColorChipDlg> dialog;
};

TEST_F(ColorChipDlgTest, OneAreaFillsTheFirstSlotOfBothCards)
{
    build(1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generate Harmony Report"));
    // The dialog opens maximized.
    EXPECT_TRUE(dialog->windowState() & Qt::WindowMaximized);
    const auto &content = dialog->ReportContent();
    EXPECT_EQ(content.codes[0], code(0));
    EXPECT_EQ(content.names[0], QStringLiteral("Chart name 1"));
    // With one area, slots 1 to 3 stay white and have no code.
    for (size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(content.colours[k], clWhite);
        EXPECT_TRUE(content.codes[k].isEmpty());
    }
    const auto &m = *dialog->cdsMaster();
    EXPECT_EQ(m.value(QStringLiteral("QOR1")).toString(), code(0));
    EXPECT_TRUE(m.value(QStringLiteral("QOR2")).toString().isEmpty());
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(m.value(QStringLiteral("ImageBitmap")).toByteArray()));
    // The 300 x 400 picture is stored in the master record as a 394 x 265 image.
    EXPECT_EQ(stored.size(), QSize(394, 265));

    const QImage image = page();
    const QRgb chip = TColorManager::QORtoTColor(code(0), true).toQRgb();
    // x 348 and x 836 are the same slot on the two cards; each further slot is 80 pixels lower, so
    // y 501 is slot 2.
    EXPECT_EQ(image.pixel(348, 421), chip);
    EXPECT_EQ(image.pixel(836, 421), chip);
    // Slot 2's chip is white on both cards.
    EXPECT_EQ(image.pixel(348, 501), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(836, 501), qRgb(255, 255, 255));
    EXPECT_EQ(dialog->QRPreview1->pageCount(), 1);
}

TEST_F(ColorChipDlgTest, SixAreasShowTheFirstFourInRowOrder)
{
    build(6);
    const auto &content = dialog->ReportContent();
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(content.codes[k], code(int(k)));
        EXPECT_EQ(content.colours[k], TColorManager::QORtoTColor(code(int(k)), true));
    }
    const QImage image = page();
    // 421 + 240 is three slots down, the fourth chip, which must show the fourth row's code and
    // not the fifth or sixth.
    EXPECT_EQ(image.pixel(348, 421 + 240), image.pixel(836, 421 + 240));
    EXPECT_EQ(image.pixel(348, 421 + 240), TColorManager::QORtoTColor(code(3), true).toQRgb());
}

TEST_F(ColorChipDlgTest, PrintsOnlyWhenTheDialogIsAccepted)
{
    build(2);
    // The print dialog is declined: it is shown once, nothing is printed and no message appears.
    ui->printAnswers.push_back(false);
    dialog->PrintPrint->trigger();
    EXPECT_EQ(ui->printDialogs, 1);
    EXPECT_TRUE(ui->messages.empty());
    // Actual size sets the preview's zoom to 1.0 and checks that action.
    dialog->Zoom->ActualSize->trigger();
    EXPECT_EQ(dialog->QRPreview1->zoomFactor(), 1.0);
    EXPECT_TRUE(dialog->Zoom->ActualSize->isChecked());
}

// What the user set in Page Setup for the photo outlives a report's print: the report
// prints on its own Letter landscape page, the photo afterwards on A4 portrait inside
// the margins, as before the report.
TEST_F(ColorChipDlgTest, PrintingTheReportLeavesThePhotosPageSetupAlone)
{
    const QTemporaryDir folder;
    // A PDF printer with A4 portrait and 20/25 mm margins replaces the shared printer; the
    // previous one is restored afterwards.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 25, 20, 25),
                                       QPageLayout::Millimeter));
    auto previous = SetPrinter(std::move(printer));
    const QString report = folder.filePath(QStringLiteral("report.pdf"));
    const QString photo = folder.filePath(QStringLiteral("photo.pdf"));

    build(2);
    Printer()->setOutputFileName(report);
    ui->printAnswers.push_back(true);
    dialog->PrintPrint->trigger();
    // Destroying the dialog ends the report before the photo is printed with the same printer.
    dialog.reset();
    Printer()->setOutputFileName(photo);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Utils::PrintGraphic(QStringLiteral("Photo"), picture, TPrintOptions{true, true});
    SetPrinter(std::move(previous));

    EXPECT_TRUE(ui->messages.empty());
    // 792 x 612 points is Letter landscape, while the photo keeps A4 portrait at 595 x 842.
    EXPECT_EQ(tw::test::pdfPageSize(report), QSizeF(792, 612));
    EXPECT_EQ(tw::test::pdfPageSize(photo).toSize(), QSize(595, 842));
    // The picture's box at 72 dpi (points): inside the 20 mm (57 pt) side margins and
    // centred between the 25 mm (71 pt) top and bottom margins.
    const QImage page = tw::test::pdfFirstPage(photo, 72);
    ASSERT_FALSE(page.isNull());
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // Strongly red pixels are taken as the picture, and their bounding box grows one pixel
            // at a time.
            if (qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 80)
                box |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_NEAR(box.left(), 57, 2);
    EXPECT_NEAR(box.right() + 1, 595 - 57, 2);
    EXPECT_NEAR(box.center().y(), 421, 2);
    // The picture fills the 481 pt between the side margins at a 4:3 shape, so its height is 481 *
    // 3 / 4 = 360 pt.
    EXPECT_NEAR(box.height(), (595 - 2 * 57) * 3 / 4, 2);
}

} // namespace
