// Speed of the image document on a 24-megapixel photograph, each against
// libjpeg-turbo's own command-line tools on the same JPEG in the same run, and of
// rectangle lists to regions. Subjects report `vs_peer`: their time over the peer's.

#include "JpegCodec.h"
#include "PeerTiming.h"
#include "QORImage.h"
#include "QORShellViewerImpl.h"
#include "Regions.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

// 6000 × 4000 gives the 24 million pixels. kThumb is the side of the thumbnail box, so a reduced
// decode fills 256 × 170, because 256 × 4000 / 6000 = 170.67 truncates to 170.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kThumb = 256;

using tw::bench::record;
// Holds figures under the names passed to record, for ratios to benchmarks other than the declared
// peer. The cjpeg ratio is added only when that name is present, that is when Peer_Cjpeg ran
// earlier in this process.
std::map<std::string, double> &g_seconds = tw::bench::secondsByName();

// Every check before timing ends in here, so a subject and peer that disagree stop the whole run
// instead of reporting a ratio.
[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "bench_document: %s\n", what);
    std::exit(1);
}

// Waits without a time limit. A program that fails to start, crashes or exits non-zero ends the
// run, with its standard error in the message.
void run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die(qPrintable(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError())));
}

// A photograph stand-in: smooth light falling across a textured wall, seeded, so that
// the JPEG has a photograph's size rather than noise's or a flat fill's.
QImage photograph()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A fixed seed makes the JPEG, and so every timing, the same from run to run.
    std::mt19937 gen(24);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // A gradient of 60 at the top left up to 60 + 119 + 49 = 228 at the bottom right.
            const int light = 60 + (x * 120) / kWidth + (y * 50) / kHeight;
            const int brick = ((x / 40 + (y / 20) % 2) % 2) * 18 + ((y % 20 == 0 || x % 40 == 0) ? -40 : 0);
            const int g = grain(gen);
            // Red is lifted by 30 and blue lowered by 20 before clamping, so a bright brick's red,
            // 228 + 18 + 6 + 30 = 282, saturates at 255.
            line[x] = qRgb(std::clamp(light + brick + g + 30, 0, 255), std::clamp(light + brick / 2 + g, 0, 255),
                           std::clamp(light - 20 + g, 0, 255));
        }
    }
    return image;
}

QImage readPpm(const QString &path)
{
    QImage image(path, "ppm");
    if (image.isNull())
        die("cannot read a PPM written by djpeg");
    // QImage equality also compares formats, so djpeg's output is brought to the document bitmap's
    // format before comparing.
    return image.convertToFormat(QImage::Format_RGB32);
}

struct Setup
{
    QTemporaryDir dir;
    QImage picture;
    QByteArray jpeg; // the document's picture, as saved at quality 100
    QString document, jpegFile, ppmFile;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Setup builds the document once, saves it, and writes its JPEG bytes and the raw pixels as
    // the peers' inputs. It then proves both sides do the same work.
    Setup()
    {
        picture = photograph();
        TQORImage doc;
        doc.Assign(picture);
        TAlphaChannel &wall = doc.GetAlphaChannels().Add();
        // One elliptical channel, so that opening and saving carry an area as well as the picture.
        wall.BuildChannel(QRegion(100, 100, 5000, 3000, QRegion::Ellipse));
        document = path("house.qor");
        doc.SaveToFile(document);
        jpeg = doc.data().GetImageBytes();
        jpegFile = path("house.jpg");
        ppmFile = path("house.ppm");
        QFile j(jpegFile);
        if (!j.open(QIODevice::WriteOnly) || j.write(jpeg) != jpeg.size())
            die("cannot write the JPEG");
        j.close();
        // cjpeg encodes these raw pixels, the same ones the document encodes from.
        if (!picture.convertToFormat(QImage::Format_RGB888).save(ppmFile, "ppm"))
            die("cannot write the PPM");
        checkAgreement();
        std::fprintf(stderr, "24-megapixel document: %lld bytes of JPEG\n", static_cast<long long>(jpeg.size()));
    }

