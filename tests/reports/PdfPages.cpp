/*
 * Runs the command-line tools pdfinfo and pdftoppm to read a PDF's page count and first page size
 * and to rasterise its first page, so that tests can check what a print device wrote. Each
 * function returns -1, an empty size or a null image when its tool fails.
 */
#include "PdfPages.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace tw::test {

namespace {

// Waits up to 60 seconds. ok is true only for a normal exit with code 0, which also covers a
// program that never started. The standard output is returned either way.
QByteArray run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

} // namespace

int pdfPageCount(const QString &pdf)
{
    bool ok = false;
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}, &ok));
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Answers -1 when the tool failed or printed no Pages line.
    return ok && match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString &pdf)
{
    bool ok = false;
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}, &ok));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    // The sizes are read from pdfinfo's text output in points.
    return ok && match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

QImage pdfFirstPage(const QString &pdf, int dpi)
{
    // The picture file is written next to the PDF: /tmp/x/printed.pdf gives the prefix
    // /tmp/x/page-printed, and -singlefile makes pdftoppm write /tmp/x/page-printed.ppm without a
    // page number.
    const QString prefix = QFileInfo(pdf).absolutePath() + QStringLiteral("/page-") + QFileInfo(pdf).baseName();
    bool ok = false;
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"), QStringLiteral("-f"),
         QStringLiteral("1"), pdf, prefix},
        &ok);
    if (!ok)
        return {};
    // Converting to RGB32 lets the tests compare pixels with qRgb values.
    return QImage(prefix + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
}

} // namespace tw::test
