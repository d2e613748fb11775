/*
 * Checks the pages TPostscriptWriter builds, line by line, and each of its helpers on its own. It
 * covers the one-row page layout, numbers under a German locale, 7-bit output, the number of pages
 * per row count, wrapping, escaping, and fitting a picture in its box. expectInOrder searches for
 * each expected line only after the previous match, so other lines may lie between them but the
 * order is fixed. The page counts are also checked against ReportLayout::paginate.
 */
#include "ColorManager.h"
#include "PostscriptWriter.h"
#include "RawJobSink.h"
#include "ReportFixtures.h"
#include "ReportLayout.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>

using tw::test::sampleReport;

namespace {

// Where each expected line is found in the page, in order; fails on the first missing.
void expectInOrder(const QStringList &page, const QStringList &expected)
{
    // Index just past the last match; the next line is searched from here.
    qsizetype from = 0;
    for (const QString &line : expected) {
        const qsizetype at = page.indexOf(line, from);
        ASSERT_GE(at, 0) << "missing after line " << from << ": " << line.toStdString();
        from = at + 1;
    }
}

QStringList oneRowLines()
{
    const QString grey = QStringLiteral("0.819607843137255");
    // The two scale factors after colorimage are 1/540 and 1/91, and together with the following
    // translate they undo the picture's placement. The notes line works out to (1036 - 563) x 0.75
    // = 354.75, which int cuts to 354. 1056 x 0.75 = 792, the page height in points.
    return {QStringLiteral("%!PS-Adobe-2.0 EPSF-1.2 "),
            QStringLiteral("/pix1 2172 string def"),
            QStringLiteral("36 682  translate"),
            QStringLiteral("540 91  scale"),
            QStringLiteral("724 121  8 [724 0 0 -121 0 121]"),
            QStringLiteral("{currentfile pix1 readhexstring pop}"),
            QStringLiteral("false 3 colorimage"),
            QStringLiteral("0.00185185185185185 0.010989010989011 scale"),
            QStringLiteral("-36 -682 translate"),
            QStringLiteral("341 459 moveto"),
            QStringLiteral("558 676 lineto"),
            QStringLiteral("[/CIEBasedABC << /RangeABC [0 0.9490 0 1 0 1.0798]"),
            QStringLiteral(">>] setcolorspace "),
            QStringLiteral("347 519 120 150 rectfill"),
            QStringLiteral("53 459  translate"),
            QStringLiteral("264 217  scale"),
            QStringLiteral("357 293  8 [357 0 0 -293 0 293]"),
            QStringLiteral("/Times-Roman findfont 11 scalefont setfont"),
            QStringLiteral("(House.qor) show"),
            grey + u' ' + grey + u' ' + grey + QStringLiteral(" setcolor"),
            QStringLiteral("36 415 540 21 rectfill"),
            QStringLiteral("/Helvetica-Bold findfont 9 scalefont setfont"),
            QStringLiteral("36 422 moveto"),
            QStringLiteral("(Area) show"),
            QStringLiteral("120 422 moveto"),
            QStringLiteral("156 422 moveto"),
            QStringLiteral("306 422 moveto"),
            QStringLiteral("396 422 moveto"),
            QStringLiteral("(Color Info) show"),
            QStringLiteral("/Times-Roman findfont 10 scalefont setfont"),
            QStringLiteral("36 393 moveto"),
            QStringLiteral("(Area 1) show"),
            QStringLiteral("120 390 18 18 rectfill"),
            QStringLiteral("156 393 moveto"),
            QStringLiteral("306 393 moveto"),
            QStringLiteral("(1.50 Gallon\\(s\\)) show"),
            QStringLiteral("396 393 moveto"),
            QStringLiteral("54 %1 moveto").arg(int((1056 - 16 - 4 - (502 + 41 + 20)) * 0.75)),
            QStringLiteral("(Notes:) show"),
            QStringLiteral("(Paint the trim first.) show"),
            QStringLiteral("/Helvetica-Bold findfont 10 scalefont setfont"),
            QStringLiteral("42 105 moveto"),
            QStringLiteral("(Product Purchase: ) show"),
            QStringLiteral("162 105 moveto"),
            QStringLiteral("162 95 moveto"),
            QStringLiteral("42 63 moveto"),
            QStringLiteral("(Please Note: ) show"),
            QStringLiteral("42 19 moveto"),
            QStringLiteral("(12/14/2026) show"),
            QStringLiteral("showpage ")};
}

TEST(PostscriptWriterTest, OneRowReportIsOnePageWithEveryObjectInItsPlace)
{
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(1));
    ASSERT_EQ(pages.size(), 1u);
    expectInOrder(pages[0], oneRowLines());
    // The row's swatch colour is the code's XYZ on the 0..1 scale.
    double X = 0, Y = 0, Z = 0;
    // QORtoXYZ gives XYZ on a 0..100 scale, so each value is divided by 100.
    TColorManager::QORtoXYZ(tw::test::blueCode(), X, Y, Z);
    const QString colour = TPostscriptWriter::number(X / 100) + u' ' + TPostscriptWriter::number(Y / 100) + u' '
        + TPostscriptWriter::number(Z / 100) + QStringLiteral(" setcolor");
    const qsizetype swatch = pages[0].indexOf(QStringLiteral("120 390 18 18 rectfill"));
    ASSERT_GT(swatch, 0);
    EXPECT_EQ(pages[0].at(swatch - 1), colour);
    EXPECT_EQ(pages[0].at(swatch - 2), QStringLiteral(">>] setcolorspace "));
}