    // Subject and peer must do the same job before their times mean anything.
    void checkAgreement() const
    {
        TQORImage doc;
        doc.LoadFromFile(document);
        run(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), path("check.ppm"), jpegFile});
        // A full decode must match djpeg pixel for pixel.
        if (readPpm(path("check.ppm")) != doc.data().GetImage().bitmap())
            die("the document's picture differs from djpeg's");

        // -sample 1x1 turns off chroma subsampling. The streams are compared by decoded pixels,
        // and the message below says whether the bytes matched too.
        run(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("100"), QStringLiteral("-sample"),
                                      QStringLiteral("1x1"), QStringLiteral("-outfile"), path("check.jpg"), ppmFile});
        QFile c(path("check.jpg"));
        c.open(QIODevice::ReadOnly);
        const QByteArray theirs = c.readAll();
        const qint64 limit = tw::document::kDefaultPixelLimit;
        if (tw::document::decodeJpeg(theirs, limit) != tw::document::decodeJpeg(jpeg, limit))
            die("the document's encoding differs from cjpeg -quality 100 -sample 1x1");
        std::fprintf(stderr, "encoder agreement: %s\n", theirs == jpeg ? "byte-identical streams" : "identical pixels");

        run(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                                      path("check8.ppm"), jpegFile});
        // The thumbnail size from kThumb: 256 × 170, one eighth of the picture in each direction.
        const QImage ours = tw::document::decodeJpegScaled(jpeg, QSize(kThumb, kThumb * kHeight / kWidth), limit);
        if (readPpm(path("check8.ppm")) != ours)
            die("the thumbnail's reduced decoding differs from djpeg -scale 1/8");
    }
};

Setup &setup()
{
    // Built on first use. Every benchmark calls it before taking its start time, so setup and
    // checks stay out of the figures.
    static Setup s;
    return s;
}

void Peer_Djpeg(benchmark::State &state)
{
    Setup &s = setup();
    const auto start = std::chrono::steady_clock::now();
    // Each iteration includes starting djpeg, as the subject includes opening the file.
    for (auto _ : state)
        run(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), s.jpegFile});
    record(state, "djpeg", start);
}

void Subject_Open(benchmark::State &state)
{
    Setup &s = setup();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TQORImage doc;
        doc.LoadFromFile(s.document);
        benchmark::DoNotOptimize(doc.data().GetImage().bitmap().constBits());
    }
    record(state, "open", start, "djpeg");
}

void Peer_Cjpeg(benchmark::State &state)
{
    Setup &s = setup();
    const QString out = s.path("cjpeg.jpg");
    // Argument 0 uses cjpeg's default subsampling, reported as cjpeg; argument 1 uses none,
    // reported as cjpeg444. The document save is compared with cjpeg444 and also, through
    // vs_cjpeg_420, with the default.
    const bool noSubsampling = state.range(0) != 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QStringList args{QStringLiteral("-quality"), QStringLiteral("100")};
        if (noSubsampling)
            args << QStringLiteral("-sample") << QStringLiteral("1x1");
        // The stream operator appends to args in place, so the output options follow the quality
        // ones.
        run(QStringLiteral("cjpeg"), args << QStringLiteral("-outfile") << out << s.ppmFile);
    }
    record(state, noSubsampling ? "cjpeg444" : "cjpeg", start);
}

void Subject_SaveChanged(benchmark::State &state)
{
    Setup &s = setup();
    const QString out = s.path("changed.qor");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TQORImage doc;
        doc.Assign(s.picture); // a changed picture: encoded once while saving
        doc.SaveToFile(out);
    }
    record(state, "saveChanged", start, "cjpeg444");
    if (g_seconds.count("cjpeg"))
        state.counters["vs_cjpeg_420"] = g_seconds["saveChanged"] / g_seconds["cjpeg"];
}

void Peer_FileCopy(benchmark::State &state)
{
    Setup &s = setup();
    const QString out = s.path("copy.qor");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // QFile::copy does not overwrite, so the previous copy is removed first.
        QFile::remove(out);
        if (!QFile::copy(s.document, out))
            die("copy failed");
    }
    record(state, "copy", start);
}

void Subject_SaveUnchanged(benchmark::State &state)
{
    Setup &s = setup();
    // Loaded once, outside the loop. Every iteration saves the same unmodified document, and the
    // peer is a plain copy of its file.
    TQORImage doc;
    doc.LoadFromFile(s.document);
    const QString out = s.path("unchanged.qor");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        doc.SaveToFile(out);
    record(state, "saveUnchanged", start, "copy");
}

void Peer_DjpegScaled(benchmark::State &state)
{
    Setup &s = setup();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        run(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                                      QStringLiteral("/dev/null"), s.jpegFile});
    record(state, "djpeg8", start);
}

void Subject_Thumbnail(benchmark::State &state)
{
    Setup &s = setup();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TQORShellViewerImpl viewer;
        viewer.Load(s.document);
        // The viewer is given the 256 × 256 box, as for the thumbnail compared with djpeg -scale
        // 1/8.
        viewer.GetLocation(QSize(kThumb, kThumb));
        benchmark::DoNotOptimize(viewer.Extract().constBits());
    }
    record(state, "thumbnail", start, "djpeg8");
}

