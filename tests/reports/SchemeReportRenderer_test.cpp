/*
 * Checks the scheme report renderer end to end. Fonts must resolve to installed families. A sample
 * report of a given number of rows is laid out into pages, exported to PDF, read back with
 * pdfinfo, pdftotext and pdffonts, and rasterised. Failed exports must raise an Exception naming
 * the path and the system's reason. Each test builds a renderer from a report value and then uses
 * pageCount, exportPdf, paint on a QPrinter or paintPage on a QPainter, sometimes several of these
 * on the same renderer.
 */
#include "ColorManager.h"
#include "Exception.h"
#include "PdfPages.h"
#include "ReportFixtures.h"
#include "ReportFont.h"
#include "ReportLayout.h"
#include "SchemeReportRenderer.h"
#include "SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tw::test::runProgram;
using tw::test::sampleReport;

namespace {

TEST(ReportFontTest, EveryLayoutFamilyResolvesToItsStandIn)
{
    // Each pair maps a family a layout asks for to the family QFontInfo must report once the font
    // is actually resolved. The layout name is streamed on failure, so a missing installed font
    // points at its own pair.
    for (const auto &[layout, family] : {std::pair{"Times New Roman", "Liberation Serif"},
                                         std::pair{"Arial", "Liberation Sans"}, std::pair{"Verdana", "DejaVu Sans"}}) {
        // The size of 15 is read back below as pixels, so the pixel size must survive whichever
        // family is substituted.
        const QFont font = ReportFont(QString::fromLatin1(layout), 15, true);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(family)) << layout;
        EXPECT_EQ(font.pixelSize(), 15);
    }
}

class SchemeReportPdfTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(SchemeReportPdfTest, TwelveRowsMakeTwoLetterPagesWithEveryRow)
{
    auto report = sampleReport(12);
    // The first swatch code is turned into a colour and stored in the report before the renderer
    // is built, so the pixel check at the end compares against exactly the colour the renderer was
    // given.
    const TColor swatch = TColorManager::QORtoTColor(report.swatchCodes[0], true);
    report.swatchColours[0] = swatch;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    TSchemeReportRenderer renderer(report);
    // Twelve rows need two pages; the count is asked of the renderer before export and then
    // confirmed in the written file.
    EXPECT_EQ(renderer.pageCount(), 2);
    renderer.exportPdf(pdf);

    EXPECT_EQ(tw::test::pdfPageCount(pdf), 2);
    const auto info = runProgram(QStringLiteral("pdfinfo"), {pdf});
    // 612 x 792 points is US Letter: 8.5 by 11 inches at 72 points per inch.
    EXPECT_TRUE(info.output.contains("612 x 792 pts")) << info.output.toStdString();

    const auto text = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.ok);
    const QString all = QString::fromUtf8(text.output);
    // Each label is searched with a trailing space, so that "Area 1 " cannot also be matched by
    // "Area 10" to "Area 12".
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("Area %1 ").arg(i))) << i;
    EXPECT_TRUE(all.contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(all.contains(QStringLiteral("Page 2")));
    // "Product Purchase:" is expected once per page, so twice here. "Notes:" appears only once in
    // the whole document.
    EXPECT_EQ(all.count(QStringLiteral("Product Purchase:")), 2);
    EXPECT_EQ(all.count(QStringLiteral("Notes:")), 1);

    const auto fonts = runProgram(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.output.contains("LiberationSerif")) << fonts.output.toStdString();

    // At 96 dpi a Letter page rasterises to 816 x 1056 pixels (8.5 × 96, 11 × 96). The pixel at
    // 543,262 must carry the first swatch colour exactly.
    const QImage page = tw::test::pdfFirstPage(pdf, 96);
    ASSERT_EQ(page.size(), QSize(816, 1056));
    EXPECT_EQ(page.pixel(543, 262), swatch.toQRgb());
}

