// The albums list showing a folder of 200 24-megapixel JPEGs until the last thumbnail
// is placed, against the peer: djpeg -scale 1/8 on each file, as many processes at
// once as the list's pool has workers. A 1 ms timer on the GUI thread reports the
// longest stall while the list works, against the longest stall of a bare event loop
// while the same workers make the same thumbnails (the floor the machine's load sets).
//
// A folder of many small pictures (20,000 and 100,000 names of one 640 x 480 JPEG): the
// list shown in the thumbnail view until its thumbnails settle (none pending, or ten
// seconds), against listing the folder's names (QDir::entryList, the floor): the
// longest stall of the GUI thread until the list holds the folder and until its
// thumbnails settle, the time until the list holds the folder, and the memory the
// program grew by, per entry.
//
// A folder of eight 1-bit PNGs made to be big (8000 x 6000 in a few kilobytes): the
// peak memory the list's work adds, at the program's thumbnail budget and with the
// budget lifted, against one such thumbnail made alone.

#include "JpegCodec.h"
#include "PictureFilters.h"
#include "ProcessMemory.h"
#include "ShellListView.h"
#include "StallProbe.h"
#include "ThumbnailBudget.h"
#include "ThumbnailThread.h"
#include "ThumbnailsImageList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <unistd.h>

namespace {

constexpr int kFiles = 200;

// A seeded 6000 x 4000 photograph-like picture, encoded once and hard-linked under
// 200 names (the page cache holds one copy, as it would a warm camera folder).
struct Folder
{
    QTemporaryDir dir;
    QStringList files;

    Folder()
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        std::mt19937 rng(11);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x / 9 + y / 31) & 0xFF, (y / 7) & 0xFF, int((x ^ y) & 0x3F) + int(rng() & 0x1F));
        }
        const QByteArray jpeg = tw::document::encodeJpeg(image, 90);
        const QString first = dir.filePath(QStringLiteral("IMG_0000.JPG"));
        QFile out(first);
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
            std::abort();
        out.close();
        files << first;
        for (int i = 1; i < kFiles; ++i) {
            const QString name = dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) != 0)
                std::abort();
            files << name;
        }
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

int workers()
{
    return QThreadPool().maxThreadCount(); // the list's pool: idealThreadCount
}

// The same thumbnails by the same pool, with nothing on the GUI thread but the probe
// and the hand-over of the results.
double bareLoopStall()
{
    TThumbnailsImageList thumbnails;
    tw::bench::StallProbe probe;
    QEventLoop loop;
    QObject::connect(&thumbnails, &TThumbnailsImageList::ThumbnailsArrived, &loop, [&] {
        if (thumbnails.Pending() == 0)
            loop.quit();
    });
    for (const QString &file : folder().files) {
        thumbnails.SetPathName(file);
        thumbnails.AddThumbnailImage(file);
    }
    loop.exec();
    return probe.longestMs();
}

double runList(double &stall)
{
    TShellListView list;
    list.SetViewStyleEx(vsExThumbnails);
    list.resize(800, 600);
    list.show();
    tw::bench::StallProbe probe;
    QEventLoop loop;
    QObject::connect(&list.Thumbnails(), &TThumbnailsImageList::ThumbnailsArrived, &loop, [&] {
        if (list.Thumbnails().Pending() == 0)
            loop.quit();
    });
    const auto t0 = std::chrono::steady_clock::now();
    list.SetRoot(folder().dir.path());
    if (list.Count() != kFiles)
        std::abort();
    loop.exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stall = std::max(stall, probe.longestMs());
    return elapsed;
}

double runDjpeg()
{
    const QStringList &files = folder().files;
    int next = 0;
    int running = 0;
    QEventLoop loop;
    std::vector<std::unique_ptr<QProcess>> processes;
    std::function<void()> startOne = [&] {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(process.get(), &QProcess::finished, &loop, [&] {
            --running;
            if (next < files.size())
                startOne();
            else if (running == 0)
                loop.quit();
        });
        process->start(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"), files[next++]});
        ++running;
        processes.push_back(std::move(process));
    };
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < workers() && next < files.size(); ++i)
        startOne();
    loop.exec();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Subject and peer decode to the same size.
void checkAgreement()
{
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"), folder().files.first()});
    djpeg.waitForFinished(-1);
    const QList<QByteArray> header = djpeg.readAllStandardOutput().left(64).split('\n');
    QFile in(folder().files.first());
    in.open(QIODevice::ReadOnly);
    const QImage ours = tw::document::decodeJpegScaled(in.readAll(), QSize(116, 116), tw::document::kDefaultPixelLimit);
    if (header.size() < 2 || header[1] != QStringLiteral("%1 %2").arg(ours.width()).arg(ours.height()).toLatin1()) {
        std::fprintf(stderr, "djpeg and the thumbnail decoder disagree on the size\n");
        std::abort();
    }
}

double peerSeconds()
{
    static const double seconds = [] {
        checkAgreement();
        runDjpeg(); // warm-up
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, runDjpeg());
        return best;
    }();
    return seconds;
}