TEST(PostscriptWriterTest, NumbersKeepThePointUnderAGermanLocale)
{
    // Both Qt's default locale and the C locale are switched, and both are restored before any
    // assertion, so a failing check cannot leave the German locale in place.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(1));
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(saved);
    ASSERT_EQ(pages.size(), 1u);
    // Matching the same lines as oneRowLines shows that every number keeps its point and never
    // takes the German comma.
    expectInOrder(pages[0], oneRowLines());
}

TEST(PostscriptWriterTest, EveryLineIsSevenBit)
{
    auto report = sampleReport(3);
    // The euro sign lies outside Latin-1, so it must become "?" rather than a byte of 128 or more.
    report.notes = QStringLiteral("Café \u20AC crème");
    report.title = QStringLiteral("Maison d'été.qor");
    for (const QStringList &page : TPostscriptWriter::BuildPages(report)) {
        for (const QString &line : page) {
            for (const QChar c : line)
                ASSERT_LT(c.unicode(), 128) << line.toStdString();
        }
    }
}

struct JobsCase
{
    int rows;
    int jobs;
};

// Names each case in gtest output by its row count.
void PrintTo(const JobsCase &c, std::ostream *os)
{
    *os << c.rows << " rows";
}

class PostscriptJobsTest : public ::testing::TestWithParam<JobsCase>
{
};

// Page 1 holds 9 rows and later pages 21; the notes need their head and memo above
// the footer, else they get a page of their own.
TEST_P(PostscriptJobsTest, OneJobPerPage)
{
    const JobsCase c = GetParam();
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(c.rows));
    EXPECT_EQ(int(pages.size()), c.jobs);
    EXPECT_EQ(int(ReportLayout::paginate(c.rows).size()), c.jobs);
    int rows = 0;
    for (const QStringList &page : pages) {
        EXPECT_EQ(page.first(), QStringLiteral("%!PS-Adobe-2.0 EPSF-1.2 "));
        EXPECT_EQ(page.last(), QStringLiteral("showpage "));
        EXPECT_EQ(page.count(QStringLiteral("(Product Purchase: ) show")), 1);
        for (const QString &line : page)
            rows += line.startsWith(QStringLiteral("(Area ")) ? 1 : 0;
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(pages.back().count(QStringLiteral("(Notes:) show")), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, PostscriptJobsTest,
                         ::testing::Values(JobsCase{0, 1}, JobsCase{4, 1}, JobsCase{5, 2}, JobsCase{25, 2},
                                           JobsCase{26, 3}, JobsCase{46, 3}, JobsCase{47, 4}, JobsCase{50, 4}));

TEST(ReportLayoutTest, PagesHoldNineThenTwentyOneRows)
{
    // 50 rows fill pages of 9, 21 and 20. The single row of space left on page 3 is too little for
    // the notes, so a fourth page holds only the notes, at top 6.
    const auto pages = ReportLayout::paginate(50);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].rowCount, 9);
    EXPECT_EQ(pages[1].rowCount, 21);
    EXPECT_EQ(pages[1].firstRow, 9);
    EXPECT_EQ(pages[2].rowCount, 20);
    EXPECT_EQ(pages[3].rowCount, 0);
    EXPECT_TRUE(pages[3].hasNotes);
    EXPECT_EQ(pages[3].notesTop, 6);
    // Four rows: the notes follow half a row below the last one.
    EXPECT_EQ(ReportLayout::paginate(4).front().notesTop, 502 + 4 * 41 + 20);
}

TEST(PostscriptWriterTest, LaterPagesStartTheirRowsAtTheTop)
{
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(10));
    ASSERT_EQ(pages.size(), 2u);
    // trunc((1056 - 24 - 41) * 0.75) = 743, without the first page's lift.
    expectInOrder(pages[1], {QStringLiteral("/Times-Roman findfont 10 scalefont setfont"),
                             QStringLiteral("36 743 moveto"), QStringLiteral("(Area 10) show")});
    // Only page 1 carries the picture.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("false 3 colorimage")));
}

TEST(PostscriptWriterTest, NotesAreCutToNineLines)
{
    auto report = sampleReport(0);
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("line %1").arg(i);
    report.notes = lines.join(u'\n');
    const QStringList page = TPostscriptWriter::BuildPages(report).front();
    EXPECT_TRUE(page.contains(QStringLiteral("(line 9) show")));
    EXPECT_FALSE(page.contains(QStringLiteral("(line 10) show")));
}