TEST_F(SchemeReportPdfTest, FailedExportNamesThePathAndTheReason)
{
    // The folder "missing" does not exist inside the temporary dir, so the output cannot be
    // opened. Only the start of the message is fixed, because the reason after the colon comes
    // from the system.
    const QString pdf = dir.filePath(QStringLiteral("missing/report.pdf"));
    try {
        TSchemeReportRenderer(sampleReport(1)).exportPdf(pdf);
        FAIL() << "exported";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The report could not be exported to \"%1\": ").arg(pdf)))
            << e.message().toStdString();
    }
}

TEST(SchemeReportPdfDiskTest, FullDiskKeepsTheExistingFile)
{
    // A file system sized 256 that can be filled on purpose. Where it cannot be mounted on this
    // machine, the test is skipped rather than failed.
    tw::test::TSmallFileSystem disk(256);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString pdf = disk.filePath(QStringLiteral("report.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report");
    }
    // 12 KB left: less than the report needs.
    ASSERT_TRUE(disk.fill(12 * 1024));
    try {
        // Fifty rows make a PDF larger than the space left, so writing fails part-way. The message
        // must end with the system's text for a full device.
        TSchemeReportRenderer(sampleReport(50)).exportPdf(pdf);
        ADD_FAILURE() << "exported";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The report could not be exported to \"%1\": No space left on device").arg(pdf));
    }
    // The earlier contents must still be intact: a failed export may not truncate or replace the
    // target.
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old report"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(pdf).path()).entryList({QStringLiteral("report*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.pdf")});
}

// "Page" and its number on every page of every output, whatever the number's length.
TEST(SchemeReportFooterTest, NumbersFromTenOnLeaveTheWordPageWhole)
{
    using namespace ReportLayout;
    // Enough rows for 100 pages and more.
    const auto report = sampleReport(2200);
    // 2200 rows give at least 100 pages, so a three-digit page number exists to test.
    const TSchemeReportRenderer renderer(report);
    ASSERT_GE(renderer.pageCount(), 100);
    // Paints one zero-based page index onto a white image of the layout's page size, with no
    // printer involved.
    const auto paintedPage = [&](int page) {
        QImage image(PageWidth, PageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.paintPage(painter, page);
        return image;
    };
    const QFontMetrics metrics(ReportFont(QStringLiteral("Times New Roman"), FooterPixels));
    // The rectangle of the word "Page" in the footer: the footer text box shifted by the band and
    // footer origins, as wide as the word measured in the footer's font and pixel size.
    const QRect word(BandLeft + PageText.left(), FooterTop + PageText.top(),
                     metrics.horizontalAdvance(QStringLiteral("Page")), PageText.height());
    // Everything from just right of the word to the band's right edge, where the number is drawn.
    const QRect after(word.right() + 1, word.top(), BandLeft + BandWidth - word.right() - 1, word.height());
    QImage blank(after.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QImage first = paintedPage(0);
    // Indexes 9, 10 and 99 print as Page 10, 11 and 100. The word must be pixel-identical to page
    // 1's, so a longer number neither moves nor squeezes it, and the area after it must not be
    // blank.
    for (const int page : {9, 10, 99}) {
        const QImage image = paintedPage(page);
        EXPECT_EQ(image.copy(word), first.copy(word)) << "page " << page + 1;
        EXPECT_NE(image.copy(after), blank) << "page " << page + 1;
    }

    // The PDF export and a print on a printer of its own resolution read the same.
    QTemporaryDir dir;
    // 220 rows make eleven pages, so the last page number has two digits.
    const auto eleven = sampleReport(220);
    const TSchemeReportRenderer short11(eleven);
    const QString exported = dir.filePath(QStringLiteral("exported.pdf"));
    short11.exportPdf(exported);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    {
        // HighResolution lays out at the printer's own device resolution, a different scale from
        // the page image above.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        // The printer is destroyed at the end of the block, which finishes the PDF before it is
        // read.
        short11.paint(printer);
    }
    for (const QString &pdf : {exported, printed}) {
        const auto text
            = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.ok);
        const QString all = QString::fromUtf8(text.output);
        for (int page = 1; page <= 11; ++page)
            EXPECT_TRUE(all.contains(QStringLiteral("Page %1\n").arg(page))) << pdf.toStdString() << " " << page;
    }
}

} // namespace
