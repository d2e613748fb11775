// Opening a 24-megapixel photograph and a document of it through the main window, as
// File > Open does, until the viewer has painted the picture (a grab of the viewer),
// against djpeg (libjpeg-turbo's own decoder) decoding the same JPEG, run just before
// in the same iteration: for the document, the JPEG it holds. The same photograph as a
// PNG and as a TIFF against a plain Qt program's open, in the same iteration: a
// QImageReader reading the file and a widget of the viewer's size painting it fitted
// (x_plain_qt). freeze_ms is the longest gap between the ticks of a 1 ms timer on the
// GUI thread during the open and the paint: how long the window went without
// answering. Each iteration starts once the previous open's work ahead (the picture's
// own copy) is done, so that it does not run beside the next peer.

#include "PeerTiming.h"
#include "ImageViewer.h"
#include "MainWindowBench.h"
#include "Options.h"
#include "OwnCopy.h"
#include "Program.h"
#include "QORAreas.h"
#include "QORImage.h"
#include "StallProbe.h"
#include "WallScene.h"
#include "frmImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

struct Files
{
    QString photo;        // the wall as a JPEG
    QString document;     // a document of it with its wall area coloured
    QString documentJpeg; // the JPEG the document holds
    QString png;          // the wall as a PNG
    QString tiff;         // the wall as an uncompressed TIFF
};

Files &files()
{
    static Files f;
    return f;
}

TfrmImage *window = nullptr;

double djpeg(const QString &path)
{
    const auto t0 = Clock::now();
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "djpeg failed on %s\n", qPrintable(path));
        std::exit(1);
    }
    return tw::bench::secondsSince(t0);
}

// Opens `path` and paints the viewer; returns the seconds, and the longest gap between
// two turns of the event loop meanwhile.
double openAndPaint(const QString &path, double &freeze)
{
    window->FModified = false;
    tw::bench::StallProbe probe;
    const auto t0 = Clock::now();
    window->OpenDocument(path, false, QString(), false);
    const QPixmap painted = window->imgvMain->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    const double elapsed = tw::bench::secondsSince(t0);
    freeze = probe.longestMs() * 1e-3;
    return elapsed;
}

// The previous open's work ahead done, so that it does not run beside a peer.
void settle()
{
    QElapsedTimer waited;
    waited.start();
    while (!tw::document::isOwnCopyReady(window->FOriginalBitmap) && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void openBench(benchmark::State &state, const QString &path, const QString &jpeg)
{
    double total = 0, peer = 0, freeze = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        peer += djpeg(jpeg);
        double f = 0;
        const double s = openAndPaint(path, f);
        state.SetIterationTime(s);
        total += s;
        freeze = std::max(freeze, f);
    }
    state.counters["x_djpeg"] = total / peer;
    state.counters["djpeg_ms"] = peer / double(state.iterations()) * 1e3;
    state.counters["freeze_ms"] = freeze * 1e3;
}

void BM_OpenPhotoToPaint(benchmark::State &state)
{
    openBench(state, files().photo, files().photo);
}

void BM_OpenDocumentToPaint(benchmark::State &state)
{
    openBench(state, files().document, files().documentJpeg);
}

// A plain Qt program's view: the picture fitted into the widget, as the viewer shows a
// picture larger than itself.
class TPlainView : public QWidget
{
public:
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (picture.isNull())
            return;
        const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint(0, 0), fitted), picture);
    }
};

std::unique_ptr<TPlainView> plainView;

// The plain program's open: read and decoded by QImageReader, painted by the widget.
double plainOpen(const QString &path)
{
    const auto t0 = Clock::now();
    QImageReader reader(path);
    QImage picture;
    if (!reader.read(&picture)) {
        std::fprintf(stderr, "QImageReader cannot read %s: %s\n", qPrintable(path), qPrintable(reader.errorString()));
        std::exit(1);
    }
    plainView->picture = std::move(picture);
    const QPixmap painted = plainView->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    const double elapsed = tw::bench::secondsSince(t0);
    plainView->picture = QImage();
    return elapsed;
}

void plainQtBench(benchmark::State &state, const QString &path)
{
    if (!plainView) {
        plainView = std::make_unique<TPlainView>();
        plainView->setAttribute(Qt::WA_OpaquePaintEvent);
        plainView->resize(window->imgvMain->CalculateClientRect().size());
        plainView->show();
        QCoreApplication::processEvents();
    }
    double total = 0, peer = 0, freeze = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        peer += plainOpen(path);
        double f = 0;
        const double s = openAndPaint(path, f);
        state.SetIterationTime(s);
        total += s;
        freeze = std::max(freeze, f);
    }
    if (window->FOriginalBitmap.size() != tw::bench::wallScene().photo.size()) {
        std::fprintf(stderr, "the main window did not open %s\n", qPrintable(path));
        std::exit(1);
    }
    state.counters["x_plain_qt"] = total / peer;
    state.counters["plain_qt_ms"] = peer / double(state.iterations()) * 1e3;
    state.counters["freeze_ms"] = freeze * 1e3;
}

void BM_OpenPngToPaint(benchmark::State &state)
{
    plainQtBench(state, files().png);
}

void BM_OpenTiffToPaint(benchmark::State &state)
{
    plainQtBench(state, files().tiff);
}

BENCHMARK(BM_OpenPhotoToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenDocumentToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenPngToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenTiffToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void writeFiles(const QString &folder)
{
    const tw::bench::WallScene &scene = tw::bench::wallScene();
    Files &f = files();
    f.photo = folder + QStringLiteral("/wall.jpg");
    QImageWriter writer(f.photo, "jpeg");
    writer.setQuality(90);
    if (!writer.write(scene.photo)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.photo));
        std::exit(1);
    }
    f.png = folder + QStringLiteral("/wall.png");
    f.tiff = folder + QStringLiteral("/wall.tif");
    for (const auto &[path, format] : {std::pair{f.png, "png"}, std::pair{f.tiff, "tiff"}}) {
        QImageWriter other(path, format);
        if (!other.write(scene.photo)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    window->OpenDocument(f.photo, false, QString(), false);
    TQORArea &wall = window->FQORAreas->Add();
    wall.SetChannelName(QStringLiteral("Wall"));
    wall.BuildArea(scene.wall, true);
    wall.SetColor(TColor::fromRgb(92, 141, 187));
    f.document = folder + QStringLiteral("/wall.qor");
    window->SaveDocument(f.document);
    QFile file(f.document);
    TQORImage document;
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(f.document));
        std::exit(1);
    }
    document.LoadFromBytes(file.readAll());
    f.documentJpeg = folder + QStringLiteral("/wall-document.jpg");
    QFile jpeg(f.documentJpeg);
    if (!jpeg.open(QIODevice::WriteOnly) || jpeg.write(document.data().GetImageBytes()) <= 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.documentJpeg));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    tw::bench::TMainWindowBenchProgram program(argc, argv);
    // Opening a document with colours neither asks nor applies: the open alone is timed.
    Options->ApplyOnOpen = 0;
    const int code =
        program.run(argc, argv, window, [&] { writeFiles(program.home()); });
    plainView.reset();
    return code;
}
