/*
 * Tests where pictures land on a page and how they print. PrintTargetRect is checked for fitted
 * and actual sizes, each centred or at the top left, TPIMCtrl::PrintTargetSize for the
 * photo-matching print, and the global print options for their starting values. The PrintGraphic
 * tests print to an A4 PDF printer that the fixture sets in place of the shared printer and
 * restores afterwards; they then rasterise the page at 72 dpi and sample its pixels.
 */
#include "PIMCtrl.h"
#include "PdfPages.h"
#include "PicturePrinting.h"
#include "Printer.h"
#include "TempHomeTest.h"
#include "Exception.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TargetCase
{
    QSize picture;
    bool fit;
    bool centre;
    QRect expected;
};

// Gives gtest a readable name for each parameter, for example "400x300 fit centred".
void PrintTo(const TargetCase &c, std::ostream *os)
{
    *os << c.picture.width() << "x" << c.picture.height() << (c.fit ? " fit" : " actual")
        << (c.centre ? " centred" : "");
}

class PrintTargetRectTest : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(PrintTargetRectTest, PlacesThePictureOnA4000By6000Page)
{
    const TargetCase &c = GetParam();
    EXPECT_EQ(Utils::PrintTargetRect(c.picture, QSize(4000, 6000), TPrintOptions{c.fit, c.centre}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, PrintTargetRectTest,
    ::testing::Values(TargetCase{{400, 300}, true, false, {0, 0, 4000, 3000}},
                      TargetCase{{400, 300}, true, true, {0, 1500, 4000, 3000}},
                      TargetCase{{300, 400}, true, false, {0, 0, 4000, 5333}},
                      TargetCase{{300, 400}, true, true, {0, 333, 4000, 5333}},
                      TargetCase{{300, 600}, true, true, {500, 0, 3000, 6000}},
                      TargetCase{{400, 300}, false, true, {1800, 2850, 400, 300}},
                      TargetCase{{400, 300}, false, false, {0, 0, 400, 300}},
                      // Larger than the page at actual size: the page edge cuts it.
                      TargetCase{{5000, 7000}, false, true, {-500, -500, 5000, 7000}},
                      // Exactly the page's proportions: both ways give the whole page.
                      TargetCase{{2, 3}, true, true, {0, 0, 4000, 6000}},
                      // Nothing to place.
                      TargetCase{{0, 300}, true, true, {}},
                      TargetCase{{400, 0}, false, true, {}}));

TEST(PrintTargetRect, EmptyPageGivesNothingAndHugeSizesDoNotOverflow)
{
    // A page without width gives an empty rectangle.
    EXPECT_TRUE(Utils::PrintTargetRect({400, 300}, {0, 6000}, {true, true}).isEmpty());
    // 100000 x 100000 times a 60000 page side would overflow 32 bits.
    EXPECT_EQ(Utils::PrintTargetRect({100000, 50000}, {60000, 60000}, {true, false}), QRect(0, 0, 60000, 30000));
}

struct PimTargetCase
{
    QSize picture;
    QSize expected;
};

void PrintTo(const PimTargetCase &c, std::ostream *os)
{
    *os << c.picture.width() << "x" << c.picture.height();
}

class PimPrintTargetTest : public ::testing::TestWithParam<PimTargetCase>
{
};

TEST_P(PimPrintTargetTest, FillsThePrintableWidthOrHeight)
{
    // The picture fills the printable width or height, whichever is reached first.
    EXPECT_EQ(TPIMCtrl::PrintTargetSize(GetParam().picture, QSize(4800, 6400)), GetParam().expected);
}

// 100 x 50 fills the width of 4800, giving a height of 2400. 50 x 100 fills the height of 6400,
// giving a width of 3200. A square stops at the width, 4800. A picture without width gives an
// empty size.
INSTANTIATE_TEST_SUITE_P(Sizes, PimPrintTargetTest,
                         ::testing::Values(PimTargetCase{{100, 50}, {4800, 2400}},
                                           PimTargetCase{{50, 100}, {3200, 6400}},
                                           PimTargetCase{{500, 500}, {4800, 4800}},
                                           PimTargetCase{{0, 100}, {}}));

TEST(PrintOptions, TheGlobalOptionsStartFalse)
{
    EXPECT_FALSE(Utils::PrintOptions.FitToPage);
    EXPECT_FALSE(Utils::PrintOptions.CenterOnPage);
}

class PrintGraphicTest : public tw::test::TempHomeTest
{
protected:
    // Installs a high-resolution A4 PDF printer that uses the full page, keeping the previous
    // printer for TearDown to restore.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        pdf = tempPath(QStringLiteral("printed.pdf"));
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setFullPage(true);
        previous = SetPrinter(std::move(printer));
    }

    void TearDown() override
    {
        SetPrinter(std::move(previous));
        TempHomeTest::TearDown();
    }

    QString pdf;
    std::unique_ptr<QPrinter> previous;
};

// The left half is red and the right half blue, so the sampled pixels show both where the picture
// is and which way round it is.
QImage redBlue(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, width / 2, height, Qt::red);
    return picture;
}

