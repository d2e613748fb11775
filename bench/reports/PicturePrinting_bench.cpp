// Printing a 6000 x 4000 photograph fitted and centred on A4 through the current printer
// to PDF (PrintGraphic), against a QPdfWriter of the same resolution drawing the same
// picture into the same rectangle. Both pages are first rasterised at 36 dpi and must
// show the picture in the same place.

#include "PicturePrinting.h"
#include "Printer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Both sides draw this one 6000 x 4000 picture, a 3:2 shape, so its place on the portrait A4 page
// depends only on how each side fits it.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// QPrinter and QPdfWriter both take this resolution, so the page sizes in device pixels that reach
// the target rectangle agree; A4 at 1200 dpi is about 9921 x 14031.
constexpr int kResolution = 1200;

// Built on the first call and kept for the whole process, so neither timed loop pays for it. Red
// rises with x, green with y, and blue alternates between 20 and 220 in 40-pixel checks: at x =
// 40, y = 0 the pixel is (1, 0, 220).
QImage &photograph()
{
    static QImage picture = [] {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                line[x] = qRgb((x * 255) / kWidth, (y * 255) / kHeight, ((x / 40 + y / 40) % 2) * 200 + 20);
        }
        return image;
    }();
    return picture;
}

// One folder for the process; both PDFs stay in it between calls, and each print overwrites its
// own file.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString subjectPdf()
{
    return folder().filePath(QStringLiteral("subject.pdf"));
}

QString peerPdf()
{
    return folder().filePath(QStringLiteral("peer.pdf"));
}

// Run once by main before the comparison; ownership of the printer moves into SetPrinter, and it
// writes subject.pdf.
void preparePrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setResolution(kResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(subjectPdf());
    printer->setPageSize(QPageSize(QPageSize::A4));
    // The whole sheet is the page, matching the writer's zero margins; with margins the origin
    // would move and the two pictures would not line up.
    printer->setFullPage(true);
    SetPrinter(std::move(printer));
}

void printSubject()
{
    Utils::PrintGraphic(QStringLiteral("Photograph"), photograph(), TPrintOptions{true, true});
}

// The painter is declared after the writer, so it is destroyed first and ends the page before the
// writer closes peer.pdf.
void printPeer()
{
    QPdfWriter writer(peerPdf());
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    const QRect target = Utils::PrintTargetRect(photograph().size(), QSize(writer.width(), writer.height()),
                                                TPrintOptions{true, true});
    painter.drawImage(target, photograph());
}

// pdftoppm writes one PPM named after the prefix. A timeout after two minutes or a nonzero exit
// gives a null image, which the caller counts as disagreement. A4 at 36 dpi comes out near 298 x
// 421 pixels.
QImage rasterise(const QString &pdf)
{
    const QString prefix = pdf + QStringLiteral("-36");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-singlefile"), pdf, prefix});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
}

bool subjectAgreesWithPeer()
{
    printSubject();
    printPeer();
    const QImage subject = rasterise(subjectPdf());
    const QImage peer = rasterise(peerPdf());
    if (subject.isNull() || subject.size() != peer.size())
        return false;
    for (int y = 0; y < subject.height(); ++y)
        for (int x = 0; x < subject.width(); ++x) {
            const QRgb a = subject.pixel(x, y);
            const QRgb b = peer.pixel(x, y);
            // Each channel may differ by up to 8 of 255; the first pixel beyond that ends the
            // comparison.
            if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8
                || std::abs(qBlue(a) - qBlue(b)) > 8)
                return false;
        }
    // The picture is there: the page's middle is not paper.
    return subject.pixel(subject.width() / 2, subject.height() / 2) != qRgb(255, 255, 255);
}

void BM_PrintGraphic(benchmark::State &state)
{
    for (auto _ : state)
        printSubject();
}

void BM_PdfWriterPeer(benchmark::State &state)
{
    for (auto _ : state)
        printPeer();
}

} // namespace

BENCHMARK(BM_PrintGraphic)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PdfWriterPeer)->Unit(benchmark::kMillisecond)->Iterations(5);

// Passing 0 to setenv keeps any QT_QPA_PLATFORM already set. The printer is prepared and the two
// outputs compared before any timing, and the printer is set to null before the application goes
// out of scope.
int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    preparePrinter();
    if (!subjectAgreesWithPeer()) {
        std::fprintf(stderr, "PrintGraphic and the PDF writer put the picture in different places\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetPrinter(nullptr);
    return 0;
}
