// Reading a layout file of 1 MiB, the most the program accepts, as the program does at
// start (every section with its eight values), against QSettings reading the same bytes
// as an INI file and the same values. Two shapes: sections as the program writes them,
// and a damaged file of some 90,000 sections of one key each. Subjects report `vs_peer`.
// Then one section of 28,000 keys made to collide under a polynomial hash of the name
// ("a[" and "b<" blocks), against as many plain keys of the same length in the same
// number of bytes.

#include "DesktopIni.h"
#include "Desktops.h"
#include "PeerTiming.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using tw::bench::record;

const char *const kKeys[] = {"Left", "Top", "Width", "Height", "Visible", "Minimized", "ParentVisible",
                             "ParentMinimized"};

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "layout benchmark: %s\n", what);
    std::exit(1);
}

constexpr int kKeyCount = 28000;

// A layout file of up to 1 MiB in the given shape; its path, and its section count.
struct Layout
{
    QString path;
    int sections = 0;
};

const Layout &layout(bool damaged)
{
    static QTemporaryDir dir;
    static Layout layouts[2];
    Layout &l = layouts[damaged ? 1 : 0];
    if (!l.path.isEmpty())
        return l;
    QByteArray text;
    for (int i = 0;; ++i) {
        const QByteArray section = damaged
            ? QStringLiteral("[w%1]\nTop=1\n").arg(i).toLatin1()
            : QStringLiteral("[toolWnd%1@TabHost%2]\r\nLeft=%3\r\nTop=%4\r\nWidth=300\r\nHeight=200\r\nVisible=1\r\n"
                             "Minimized=0\r\nParentVisible=1\r\nParentMinimized=0\r\n")
                  .arg(i)
                  .arg(i / 4)
                  .arg(i % 1000)
                  .arg(i % 700)
                  .toLatin1();
        if (text.size() + section.size() > TDesktopIni::MaxFileSize)
            break;
        text += section;
        l.sections = i + 1;
    }
    l.path = dir.filePath(damaged ? QStringLiteral("damaged.dst") : QStringLiteral("written.dst"));
    TDesktopIni::WriteBytes(l.path, text);
    return l;
}

void Peer_QSettings(benchmark::State &state)
{
    const Layout &l = layout(state.range(0) != 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QSettings settings(l.path, QSettings::IniFormat);
        const QStringList groups = settings.childGroups();
        qint64 sum = 0;
        for (const QString &group : groups) {
            settings.beginGroup(group);
            for (const char *key : kKeys)
                sum += settings.value(QLatin1String(key), 1).toInt();
            settings.endGroup();
        }
        if (groups.size() != l.sections)
            die("QSettings did not read every section");
        benchmark::DoNotOptimize(sum);
    }
    record(state, "qsettings" + std::to_string(state.range(0)), start);
}

void ParseDesktopFile(benchmark::State &state)
{
    const Layout &l = layout(state.range(0) != 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TDesktopParseList list;
        ::ParseDesktopFile(list, l.path);
        qsizetype clients = 0;
        for (const TDesktopParseObject &group : list)
            clients += group.Clients.size();
        if (clients != l.sections)
            die("the layout lost sections");
    }
    const std::string peer = "qsettings" + std::to_string(state.range(0));
    record(state, "layout" + std::to_string(state.range(0)), start, peer.c_str());
}

// One section of keys of 30 characters: plain ones, or blocks of "a[" and "b<".
QString keyLayout(bool colliding)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(colliding ? QStringLiteral("colliding.dst") : QStringLiteral("plain.dst"));
    if (QFile::exists(path))
        return path;
    QByteArray text = "[toolWndColor]\n";
    for (int i = 0; i < kKeyCount; ++i) {
        QByteArray key;
        if (colliding) {
            for (int b = 0; b < 15; ++b)
                key += (i >> b & 1) ? "b<" : "a[";
        } else {
            key = QByteArray::number(i).rightJustified(30, 'k');
        }
        text += key + "=0\n";
    }
    if (text.size() > TDesktopIni::MaxFileSize)
        die("the key layout does not fit");
    TDesktopIni::WriteBytes(path, text);
    return path;
}

void ReadLayoutKeys(benchmark::State &state)
{
    const bool colliding = state.range(0) != 0;
    const QString path = keyLayout(colliding);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const TDesktopIni ini = TDesktopIni::ReadFile(path);
        if (ini.Sections().first().values.size() != kKeyCount)
            die("the layout lost keys");
    }
    record(state, colliding ? "colliding" : "plain", start, colliding ? "plain" : nullptr);
}

} // namespace

// Argument: 0 plain keys (the peer), 1 keys made to collide.
BENCHMARK(ReadLayoutKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 0 sections as written, 1 the damaged file of small sections.
BENCHMARK(Peer_QSettings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParseDesktopFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