void BM_AlbumsListThumbnails(benchmark::State &state)
{
    const double peer = peerSeconds();
    double stall = 0;
    double bareStall = 0;
    double total = 0;
    for (auto _ : state) {
        // The floor first, under the same load as the run it is compared with.
        state.PauseTiming();
        bareStall = std::max(bareStall, bareLoopStall());
        state.ResumeTiming();
        const double elapsed = runList(stall);
        total += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["x_peer"] = total / double(state.iterations()) / peer;
    state.counters["peer_ms"] = peer * 1e3;
    state.counters["max_stall_ms"] = stall;
    state.counters["bare_stall_ms"] = bareStall;
    state.counters["stall_x_bare"] = bareStall > 0 ? stall / bareStall : 0;
    state.counters["workers"] = workers();
}
BENCHMARK(BM_AlbumsListThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DjpegScaledPeer(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(runDjpeg());
}
BENCHMARK(BM_DjpegScaledPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// `count` names of one small JPEG in a folder of their own.
struct HugeFolder
{
    QTemporaryDir dir;

    explicit HugeFolder(int count)
    {
        QImage image(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
        const QByteArray jpeg = tw::document::encodeJpeg(image, 85);
        // A file system allows a file only so many names (65,000 on ext4): a new file
        // every 50,000.
        QString first;
        for (int i = 0; i < count; ++i) {
            const QString name = dir.filePath(QStringLiteral("P%1.jpg").arg(i, 7, 10, QLatin1Char('0')));
            if (i % 50000 == 0) {
                first = name;
                QFile out(first);
                if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
                    std::abort();
                continue;
            }
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) != 0)
                std::abort();
        }
    }
};

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void BM_AlbumsHugeFolder(benchmark::State &state)
{
    const int count = int(state.range(0));
    HugeFolder huge(count);
    double stall = 0, listStall = 0, shown = 0, grown = 0, listing = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const QStringList names = QDir(huge.dir.path()).entryList(QDir::Files);
        listing += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (names.size() != count)
            std::abort();
        const double before = residentMegabytes();
        {
            TShellListView list;
            list.SetViewStyleEx(vsExThumbnails);
            list.resize(800, 600);
            list.show();
            QCoreApplication::processEvents();
            tw::bench::StallProbe probe;
            t0 = std::chrono::steady_clock::now();
            list.SetRoot(huge.dir.path());
            // A big folder arrives in batches while the event loop runs.
            while (list.Listing())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (list.Count() != count)
                std::abort();
            listStall = std::max(listStall, probe.longestMs());
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            shown += elapsed;
            state.SetIterationTime(elapsed);
            QElapsedTimer settle;
            settle.start();
            while (list.Thumbnails().Pending() > 0 && settle.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::processEvents();
            stall = std::max(stall, probe.longestMs());
            grown = std::max(grown, residentMegabytes() - before);
            int made = 0;
            for (int i = 0; i < list.Thumbnails().Count(); ++i)
                made += list.Thumbnails().Made(i) ? 1 : 0;
            state.counters["made"] = made;
        }
    }
    const double n = double(state.iterations());
    state.counters["x_listing"] = shown / listing;
    state.counters["listing_ms"] = listing / n * 1e3;
    state.counters["max_stall_ms"] = stall;
    state.counters["list_stall_ms"] = listStall;
    state.counters["grown_MB"] = grown;
    state.counters["KB_per_entry"] = grown * 1024.0 / count;
}
BENCHMARK(BM_AlbumsHugeFolder)->Arg(20000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A folder of eight 1-bit PNGs of 8000 x 6000 (a few kilobytes each, 192 MB each once
// decoded as Qt's reader does) made into thumbnails by the albums list, at the
// program's thumbnail budget and with the budget lifted (every worker decoding at once,
// as before there was one), against the peer: one such thumbnail made alone. Reported:
// the peak memory the work added, and its ratio to the peer's.
struct BigPictures
{
    QTemporaryDir dir;
    static constexpr int kCount = 8;

    BigPictures()
    {
        SetPictureReaderAllocationLimit(); // as the program does
        QImage image(8000, 6000, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.fill(0);
        const QString first = dir.filePath(QStringLiteral("scan0.png"));
        if (!image.save(first, "PNG"))
            std::abort();
        for (int i = 1; i < kCount; ++i) {
            const QString name = dir.filePath(QStringLiteral("scan%1.png").arg(i));
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) != 0)
                std::abort();
        }
    }
};

BigPictures &bigPictures()
{
    static BigPictures pictures;
    return pictures;
}

double g_peerPeakMb = 0;

void BM_BigPictureAlonePeer(benchmark::State &state)
{
    const QString file = bigPictures().dir.filePath(QStringLiteral("scan0.png"));
    double peak = 0;
    for (auto _ : state) {
        const qint64 before = tw::bench::resetPeakKb();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tw::thumbnails::MakeThumbnail(file).constBits());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        peak = std::max(peak, double(tw::bench::residentKb("VmHWM:") - before) / 1024.0);
    }
    g_peerPeakMb = peak;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_BigPictureAlonePeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Arg 0: the program's budget; arg 1: lifted.
void BM_AlbumsPicturesMadeToBeBig(benchmark::State &state)
{
    const bool lifted = state.range(0) != 0;
    TThumbnailBudget &budget = TThumbnailBudget::Instance();
    const qint64 limit = budget.Limit();
    if (lifted)
        budget.SetLimit(std::numeric_limits<qint64>::max() / 2);
    double peak = 0;
    for (auto _ : state) {
        TThumbnailsImageList list;
        const qint64 before = tw::bench::resetPeakKb();
        const auto t0 = std::chrono::steady_clock::now();
        list.SetPathName(bigPictures().dir.filePath(QStringLiteral("x")));
        for (int i = 0; i < BigPictures::kCount; ++i)
            list.AddThumbnailImage(bigPictures().dir.filePath(QStringLiteral("scan%1.png").arg(i)));
        while (list.Pending() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        peak = std::max(peak, double(tw::bench::residentKb("VmHWM:") - before) / 1024.0);
    }
    budget.SetLimit(limit);
    state.counters["peak_MB"] = peak;
    if (g_peerPeakMb > 0)
        state.counters["vs_peer_memory"] = peak / g_peerPeakMb;
    state.counters["workers"] = QThread::idealThreadCount();
}
BENCHMARK(BM_AlbumsPicturesMadeToBeBig)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
