#include "PostscriptWriter.h"
#include "RawJobSink.h"
#include "ReportFixtures.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using tw::test::runProgram;
using tw::test::sampleReport;

namespace {

QString hostileNotes()
{
    return QStringLiteral("Kitchen (north) \\ A\nCafé ((( ))) \\\\ (\n") + QString(300, u'w')
        + QStringLiteral(" end ) of ( notes \\");
}

void sendAll(const TSchemeReportContent &report, TRawJobSink &sink)
{
    for (const QStringList &page : TPostscriptWriter::BuildPages(report))
        sink.sendJob(page);
}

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
    if (!report.rows.empty())
        report.rows[0].area = QStringLiteral("Kitchen (north) \\ A");
    tw::test::TFileJobSink sink(dir.path());
    sendAll(report, sink);
    ASSERT_FALSE(sink.files().isEmpty());
    for (const QString &file : sink.files()) {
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
    const auto run = runProgram(QStringLiteral("gs"),
                                {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                 QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=txtwrite"),
                                 QStringLiteral("-sOutputFile=-"), sink.files().front()});
    ASSERT_TRUE(run.ok) << run.output.toStdString();
    const QString text = QString::fromUtf8(run.output);
    EXPECT_TRUE(text.contains(QStringLiteral("Kitchen (north) \\ A"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Café"))) << text.toStdString();
}

TEST(GhostscriptTextTest, TableHeadIsLightGrey)
{
    QTemporaryDir dir;
    tw::test::TFileJobSink sink(dir.path());
    sendAll(sampleReport(3), sink);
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

// The four calls, scripted: what each one received, and which one fails.
struct TScriptedCups
{
    QByteArrayList printers;
    QByteArrayList formats;
    QByteArray written;
    int writes = 0;
    int jobs = 0;
    int failJob = 0; // createJob fails for this job number (from 1)
    int finished = 0;

    TCupsCalls calls()
    {
        TCupsCalls c;
        c.createJob = [this](const QByteArray &printer) {
            printers << printer;
            ++jobs;
            return jobs == failJob ? 0 : 100 + jobs;
        };
        c.startDocument = [this](const QByteArray &printer, int job) {
            formats << printer + ':' + QByteArray::number(job);
            return true;
        };
        c.writeRequestData = [this](const QByteArray &data) {
            written += data;
            ++writes;
            return true;
        };
        c.finishDocument = [this](const QByteArray &) {
            ++finished;
            return true;
        };
        c.lastError = [] { return QStringLiteral("Printer is stopped"); };
        return c;
    }
};

TEST(CupsJobSinkTest, SendsEachPageAsOneRawJobOneWritePerLine)
{
    TScriptedCups cups;
    TCupsJobSink sink(QStringLiteral("Office_Laser"), cups.calls());
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(12));
    ASSERT_EQ(pages.size(), 2u);
    for (const QStringList &page : pages)
        sink.sendJob(page);
    EXPECT_EQ(cups.printers, (QByteArrayList{"Office_Laser", "Office_Laser"}));
    EXPECT_EQ(cups.formats, (QByteArrayList{"Office_Laser:101", "Office_Laser:102"}));
    EXPECT_EQ(cups.finished, 2);
    EXPECT_EQ(cups.writes, int(pages[0].size() + pages[1].size()));
    QByteArray expected;
    for (const QStringList &page : pages) {
        for (const QString &line : page)
            expected += line.toLatin1() + " \r\n";
    }
    EXPECT_EQ(cups.written, expected);
    EXPECT_TRUE(cups.written.startsWith("%!PS-Adobe-2.0 EPSF-1.2  \r\n"));
}

TEST(CupsJobSinkTest, StopsWithTheReasonWhenPageTwoFails)
{
    TScriptedCups cups;
    cups.failJob = 2;
    TCupsJobSink sink(QStringLiteral("Office_Laser"), cups.calls());
    const auto pages = TPostscriptWriter::BuildPages(sampleReport(30));
    ASSERT_EQ(pages.size(), 3u);
    try {
        for (const QStringList &page : pages)
            sink.sendJob(page);
        FAIL() << "no error";
    } catch (const EPostscriptPrintError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The PostScript report could not be sent to the printer "
                                              "\"Office_Laser\": Printer is stopped"));
    }
    EXPECT_EQ(cups.jobs, 2);
    EXPECT_EQ(cups.finished, 1);
}

TEST(CupsJobSinkTest, RealCupsOnADeadServerGivesTheMessage)
{
    QTemporaryDir dir;
    const QByteArray socket = QFile::encodeName(dir.filePath(QStringLiteral("no-cups.sock")));
    const QByteArray saved = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket);
    TCupsJobSink sink(QStringLiteral("Nowhere"));
    try {
        sink.sendJob({QStringLiteral("%!PS-Adobe-2.0 EPSF-1.2 "), QStringLiteral("showpage ")});
        ADD_FAILURE() << "no error";
    } catch (const EPostscriptPrintError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The PostScript report could not be sent to the printer \"Nowhere\": ")))
            << e.message().toStdString();
        EXPECT_GT(e.message().size(), 70);
    }
    if (saved.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", saved);
}

} // namespace
