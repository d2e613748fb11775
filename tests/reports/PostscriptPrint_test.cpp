/*
 * Checks the PostScript pages that TPostscriptWriter builds and the way TCupsJobSink sends them.
 * The Ghostscript tests write each page to a file through TFileJobSink and run gs with -dSAFER on
 * it: nullpage looks for errors, txtwrite gives back the text and where it lies, and png16m gives
 * a pixel's colour. The CUPS tests give the sink a TScriptedCups, whose lambdas record what each
 * call received and fail at a chosen job or write. The last test points CUPS_SERVER at a socket
 * that no server listens on.
 */
#include "PostscriptWriter.h"
#include "RawJobSink.h"
#include "ReportFixtures.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using tw::test::runProgram;
using tw::test::sampleReport;

namespace {

// Holds the characters a PostScript string must treat with care: unbalanced parentheses, single,
// doubled and trailing backslashes, a newline, a non-ASCII letter, and a 300-character word longer
// than any line.
QString hostileNotes()
{
    return QStringLiteral("Kitchen (north) \\ A\nCafé ((( ))) \\\\ (\n") + QString(300, u'w')
        + QStringLiteral(" end ) of ( notes \\");
}

// The pages are built once and sent in order, one job per page.
void sendAll(const TSchemeReportContent &report, TRawJobSink &sink)
{
    for (const QStringList &page : TPostscriptWriter::BuildPages(report))
        sink.sendJob(page);
}

// The parameter is the number of sample rows. As paginate counts them, 0, 5, 12 and 50 rows give
// one, two, two and four pages.
class GhostscriptTest : public ::testing::TestWithParam<int>
{
protected:
    QTemporaryDir dir;
};

// Every page is a job that a PostScript interpreter takes without an error.
TEST_P(GhostscriptTest, EveryPageRenders)
{
    auto report = sampleReport(GetParam());
    report.notes = hostileNotes();
    // sampleReport(0) has no rows, so in that case only the notes carry the hostile text.
    if (!report.rows.empty())
        report.rows[0].area = QStringLiteral("Kitchen (north) \\ A");
    tw::test::TFileJobSink sink(dir.path());
    sendAll(report, sink);
    ASSERT_FALSE(sink.files().isEmpty());
    for (const QString &file : sink.files()) {
        // nullpage draws nothing, so only the exit status and the printed output show whether the
        // page had a PostScript error.
        const auto run = runProgram(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                                                           QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                                                           QStringLiteral("-sDEVICE=nullpage"), file});
        EXPECT_TRUE(run.ok) << file.toStdString() << ": " << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("Error")) << run.output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GhostscriptTest, ::testing::Values(0, 5, 12, 50));

