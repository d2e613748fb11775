// The Color Palette's material combo filled from a materials cache of 262,000 industries
// (a cache within its bound of values), as the window does when it shows: the cache
// read and every industry listed. Against the least that work needs: the same cache
// read into a dataset and walked once for each industry's caption and id.
// Counters: vs_peer, the window's time over the peer's.

#include "CurrentColor.h"
#include "FakePictureHost.h"
#include "DataPacket.h"
#include "MaterialFixture.h"
#include "Options.h"
#include "PeerTiming.h"
#include "QORComboBoxEx.h"
#include "dmMain.h"
#include "toolWndColor.h"
#include "toolWndZonepic.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using tw::TDataPacket;
using tw::TFieldType;
using tw::TRowStatus;

using tw::bench::record;

constexpr int kIndustries = 262000;
constexpr int kLastMaterial = 900001;

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "materials benchmark: %s\n", what);
    std::abort();
}

struct Fixture
{
    QTemporaryDir folder;
    QString dataPath;

    Fixture()
    {
        if (!folder.isValid())
            die("no temporary folder");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
        dataPath = folder.filePath(QStringLiteral("cache")) + QLatin1Char('/');
        QDir().mkpath(dataPath);
        // Industries without materials, as a small file of many rows holds them.
        TDataPacket packet;
        packet.fields = tw::test::industryFields();
        packet.rows.reserve(kIndustries);
        for (int i = 0; i < kIndustries; ++i)
            packet.rows.append({TRowStatus::Unmodified, {qlonglong(i + 1), QStringLiteral("I%1").arg(i + 1), QVariant()}});
        // The last industry has one material, without a picture.
        TDataPacket materials;
        materials.fields = tw::test::materialFields();
        const QDateTime when(QDate(2024, 5, 1), QTime(12, 0));
        materials.rows.append({TRowStatus::Unmodified,
                               {qlonglong(kLastMaterial), qlonglong(kIndustries), QStringLiteral("Last"), qlonglong(0),
                                when, when, qlonglong(0), QVariant(), false}});
        packet.rows.last().cells[2] = QVariant::fromValue(materials);
        QFile file(dataPath + QStringLiteral("Industries.cds"));
        if (!file.open(QIODevice::WriteOnly) || file.write(packet.toCbor()) < 0)
            die("cannot write the cache");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void Peer_ReadAndWalk(benchmark::State &state)
{
    const QString path = fixture().dataPath + QStringLiteral("Industries.cds");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tw::TClientDataSet industries;
        industries.LoadFromFile(path);
        QList<TMaterialItem> items;
        items.reserve(industries.RecordCount());
        for (industries.First(); !industries.Eof(); industries.Next())
            items.append({industries.value(QStringLiteral("Category")).toString(), 0, {},
                          industries.value(QStringLiteral("CategoryID")).toInt()});
        if (items.size() != kIndustries)
            die("the peer did not read every industry");
        benchmark::DoNotOptimize(items.data());
    }
    record(state, "peer", start);
}

void Window_ReloadMaterials(benchmark::State &state)
{
    TOptions options;
    Options = &options;
    tw::test::FakePictureHost host;
    QWidget owner;
    auto *window = new TtoolWndColor(&owner, host, fixture().dataPath);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        window->ReloadMaterials();
        if (window->cbExMaterials->count() != kIndustries + 1)
            die("the window did not list every industry");
    }
    record(state, "window", start, "peer");
    delete window;
    Options = nullptr;
}

// An area whose material is the last one selected, then one without a material: what
// the window does at each area selection (finding the material among all the items and
// its industry among all the industries).
void Window_SelectLastMaterial(benchmark::State &state)
{
    TOptions options;
    Options = &options;
    tw::test::FakePictureHost host;
    QWidget owner;
    auto *window = new TtoolWndColor(&owner, host, fixture().dataPath);
    window->ReloadMaterials();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        window->SelectMaterial(kLastMaterial);
        if (window->GetSphereID() != kLastMaterial)
            die("the window did not select the last material");
        window->SelectMaterial(1);
    }
    record(state, "select", start, "peer");
    delete window;
    Options = nullptr;
}

} // namespace

BENCHMARK(Peer_ReadAndWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Window_ReloadMaterials)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Window_SelectLastMaterial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