TEST(PostscriptWriterTest, SwatchWithoutCodeLeavesThePaper)
{
    auto report = sampleReport(2);
    const auto pages = TPostscriptWriter::BuildPages(report);
    // Swatches 3 and 4 have no code: only two of the four boxes are filled.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("347 519 120 150 rectfill")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("473 597 78 72 rectfill")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("473 519 78 72 rectfill")));
}

TEST(PostscriptWriterTest, ACodeThatDoesNotConvertBuildsNothing)
{
    auto report = sampleReport(12);
    // Row index 10 lies on page 2, so the throw comes after page 1 is built, and no pages are
    // returned at all.
    report.rows[10].qor = QStringLiteral("not a code");
    EXPECT_ANY_THROW(TPostscriptWriter::BuildPages(report));
}

struct WrapCase
{
    const char *text;
    int width;
    const char *line;
    const char *rest;
};

void PrintTo(const WrapCase &c, std::ostream *os)
{
    *os << '"' << c.text << "\" at " << c.width;
}

class NextWrappedLineTest : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(NextWrappedLineTest, CutsTheNextLine)
{
    const WrapCase c = GetParam();
    QString text = QString::fromUtf8(c.text);
    // NextWrappedLine returns the next line and leaves the rest in text, which is passed by
    // reference.
    EXPECT_EQ(TPostscriptWriter::NextWrappedLine(text, c.width), QString::fromUtf8(c.line));
    EXPECT_EQ(text, QString::fromUtf8(c.rest));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NextWrappedLineTest,
    ::testing::Values(WrapCase{"short", 10, "short", ""}, WrapCase{"", 10, "", ""},
                      WrapCase{"one\ntwo", 10, "one", "two"},
                      WrapCase{"one\r\n\r\n  two", 10, "one", "two"},
                      WrapCase{"alpha beta gamma", 12, "alpha beta", "gamma"},
                      WrapCase{"alpha beta", 10, "alpha beta", ""},
                      WrapCase{"alphabetagamma delta", 10, "alphabetag", "amma delta"},
                      WrapCase{"0123456789\nx", 10, "0123456789", "x"},
                      WrapCase{"ab cd\nef gh", 4, "ab", "cd\nef gh"},
                      WrapCase{" \tleading blank", 5, "", "leading blank"}));

TEST(NextWrappedLineTest, AnyTextEnds)
{
    QString text = QString(300, u'x') + QStringLiteral(" ") + QString(50, u'(');
    QStringList lines;
    // The cap of 100 lines turns a wrap that never shortens the text into a failure rather than a
    // hang.
    while (!text.isEmpty() && lines.size() < 100)
        lines << TPostscriptWriter::NextWrappedLine(text, 120);
    // The 300 x's are cut at 120 twice. The 60 left, a space and 50 parentheses come to 111
    // characters and fit on the last line.
    EXPECT_EQ(lines, (QStringList{QString(120, u'x'), QString(120, u'x'), QString(60, u'x') + u' ' + QString(50, u'(')}));
}

struct EscapeCase
{
    const char *text;
    const char *escaped;
};

class EscapePostscriptTextTest : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(EscapePostscriptTextTest, Escapes)
{
    EXPECT_EQ(TPostscriptWriter::EscapePostscriptText(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().escaped));
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapePostscriptTextTest,
                         ::testing::Values(EscapeCase{"plain", "plain"}, EscapeCase{"a(b)c", "a\\(b\\)c"},
                                           EscapeCase{"back\\slash", "back\\\\slash"},
                                           EscapeCase{"Café", "Caf\\351"}, EscapeCase{"ÿ", "\\377"},
                                           EscapeCase{"\xc2\xa0", "\\240"}, EscapeCase{"tab\t", "tab\\011"},
                                           EscapeCase{"€ 5", "? 5"}, EscapeCase{"日本", "??"}));

struct FitCase
{
    QSize picture;
    TPostscriptWriter::TFit fit;
};

class FitImageInBoxTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitImageInBoxTest, KeepsTheProportionsAndCentres)
{
    // The box is at 52, 459 and measures 266 x 217. For 357 x 293 the height limits the scale to
    // 217/293, giving 264.4, cut to 264 wide. The two spare points are split, so x is 53.
    const auto fit = TPostscriptWriter::FitImageInBox(52, 459, 266, 217, GetParam().picture);
    const auto &e = GetParam().fit;
    EXPECT_EQ(fit.x, e.x);
    EXPECT_EQ(fit.y, e.y);
    EXPECT_EQ(fit.w, e.w);
    EXPECT_EQ(fit.h, e.h);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FitImageInBoxTest,
                         ::testing::Values(FitCase{{357, 293}, {53, 459, 264, 217}},
                                           FitCase{{532, 217}, {52, 513, 266, 108}},
                                           FitCase{{200, 400}, {131, 459, 108, 217}},
                                           FitCase{{100, 100}, {76, 459, 217, 217}}));

} // namespace
