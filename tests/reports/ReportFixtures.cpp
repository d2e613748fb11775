/*
 * Builds shared test data for the report tests: fixed colour codes, a filled TSchemeReportContent,
 * a job sink that writes each PostScript job to its own file, and a helper that runs an external
 * program. TFileJobSink records each written path either in its own list or in a list the caller
 * passes in. It numbers new files from that list's length, so several sinks sharing one list keep
 * counting job-1.ps, job-2.ps and so on.
 */
#include "ReportFixtures.h"

#include "ColorManager.h"

#include <QFile>
#include <QPainter>
#include <QProcess>

namespace tw::test {

QString blueCode()
{
    QString code;
    TColorManager::TColortoQOR(TColor::fromRgb(40, 90, 200), code, true);
    return code;
}

QString redCode()
{
    QString code;
    TColorManager::TColortoQOR(TColor::fromRgb(200, 60, 40), code, true);
    return code;
}

TSchemeReportContent sampleReport(int rows)
{
    TSchemeReportContent report;
    report.headerPicture = QImage(724, 121, QImage::Format_RGB32);
    report.headerPicture.fill(QColor(30, 60, 90));
    report.schemePicture = QImage(357, 293, QImage::Format_RGB32);
    report.schemePicture.fill(QColor(250, 240, 200));
    // The temporary painter ends at the close of the statement, leaving a dark green 50-by-50
    // square on the scheme picture.
    QPainter(&report.schemePicture).fillRect(100, 100, 50, 50, Qt::darkGreen);
    report.title = QStringLiteral("House.qor");
    for (int i = 0; i < rows; ++i) {
        // Even rows get the blue code and odd rows the red, so three rows run blue, red, blue.
        const QString code = i % 2 ? redCode() : blueCode();
        report.rows.push_back({QStringLiteral("Area %1").arg(i + 1), code, QStringLiteral("1.50 Gallon(s)"),
                               QStringLiteral("Chart colour %1").arg(i + 1), TColorManager::QORtoTColor(code, true)});
    }
    // Only the first four rows fill swatch codes; with fewer rows the remaining swatches keep
    // their defaults.
    for (size_t k = 0; k < 4 && k < report.rows.size(); ++k)
        report.swatchCodes[k] = report.rows[k].qor;
    report.notes = QStringLiteral("Paint the trim first.");
    report.date = QStringLiteral("12/14/2026");
    return report;
}

TFileJobSink::TFileJobSink(QString folder)
    : m_folder(std::move(folder))
{
}

TFileJobSink::TFileJobSink(QString folder, QStringList &files)
    : m_folder(std::move(folder))
    , m_files(&files)
{
}

void TFileJobSink::sendJob(const QStringList &lines)
{
    // Numbered from the list's length: with two paths already listed, the next file is job-3.ps.
    const QString path = QStringLiteral("%1/job-%2.ps").arg(m_folder).arg(m_files->size() + 1);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("cannot write ") + path);
    for (const QString &line : lines)
        file.write(lineBytes(line));
    *m_files << path;
}

TProgramRun runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    TProgramRun run;
    // Ok needs all three: finished within 120 seconds, not crashed, and exit code 0; a program
    // that fails to start or times out gives false.
    run.ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    // Read after the wait, so it holds everything the merged channel collected from both output
    // streams.
    run.output = process.readAll();
    return run;
}

} // namespace tw::test
