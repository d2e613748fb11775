// Saving a 24-megapixel document through the main window, as File > Save does, until
// the file is written and the window has taken the outcome, against cjpeg (libjpeg-turbo's
// own encoder) encoding the same picture at quality 100 plus a copy of a file of the
// document's size, run just before in the same iteration. freeze_ms is the longest gap
// between the ticks of a 1 ms timer on the GUI thread during the save: how long the
// window went without answering.
//
// BM_SaveNewDocument: a photograph opened and given its wall area, saved as a document
// (the picture encoded). BM_SaveReopenedDocument: that document opened again and saved
// with a changed area only (the photograph's bytes kept as the document held them).

#include "PeerTiming.h"
#include "MainWindowBench.h"
#include "Options.h"
#include "Program.h"
#include "QORAreas.h"
#include "StallProbe.h"
#include "WallScene.h"
#include "frmImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

struct Files
{
    QString folder;
    QString photo;    // the wall as a JPEG
    QString picture;  // the wall as a PPM, cjpeg's input
    QString document; // where the window saves
};

Files &files()
{
    static Files f;
    return f;
}

TfrmImage *window = nullptr;

[[noreturn]] void fail(const char *what, const QString &path)
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(path));
    std::exit(1);
}

// cjpeg of the picture at quality 100, then a copy of the last saved document.
double peer()
{
    const Files &f = files();
    const auto t0 = Clock::now();
    const QString encoded = f.folder + QStringLiteral("/peer.jpg");
    QProcess p;
    p.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("100"), QStringLiteral("-outfile"),
                                      encoded, f.picture});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        fail("cjpeg failed on", f.picture);
    const QString copy = f.folder + QStringLiteral("/peer-copy.qor");
    QFile::remove(copy);
    if (!QFile::copy(f.document, copy))
        fail("cannot copy", f.document);
    const double s = tw::bench::secondsSince(t0);
    QFile::remove(encoded);
    QFile::remove(copy);
    return s;
}

// The photograph opened in the window, its wall an area coloured blue.
void openWithWallArea()
{
    window->OpenDocument(files().photo, false, QString(), false);
    TQORArea &wall = window->FQORAreas->Add();
    wall.SetChannelName(QStringLiteral("Wall"));
    wall.BuildArea(tw::bench::wallScene().wall, true);
    wall.SetColor(TColor::fromRgb(92, 141, 187));
}

// Saves the window's document; returns the seconds, and the longest gap between two
// turns of the event loop meanwhile.
double save(double &freeze)
{
    // A change for Save to write: the wall area's colour.
    TQORArea &wall = window->FQORAreas->GetItem(0);
    wall.SetColor(wall.GetColor() == TColor::fromRgb(92, 141, 187) ? TColor::fromRgb(187, 141, 92)
                                                                   : TColor::fromRgb(92, 141, 187));
    window->SetModified();
    tw::bench::StallProbe probe;
    const auto t0 = Clock::now();
    window->SaveDocument(files().document);
    const double elapsed = tw::bench::secondsSince(t0);
    freeze = probe.longestMs() * 1e-3;
    if (window->FModified)
        fail("the window did not save", files().document);
    return elapsed;
}

void saveBench(benchmark::State &state, bool reopened)
{
    const Files &f = files();
    if (reopened) {
        window->OpenDocument(f.document, false, QString(), false);
    } else {
        openWithWallArea();
    }
    double total = 0, peerTotal = 0, freeze = 0;
    for (auto _ : state) {
        if (!reopened) {
            // Every save of a picture not read from a document encodes it: a fresh open.
            window->FModified = false;
            openWithWallArea();
        }
        peerTotal += peer();
        double gapSeconds = 0;
        const double s = save(gapSeconds);
        state.SetIterationTime(s);
        total += s;
        freeze = std::max(freeze, gapSeconds);
    }
    state.counters["x_peer"] = total / peerTotal;
    state.counters["peer_ms"] = peerTotal / double(state.iterations()) * 1e3;
    state.counters["freeze_ms"] = freeze * 1e3;
}

void BM_SaveNewDocument(benchmark::State &state)
{
    saveBench(state, false);
}

void BM_SaveReopenedDocument(benchmark::State &state)
{
    saveBench(state, true);
}

BENCHMARK(BM_SaveNewDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveReopenedDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void writeFiles(const QString &folder)
{
    const tw::bench::WallScene &scene = tw::bench::wallScene();
    Files &f = files();
    f.folder = folder;
    f.photo = folder + QStringLiteral("/wall.jpg");
    QImageWriter writer(f.photo, "jpeg");
    writer.setQuality(90);
    if (!writer.write(scene.photo))
        fail("cannot write", f.photo);
    f.picture = folder + QStringLiteral("/wall.ppm");
    if (!scene.photo.convertToFormat(QImage::Format_RGB888).save(f.picture, "PPM"))
        fail("cannot write", f.picture);
    // The document the peer copies and the reopened benchmark opens.
    f.document = folder + QStringLiteral("/wall.qor");
    openWithWallArea();
    window->SaveDocument(f.document);
}

} // namespace

int main(int argc, char **argv)
{
    tw::bench::TMainWindowBenchProgram program(argc, argv);
    // Opening the document neither asks nor applies its colours.
    Options->ApplyOnOpen = 0;
    // No backup copy: the save alone is timed.
    Options->CreateBackupFile = false;
    return program.run(argc, argv, window, [&] { writeFiles(program.home()); });
}