// Allows up to 40 per channel, since the picture is scaled and compressed into the PDF.
bool near(QRgb pixel, QRgb expected)
{
    return std::abs(qRed(pixel) - qRed(expected)) < 40 && std::abs(qGreen(pixel) - qGreen(expected)) < 40
        && std::abs(qBlue(pixel) - qBlue(expected)) < 40;
}

TEST_F(PrintGraphicTest, FitsAndCentresThePictureOnOneA4Page)
{
    Utils::PrintGraphic(QStringLiteral("Photo"), redBlue(400, 300), TPrintOptions{true, true});

    EXPECT_EQ(Printer()->docName(), QStringLiteral("Photo"));
    EXPECT_EQ(tw::test::pdfPageCount(pdf), 1);
    const QImage page = tw::test::pdfFirstPage(pdf, 72);
    ASSERT_FALSE(page.isNull());
    // A4 at 72 dpi is 595 x 842 points. Fitted to the width, 400 x 300 becomes 595 x about 446,
    // centred around y = 421. x = 100 falls in the red half and x = 495 in the blue half, while y
    // = 100 and y = 750 fall above and below the picture.
    EXPECT_TRUE(near(page.pixel(100, 421), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(page.pixel(495, 421), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(page.pixel(297, 100), qRgb(255, 255, 255)));
    EXPECT_TRUE(near(page.pixel(297, 750), qRgb(255, 255, 255)));
}

TEST_F(PrintGraphicTest, ActualSizeStartsAtTheTopLeftCorner)
{
    // 1200 device pixels are one inch: at 72 dpi the picture covers 72 x 72 points.
    Utils::PrintGraphic(QStringLiteral("Photo"), redBlue(1200, 1200), TPrintOptions{false, false});
    const QImage page = tw::test::pdfFirstPage(pdf, 72);
    ASSERT_FALSE(page.isNull());
    // The red half covers x from 0 to 36 and the blue half from 36 to 72; beyond 72 points, in
    // either direction, is blank paper.
    EXPECT_TRUE(near(page.pixel(10, 36), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(page.pixel(60, 36), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(page.pixel(100, 36), qRgb(255, 255, 255)));
    EXPECT_TRUE(near(page.pixel(36, 100), qRgb(255, 255, 255)));
}

TEST_F(PrintGraphicTest, AnEmptyPicturePrintsNothing)
{
    Utils::PrintGraphic(QStringLiteral("Nothing"), QImage(), TPrintOptions{true, true});
    // An empty picture creates no PDF at all.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintGraphicTest, AJobThatCannotStartIsAnErrorNotASilentSuccess)
{
    // The output folder does not exist, so the job cannot begin and PrintGraphic throws.
    Printer()->setOutputFileName(tempPath(QStringLiteral("no-such-folder/printed.pdf")));
    EXPECT_THROW(Utils::PrintGraphic(QStringLiteral("Photo"), redBlue(40, 30), TPrintOptions{true, true}),
                 Exception);
    // The printer is ready for the next job.
    Printer()->setOutputFileName(pdf);
    // With a valid file name restored, the next job prints its single page.
    Utils::PrintGraphic(QStringLiteral("Photo"), redBlue(40, 30), TPrintOptions{true, true});
    EXPECT_EQ(tw::test::pdfPageCount(pdf), 1);
}

TEST(Printer, IsOneForTheWholeRun)
{
    // Printer() returns the same printer until SetPrinter replaces it; SetPrinter hands back the
    // printer it replaced.
    EXPECT_EQ(Printer(), Printer());
    auto mine = std::make_unique<QPrinter>();
    QPrinter *raw = mine.get();
    auto previous = SetPrinter(std::move(mine));
    EXPECT_EQ(Printer(), raw);
    SetPrinter(std::move(previous));
    EXPECT_NE(Printer(), raw);
}

} // namespace
