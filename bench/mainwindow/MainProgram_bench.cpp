// The main program as a user meets it, in processes started the way a desktop starts
// them (offscreen, with private HOME and XDG folders):
// - start-up with a 24-megapixel photograph on the command line until the picture is
//   open in the main window, against a bare Qt program that shows the same picture
//   decoded by QImageReader in a main window (ratio);
// - a later launch that hands a file over to the running copy and ends, against a Qt
//   program that only creates its application object (extra milliseconds).
// The start-up is timed from the launch to the end of the process, ended by a
// termination signal as soon as the picture is open: the program has then put it in
// the desktop's list of recent files. (A signal sent any earlier ends the program
// without waiting for the picture, which decodes away from the GUI thread.)

#include "PeerTiming.h"
#include "JpegCodec.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Setup
{
    std::unique_ptr<QTemporaryDir> root;
    std::string photo;
    std::string small;
    std::string socket;
    std::string settings;
    std::string recentList;
};

Setup &setup()
{
    static Setup s;
    return s;
}

std::string binary(const char *name)
{
    return std::string(TW_BIN_DIR) + "/" + name;
}

pid_t spawn(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    return pid;
}

int waitExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool exists(const std::string &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

void waitForFile(const std::string &path, const char *failure)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!exists(path)) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "%s\n", failure);
            std::exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void waitForSocket()
{
    waitForFile(setup().socket, "the program did not start listening");
}

// Launch to exit of the program started on the photograph.
double runProgramOnPhoto()
{
    std::remove(setup().recentList.c_str());
    const auto start = Clock::now();
    const pid_t pid = spawn({binary("qorhuevant"), setup().photo});
    waitForFile(setup().recentList, "the program did not open the photograph");
    ::kill(pid, SIGTERM);
    const int status = waitExit(pid);
    const double elapsed = tw::bench::secondsSince(start);
    if (status != 0) {
        std::fprintf(stderr, "qorhuevant ended with %d\n", status);
        std::exit(1);
    }
    return elapsed;
}

double runAndTime(const std::vector<std::string> &args)
{
    const auto start = Clock::now();
    const int status = waitExit(spawn(args));
    const double elapsed = tw::bench::secondsSince(start);
    if (status != 0) {
        std::fprintf(stderr, "%s ended with %d\n", args.front().c_str(), status);
        std::exit(1);
    }
    return elapsed;
}

QByteArray readFile(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_StartupWithPhoto(benchmark::State &state)
{
    // Once: the program really opened the photograph (it heads the recent files), and
    // the peer really decoded it.
    runProgramOnPhoto();
    if (!readFile(setup().settings).contains(QByteArray("File0=") + setup().photo.c_str())) {
        std::fprintf(stderr, "the program did not open the photograph\n");
        std::exit(1);
    }
    runAndTime({binary("peer_mainprog_bare"), setup().photo});

    double subject = 0;
    double peer = 0;
    for (auto _ : state) {
        const double s = runProgramOnPhoto();
        peer += runAndTime({binary("peer_mainprog_bare"), setup().photo});
        subject += s;
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    state.counters["subject_ms"] = 1000 * subject / n;
    state.counters["peer_ms"] = 1000 * peer / n;
    state.counters["ratio"] = subject / peer;
}

void BM_LaterLaunchHandOver(benchmark::State &state)
{
    const pid_t first = spawn({binary("qorhuevant")});
    waitForSocket();
    runAndTime({binary("qorhuevant"), setup().small});
    runAndTime({binary("peer_mainprog_minimal")});

    double subject = 0;
    double peer = 0;
    for (auto _ : state) {
        const double s = runAndTime({binary("qorhuevant"), setup().small});
        peer += runAndTime({binary("peer_mainprog_minimal")});
        subject += s;
        state.SetIterationTime(s);
    }
    ::kill(first, SIGTERM);
    waitExit(first);
    const double n = double(state.iterations());
    state.counters["subject_ms"] = 1000 * subject / n;
    state.counters["peer_ms"] = 1000 * peer / n;
    state.counters["extra_ms"] = 1000 * (subject - peer) / n;
}

BENCHMARK(BM_StartupWithPhoto)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterLaunchHandOver)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// A seeded photograph-like picture: smooth light with fine grain, so that it compresses
// like a photograph and not like a flat fill.
QImage makePhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int base = 60 + (x * 120) / width + (y * 60) / height;
            line[x] = qRgb(qBound(0, base + grain(rng), 255), qBound(0, base / 2 + 40 + grain(rng), 255),
                           qBound(0, 200 - base / 3 + grain(rng), 255));
        }
    }
    return image;
}

void prepare()
{
    Setup &s = setup();
    s.root = std::make_unique<QTemporaryDir>();
    const QDir root(s.root->path());
    for (const char *sub : {"home", "config/Tintwise", "data", "cache", "runtime", "pictures"})
        root.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto setEnv = [&](const char *name, const char *sub) {
        ::setenv(name, QFile::encodeName(root.filePath(QString::fromLatin1(sub))).constData(), 1);
    };
    setEnv("HOME", "home");
    setEnv("XDG_CONFIG_HOME", "config");
    setEnv("XDG_DATA_HOME", "data");
    setEnv("XDG_CACHE_HOME", "cache");
    setEnv("XDG_RUNTIME_DIR", "runtime");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    s.settings = root.filePath(QStringLiteral("config/Tintwise/QOR Huevant.2.ini")).toStdString();
    QFile ini(QString::fromStdString(s.settings));
    if (!ini.open(QIODevice::WriteOnly))
        std::exit(1);
    // No welcome dialog or tip to wait for, and the display's ramp left alone.
    ini.write("[General]\nShowWelcomeScreen=0\nShowTips=0\nCalibrator=0\n");
    ini.close();
    s.socket = root.filePath(QStringLiteral("runtime/qorhuevant/qorhuevant.socket")).toStdString();
    s.recentList = root.filePath(QStringLiteral("data/recently-used.xbel")).toStdString();

    auto write = [&](const char *name, const QImage &image) {
        const QString path = root.filePath(QStringLiteral("pictures/") + QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::exit(1);
        f.write(tw::document::encodeJpeg(image, 90));
        return path.toStdString();
    };
    s.photo = write("photo-24mp.jpg", makePhoto(6000, 4000));
    s.small = write("small.jpg", makePhoto(64, 48));
}

} // namespace

int main(int argc, char **argv)
{
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup().root.reset();
    return 0;
}