TEST(GhostscriptTextTest, TextComesBackAsTyped)
{
    QTemporaryDir dir;
    auto report = sampleReport(1);
    report.rows[0].area = QStringLiteral("Kitchen (north) \\ A");
    report.notes = QStringLiteral("Café");
    tw::test::TFileJobSink sink(dir.path());
    sendAll(report, sink);
    // txtwrite turns the page back into text, so the escaped parentheses and backslash and the
    // non-ASCII letter must come back exactly as typed.
    const auto run = runProgram(QStringLiteral("gs"),
                                {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                 QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=txtwrite"),
                                 QStringLiteral("-sOutputFile=-"), sink.files().front()});
    ASSERT_TRUE(run.ok) << run.output.toStdString();
    const QString text = QString::fromUtf8(run.output);
    EXPECT_TRUE(text.contains(QStringLiteral("Kitchen (north) \\ A"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Café"))) << text.toStdString();
}

// The runs of text Ghostscript set on a page: where each starts and ends (points from
// the left) and what it says.
struct TTextRun
{
    double left;
    double right;
    QString text;
};

// Runs gs with txtwrite in text format 0, which writes one span per run with a bbox and one c=
// attribute per character. The first and third bbox numbers become the run's left and right edges,
// and the characters are joined into its text.
std::vector<TTextRun> textRuns(const QString &job)
{
    const auto run = runProgram(QStringLiteral("gs"),
                                {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                 QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=txtwrite"),
                                 QStringLiteral("-dTextFormat=0"), QStringLiteral("-sOutputFile=-"), job});
    EXPECT_TRUE(run.ok) << run.output.toStdString();
    std::vector<TTextRun> runs;
    // DotMatchesEverything lets a span's content cross lines, and the lazy .*? stops at the first
    // closing tag so that two spans never merge into one.
    const QRegularExpression span(QStringLiteral("<span bbox=\"([0-9.]+) [0-9.]+ ([0-9.]+) [0-9.]+\"[^>]*>(.*?)</span>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression character(QStringLiteral("c=\"([^\"]*)\""));
    const QString all = QString::fromUtf8(run.output);
    for (auto m = span.globalMatch(all); m.hasNext();) {
        const auto found = m.next();
        QString text;
        for (auto c = character.globalMatch(found.captured(3)); c.hasNext();)
            text += c.next().captured(1);
        runs.push_back({found.captured(1).toDouble(), found.captured(2).toDouble(), text});
    }
    return runs;
}

// The longest area name and quantity the report keeps, and a long colour name, each
// end before the next column: the swatch at 120 points, the colour information at 396,
// the band's edge at 576.
TEST(GhostscriptTextTest, LongTextsStayInTheirColumns)
{
    QTemporaryDir dir;
    auto report = sampleReport(2);
    report.rows[0].area = QStringLiteral("Master Bedroom Walls");
    report.rows[0].quantity = QStringLiteral("1234567.89 Gallon(s)");
    report.rows[0].originalName = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    tw::test::TFileJobSink sink(dir.path());
    sendAll(report, sink);
    const auto runs = textRuns(sink.files().front());
    // Picks the run that starts within one point of a column's left edge with the given text. When
    // nothing matches it returns an empty run at zero, so the checks below fail instead of
    // crashing.
    const auto runAt = [&](double left, const QString &start) {
        for (const TTextRun &run : runs) {
            if (std::abs(run.left - left) < 1 && run.text.startsWith(start))
                return run;
        }
        return TTextRun{0, 0, QString()};
    };
    const TTextRun area = runAt(36, QStringLiteral("Master"));
    EXPECT_TRUE(area.text.startsWith(QStringLiteral("Master Bedroom"))) << area.text.toStdString();
    EXPECT_TRUE(area.text.endsWith(QStringLiteral("..."))) << area.text.toStdString();
    EXPECT_LE(area.right, 120);
    // The quantity column starts at 306 and must be cut short with "..." before the colour
    // information column at 396.
    const TTextRun quantity = runAt(306, QStringLiteral("1234"));
    EXPECT_TRUE(quantity.text.endsWith(QStringLiteral("..."))) << quantity.text.toStdString();
    EXPECT_LE(quantity.right, 396);
    // No ellipsis is required here, only that the text ends before the band's edge.
    const TTextRun info = runAt(396, QStringLiteral("WWW"));
    EXPECT_FALSE(info.text.isEmpty());
    EXPECT_LE(info.right, 576);
    // Short texts are written whole.
    bool shortRow = false;
    // Row 2 keeps its sample name, which must come out whole with no ellipsis.
    for (const TTextRun &run : runs)
        shortRow = shortRow || run.text == QStringLiteral("Area 2");
    EXPECT_TRUE(shortRow);
}

TEST(PostscriptTextWidthTest, MeasuresWithTheFontsWidthsAndShortensToFit)
{
    // "Wall": 944 + 444 + 278 + 278 thousandths.
    EXPECT_DOUBLE_EQ(TPostscriptWriter::TextWidth(QStringLiteral("Wall"), 10), 19.44);
    // The whole word is 19.44 points wide at 10 points, so it fits in 20. At 19 it must be cut
    // with "...", and at 5 nothing is left.
    EXPECT_EQ(TPostscriptWriter::FitToWidth(QStringLiteral("Wall"), 10, 20), QStringLiteral("Wall"));
    EXPECT_EQ(TPostscriptWriter::FitToWidth(QStringLiteral("Wall"), 10, 19), QStringLiteral("W..."));
    EXPECT_EQ(TPostscriptWriter::FitToWidth(QStringLiteral("Wall"), 10, 5), QString());
}

TEST(GhostscriptTextTest, TableHeadIsLightGrey)
{
    QTemporaryDir dir;
    tw::test::TFileJobSink sink(dir.path());
    sendAll(sampleReport(3), sink);
    // At -r72 one pixel is one point, so a letter page is 612 x 792 pixels, and a point height y
    // becomes pixel row 792 - y.
    const QString png = dir.filePath(QStringLiteral("page.png"));
    const auto run = runProgram(QStringLiteral("gs"),
                                {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                 QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=png16m"),
                                 QStringLiteral("-r72"), QStringLiteral("-sPAPERSIZE=letter"),
                                 QStringLiteral("-dFIXEDMEDIA"), QStringLiteral("-sOutputFile=") + png,
                                 sink.files().front()});
    ASSERT_TRUE(run.ok) << run.output.toStdString();
    const QImage page(png);
    ASSERT_EQ(page.size(), QSize(612, 792));
    // The head's box is 36, 415, 540 x 21 points from the bottom; 100 lies between captions.
    EXPECT_EQ(page.pixelColor(100, 792 - 415 - 10), QColor(209, 209, 209));
    EXPECT_EQ(page.pixelColor(100, 792 - 415 + 10), QColor(Qt::white));
}

// The CUPS calls, scripted: what each one received, and which one fails.
struct TScriptedCups
{
    QByteArrayList printers;
    QByteArrayList formats;
    QByteArray written;
    int writes = 0;
    int jobs = 0;
    int failJob = 0; // createJob fails for this job number (from 1)
    int failWrite = 0; // writeRequestData fails at this write (from 1)
    int finished = 0;
    // The job numbers that cancelJob received, in order.
    QList<int> cancelled;
    // The reason the scheduler gives for the last call, as libcups keeps it.
    QString last;

    // The lambdas capture this, so the struct must outlive every sink built from the calls it
    // returns.
    TCupsCalls calls()
    {
        TCupsCalls c;
        c.createJob = [this](const QByteArray &printer, const QByteArray &title, const TCupsOptions &options) {
            EXPECT_TRUE(title.isEmpty());
            EXPECT_TRUE(options.isEmpty());
            printers << printer;
            ++jobs;
            // A job that succeeds gets number 100 + its count, so the first job is 101. The
            // refused job returns 0 and leaves its reason behind.
            last = jobs == failJob ? QStringLiteral("Printer is stopped") : QStringLiteral("successful-ok");
            return jobs == failJob ? 0 : 100 + jobs;
        };
        c.startDocument = [this](const QByteArray &printer, int job, const QByteArray &format) {
            // Each entry is recorded as "printer:job:format", so a test can check all three at
            // once.
            formats << printer + ':' + QByteArray::number(job) + ':' + format;
            return true;
        };
        c.writeRequestData = [this](const QByteArray &data) {
            ++writes;
            if (writes == failWrite) {
                last = QStringLiteral("Broken pipe");
                return false;
            }
            written += data;
            return true;
        };
        c.finishDocument = [this](const QByteArray &) {
            ++finished;
            return true;
        };
        c.cancelJob = [this](const QByteArray &, int job) {
            cancelled << job;
            // A cancel overwrites the reason, so the sink must read lastError before it cancels;
            // the failed-write test checks this.
            last = QStringLiteral("successful-ok");
        };
        c.lastError = [this](const QByteArray &) { return last; };
        return c;
    }
};

TEST(CupsJobSinkTest, SendsEachPageAsOneRawJobOneWritePerLine)
{
    TScriptedCups cups;
    TCupsJobSink sink(QStringLiteral("Office_Laser"), cups.calls());
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(12));
    // Twelve rows fill the first page's nine and spill onto a second page.
    ASSERT_EQ(pages.size(), 2u);
    for (const QStringList &page : pages)
        sink.sendJob(page);
    EXPECT_EQ(cups.printers, (QByteArrayList{"Office_Laser", "Office_Laser"}));
    EXPECT_EQ(cups.formats, (QByteArrayList{"Office_Laser:101:application/vnd.cups-raw",
                                            "Office_Laser:102:application/vnd.cups-raw"}));
    EXPECT_TRUE(cups.cancelled.isEmpty());
    EXPECT_EQ(cups.finished, 2);
    // The sink makes one write per line.
    EXPECT_EQ(cups.writes, int(pages[0].size() + pages[1].size()));
    QByteArray expected;
    for (const QStringList &page : pages) {
        for (const QString &line : page)
            expected += line.toLatin1() + " \r\n";
    }
    EXPECT_EQ(cups.written, expected);
    // The first line already ends with a space, so two spaces come before CR LF.
    EXPECT_TRUE(cups.written.startsWith("%!PS-Adobe-2.0 EPSF-1.2  \r\n"));
}

TEST(CupsJobSinkTest, StopsWithTheReasonWhenPageTwoFails)
{
    TScriptedCups cups;
    cups.failJob = 2;
    TCupsJobSink sink(QStringLiteral("Office_Laser"), cups.calls());
    // Thirty rows give three pages. Job 1 finishes, job 2 is refused, and the exception stops the
    // loop before job 3 is created.
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(30));
    ASSERT_EQ(pages.size(), 3u);
    try {
        for (const QStringList &page : pages)
            sink.sendJob(page);
        FAIL() << "no error";
    } catch (const EPrintJobError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The PostScript report could not be sent to the printer "
                                              "\"Office_Laser\": Printer is stopped"));
    }
    EXPECT_EQ(cups.jobs, 2);
    EXPECT_EQ(cups.finished, 1);
    // The refused job was never made: nothing to cancel.
    EXPECT_TRUE(cups.cancelled.isEmpty());
}

