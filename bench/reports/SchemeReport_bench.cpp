// A 50-area scheme report exported to PDF (report datasets built, four pages
// painted), against a plain QPdfWriter loop drawing the same pictures, rectangles and
// texts at the same places in the same run. Both files' page counts are checked first.

#include "ColorManager.h"
#include "FramedPicture.h"
#include "PeerTiming.h"
#include "ReportFont.h"
#include "ReportLayout.h"
#include "SchemeReportModel.h"
#include "SchemeReportRenderer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Nine rows on the first page and twenty-one on each later one give areas 1 to 9, 10 to 30 and 31
// to 50, so the fourth page holds no rows, only the notes and footer.
constexpr int kAreas = 50;

struct Inputs
{
    QImage photo;
    QImage header;
    QStringList codes;
};

// Built once on the first call, outside the timed loops. The photo's channels wrap every 256
// pixels.
const Inputs &inputs()
{
    static const Inputs in = [] {
        Inputs i;
        i.photo = QImage(3000, 2000, QImage::Format_RGB32);
        for (int y = 0; y < i.photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(i.photo.scanLine(y));
            for (int x = 0; x < i.photo.width(); ++x)
                line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
        }
        i.header = QImage(724, 121, QImage::Format_RGB32);
        i.header.fill(QColor(40, 70, 120));
        for (int k = 0; k < kAreas; ++k) {
            QString code;
            // Each area's colour steps with k: area 1 (k = 0) is (20, 200, 60) and area 50 is
            // (216, 53, 158). The peer turns the code back with the same true flag.
            TColorManager::TColortoQOR(TColor::fromRgb(20 + 4 * k, 200 - 3 * k, 60 + 2 * k), code, true);
            i.codes << code;
        }
        return i;
    }();
    return in;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The model and its datasets are rebuilt on every call, so their cost is part of each timed
// report.
TSchemeReportContent buildReport()
{
    const Inputs &in = inputs();
    TSchemeReportModel model;
    for (int k = 0; k < kAreas; ++k)
        model.AppendRow(QStringLiteral("Area %1").arg(k + 1), QString(), in.codes[k], QString(),
                        QStringLiteral("Chart colour %1").arg(k + 1));
    TSchemeReportContent report = model.BuildPreview(in.header, FramedPicture(in.photo, QSize(357, 293)),
                                                     QStringLiteral("House.qor"), QStringLiteral("Two coats."),
                                                     QStringLiteral("12/14/2026"));
    // The painted scheme picture is framed to SchemePicture's size, the same frame the peer draws.
    report.paintedSchemePicture = FramedPicture(in.photo, ReportLayout::SchemePicture.size());
    return report;
}

void subject(const QString &path)
{
    const TSchemeReportContent report = buildReport();
    TSchemeReportRenderer(report).exportPdf(path);
}

// The same drawing with no report model, layout tables or safe file: rows painted
// straight from the codes, nine on the first page and twenty-one on each later one.
void peer(const QString &path)
{
    using namespace ReportLayout;
    const Inputs &in = inputs();
    const QImage scheme = FramedPicture(in.photo, SchemePicture.size());
    QPdfWriter writer(path);
    // Letter at 96 dpi is 816 x 1056 device pixels, which the viewport set below spans.
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const QFont serif = ReportFont(QStringLiteral("Times New Roman"), 15);
    const QFont small = ReportFont(QStringLiteral("Times New Roman"), 13);
    // row runs across pages and is never reset, so each page continues from the area where the
    // previous one stopped.
    int row = 0;
    for (int page = 0; page < 4; ++page) {
        // A new page is started only between pages; one before the first would add a blank page
        // and fail the four-page check in main.
        if (page > 0)
            writer.newPage();
        // Reset on each page: the whole device page maps onto PageWidth x PageHeight, so every
        // rectangle below is in layout units.
        painter.setViewport(0, 0, writer.width(), writer.height());
        painter.setWindow(0, 0, PageWidth, PageHeight);
        int top = TitleTop;
        int rows = 21;
        // First page: the header, the scheme picture, four swatches from the first four codes and
        // a grey bar, then rows from RowTop with room for nine.
        if (page == 0) {
            painter.drawImage(QRect(48, 24, 720, 121), in.header);
            painter.drawImage(QRect(70, 154, 355, 290), scheme);
            for (int k = 0; k < 4; ++k)
                painter.fillRect(Swatches[k].translated(48, 146), QColor::fromRgb(TColorManager::QORtoTColor(in.codes[k], true).toQRgb()));
            painter.fillRect(QRect(48, 474, 720, 28), QColor(209, 209, 209));
            top = RowTop;
            rows = 9;
        }
        painter.setFont(serif);
        // Stops at the page's row limit or after area 50; the third page draws areas 31 to 50,
        // twenty rows.
        for (int r = 0; r < rows && row < kAreas; ++r, ++row) {
            const int y = top + r * RowHeight;
            painter.fillRect(QRect(160, y + 8, 25, 25), QColor::fromRgb(TColorManager::QORtoTColor(in.codes[row], true).toQRgb()));
            painter.drawText(QRect(48, y + 11, 105, 21), Qt::AlignLeft, QStringLiteral("Area %1").arg(row + 1));
            painter.drawText(QRect(208, y + 11, 193, 21), Qt::AlignLeft, in.codes[row]);
            painter.drawText(QRect(408, y + 11, 113, 21), Qt::AlignLeft, QStringLiteral("0.00 Gallon(s)"));
            painter.drawText(QRect(528, y + 11, 241, 21), Qt::AlignLeft | Qt::TextWordWrap,
                             QStringLiteral("Chart colour %1").arg(row + 1));
        }
        // Only the last page carries the grey bar at its top and the notes text.
        if (page == 3) {
            painter.fillRect(QRect(48, 6, 720, 28), QColor(209, 209, 209));
            painter.drawText(QRect(59, 42, 697, 145), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("Two coats."));
        }
        // Footer on every page in the smaller font: purchase text, note, date and page number.
        painter.setFont(small);
        painter.drawText(QRect(208, 917, 552, 45), Qt::AlignLeft | Qt::TextWordWrap, QString::fromLatin1(PurchaseText));
        painter.drawText(QRect(208, 973, 552, 56), Qt::AlignLeft | Qt::TextWordWrap, QString::fromLatin1(NoteText));
        painter.drawText(QRect(56, 1030, 200, 16), Qt::AlignLeft, QStringLiteral("12/14/2026"));
        painter.drawText(QRect(702, 1030, 60, 16), Qt::AlignLeft, QStringLiteral("Page %1").arg(page + 1));
    }
}

// Reads the Pages line of pdfinfo's output. It gives -1 on a timeout after a minute or when no
// line matches, as with a missing tool; the exit code is not checked.
int pages(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    if (!process.waitForFinished(60000))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(process.readAll()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void BM_ReportPeer(benchmark::State &state)
{
    const QString path = folder().filePath(QStringLiteral("peer.pdf"));
    // Taken before the loop, so record receives the span of all iterations.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        peer(path);
    tw::bench::record(state, "peer", start);
}

void BM_SchemeReportPdf(benchmark::State &state)
{
    const QString path = folder().filePath(QStringLiteral("report.pdf"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        subject(path);
    tw::bench::record(state, "report", start, "peer");
}

// Peer is registered first and so runs first.
BENCHMARK(BM_ReportPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchemeReportPdf)->Unit(benchmark::kMillisecond);

} // namespace

// The offscreen platform is set unless one is already chosen. Each file is written once and
// counted; a -1 from pages fails the check just as a wrong count does.
int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication rather than QCoreApplication, since painting text into a PDF needs fonts.
    QGuiApplication app(argc, argv);
    // Both must make the same four pages before their times mean anything.
    subject(folder().filePath(QStringLiteral("report.pdf")));
    peer(folder().filePath(QStringLiteral("peer.pdf")));
    const int report = pages(folder().filePath(QStringLiteral("report.pdf")));
    const int other = pages(folder().filePath(QStringLiteral("peer.pdf")));
    if (report != 4 || other != 4) {
        std::fprintf(stderr, "page counts differ: report %d, peer %d (4 expected)\n", report, other);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
