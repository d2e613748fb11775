#include "ColorManager.h"
#include "Exception.h"
#include "PdfPages.h"
#include "ReportFixtures.h"
#include "ReportFont.h"
#include "SchemeReportRenderer.h"
#include "SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tw::test::runProgram;
using tw::test::sampleReport;

namespace {

TEST(ReportFontTest, EveryLayoutFamilyResolvesToItsStandIn)
{
    for (const auto &[layout, family] : {std::pair{"Times New Roman", "Liberation Serif"},
                                         std::pair{"Arial", "Liberation Sans"}, std::pair{"Verdana", "DejaVu Sans"}}) {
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
    const TColor swatch = TColorManager::QORtoTColor(report.swatchCodes[0], true);
    report.swatchColours[0] = swatch;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    TSchemeReportRenderer renderer(report);
    EXPECT_EQ(renderer.pageCount(), 2);
    renderer.exportPdf(pdf);

    EXPECT_EQ(tw::test::pdfPageCount(pdf), 2);
    const auto info = runProgram(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.output.contains("612 x 792 pts")) << info.output.toStdString();

    const auto text = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.ok);
    const QString all = QString::fromUtf8(text.output);
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("Area %1 ").arg(i))) << i;
    EXPECT_TRUE(all.contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(all.contains(QStringLiteral("Page 2")));
    EXPECT_EQ(all.count(QStringLiteral("Product Purchase:")), 2);
    EXPECT_EQ(all.count(QStringLiteral("Notes:")), 1);

    const auto fonts = runProgram(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.output.contains("LiberationSerif")) << fonts.output.toStdString();

    const QImage page = tw::test::pdfFirstPage(pdf, 96);
    ASSERT_EQ(page.size(), QSize(816, 1056));
    EXPECT_EQ(page.pixel(543, 262), swatch.toQRgb());
}

TEST_F(SchemeReportPdfTest, FailedExportNamesThePathAndTheReason)
{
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
        TSchemeReportRenderer(sampleReport(50)).exportPdf(pdf);
        ADD_FAILURE() << "exported";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The report could not be exported to \"%1\": No space left on device").arg(pdf));
    }
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old report"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(pdf).path()).entryList({QStringLiteral("report*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.pdf")});
}

} // namespace