// A write the scheduler breaks off: the message gives the reason of that write, not the
// answer to the cancel that follows, and the half-sent job is cancelled. A printer
// instance prints on its queue; the message names the printer as the user chose it.
TEST(CupsJobSinkTest, AFailedWriteCancelsTheJobAndKeepsItsReason)
{
    TScriptedCups cups;
    // The third write of the first page fails, after the job has been created.
    cups.failWrite = 3;
    TCupsJobSink sink(QStringLiteral("Office_Laser/draft"), cups.calls());
    try {
        sink.sendJob(TPostscriptWriter::BuildPages(sampleReport(3)).front());
        FAIL() << "no error";
    } catch (const EPrintJobError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The PostScript report could not be sent to the printer "
                                              "\"Office_Laser/draft\": Broken pipe"));
    }
    // The instance "/draft" is sent to the queue named before the slash, while the message keeps
    // the full name.
    EXPECT_EQ(cups.printers, QByteArrayList{"Office_Laser"});
    EXPECT_EQ(cups.cancelled, QList<int>{101});
    EXPECT_EQ(cups.finished, 0);
}

TEST(CupsJobSinkTest, RealCupsOnADeadServerGivesTheMessage)
{
    QTemporaryDir dir;
    // The socket path lies in a new, empty directory, so nothing answers on it.
    const QByteArray socket = QFile::encodeName(dir.filePath(QStringLiteral("no-cups.sock")));
    const QByteArray saved = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket);
    TCupsJobSink sink(QStringLiteral("Nowhere"));
    try {
        sink.sendJob({QStringLiteral("%!PS-Adobe-2.0 EPSF-1.2 "), QStringLiteral("showpage ")});
        // ADD_FAILURE, unlike FAIL, does not return, so CUPS_SERVER is still restored below.
        ADD_FAILURE() << "no error";
    } catch (const EPrintJobError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The PostScript report could not be sent to the printer \"Nowhere\": ")))
            << e.message().toStdString();
        // The fixed prefix is 66 characters long, so a size above 70 requires a reason of at least
        // five characters after it.
        EXPECT_GT(e.message().size(), 70);
    }
    // Puts CUPS_SERVER back as it was, and unsets it if it had been unset.
    if (saved.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", saved);
}

} // namespace