// The thumbnailer as the file manager runs it: a process writing a PNG.
void Subject_ThumbnailerProcess(benchmark::State &state)
{
    Setup &s = setup();
    const QString out = s.path("thumb.png");
    const auto start = std::chrono::steady_clock::now();
    // This pays for a process start, as the djpeg peer does.
    for (auto _ : state)
        run(QStringLiteral(TW_BIN_DIR "/qorshellview-thumbnailer"),
            {QStringLiteral("-s"), QString::number(kThumb), s.document, out});
    record(state, "thumbnailerProcess", start, "djpeg8");
}

// 50,000 rectangles: the banded list of a textured area's region, the same list
// shuffled, and an area with its moved copy (overlapping rectangles).
struct RectLists
{
    std::vector<QRect> banded, shuffled, overlapping;
    RectLists()
    {
        std::mt19937 gen(50000);
        QRegion region;
        std::vector<QRect> holes;
        // Rows of a wall with irregular gaps: many bands, several spans per band.
        for (int y = 0, h = 1; y < 4000 && region.rectCount() < 50000; y += h) {
            std::vector<QRect> row;
            h = 1 + int(gen() % 2);
            int x = int(gen() % 40);
            while (x < 6000) {
                const int w = 20 + int(gen() % 200);
                row.emplace_back(x, y, w, h);
                x += w + 1 + int(gen() % 30);
            }
            QRegion band;
            band.setRects(row.data(), int(row.size()));
            region += band;
        }
        // QRegion iterates its own rectangles in band order. The last band can overshoot 50,000,
        // so the list is cut back.
        banded.assign(region.begin(), region.end());
        banded.resize(std::min<std::size_t>(banded.size(), 50000));
        shuffled = banded;
        // The same rectangles in random order, covering the same area as the banded list.
        std::shuffle(shuffled.begin(), shuffled.end(), gen);
        overlapping.assign(banded.begin(), banded.begin() + 25000);
        // The first 25,000 rectangles plus the same ones shifted by (7, 3), so the copies cross
        // the rectangles of rows below instead of keeping to the bands.
        for (std::size_t i = 0; i < 25000; ++i)
            overlapping.push_back(banded[i].translated(7, 3));
        if (!tw::isBanded(banded))
            die("the region's own rectangles are not taken as banded");
        // Banded and shuffled input must give the same region, or the subject's figures for them
        // would not be comparable.
        const QRegion a = tw::regionFromRects(std::span<const QRect>(banded));
        const QRegion b = tw::regionFromRects(std::span<const QRect>(shuffled));
        if (a != b)
            die("shuffled rectangles give another region");
    }
};

RectLists &rectLists()
{
    static RectLists r;
    return r;
}

void Floor_CopyRects(benchmark::State &state)
{
    const std::vector<QRect> &rects = rectLists().banded;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The cheapest pass over the list; vs_copy is each region build over this.
        std::vector<QRect> copy(rects);
        benchmark::DoNotOptimize(copy.data());
    }
    record(state, "rectsCopy", start);
}

void Peer_SequentialUnion(benchmark::State &state)
{
    const std::vector<QRect> &rects = rectLists().shuffled;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // One rectangle at a time into a QRegion, over the shuffled list. Registered for one
        // iteration only.
        QRegion r;
        for (const QRect &q : rects)
            r += q;
        benchmark::DoNotOptimize(r.rectCount());
    }
    record(state, "sequential", start);
}

template <int Which>
void Subject_RectsToRegion(benchmark::State &state)
{
    const RectLists &lists = rectLists();
    // 0 banded, 1 shuffled, 2 overlapping. All three are compared with the sequential union of the
    // shuffled list.
    const std::vector<QRect> &rects = Which == 0 ? lists.banded : Which == 1 ? lists.shuffled : lists.overlapping;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::regionFromRects(std::span<const QRect>(rects)).rectCount());
    record(state, "region" + std::to_string(Which), start, "sequential");
    state.counters["rects"] = double(rects.size());
    // Needs rectsCopy recorded earlier in the run, which the registration order below provides.
    state.counters["vs_copy"] = g_seconds["region" + std::to_string(Which)] / g_seconds["rectsCopy"];
}

} // namespace

// Registration order runs each peer before the subjects that name it, so its time is recorded when
// the subject reports.
BENCHMARK(Peer_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Subject_Open)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Peer_Cjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Subject_SaveChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Peer_FileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(Subject_SaveUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(Peer_DjpegScaled)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(Subject_Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(Subject_ThumbnailerProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(Floor_CopyRects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_SequentialUnion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Subject_RectsToRegion<0>)->Name("Subject_RectsToRegion/banded")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Subject_RectsToRegion<1>)->Name("Subject_RectsToRegion/shuffled")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Subject_RectsToRegion<2>)->Name("Subject_RectsToRegion/overlapping")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
