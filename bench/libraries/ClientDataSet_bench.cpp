// Speed of the client dataset on 90,000 colour rows: opening from a packet, ordering
// by an index, locating by name and filtering, each against the same work on a
// std::vector of plain rows in the same run; loading a saved file of those rows
// (read straight into rows) against Qt's own CBOR reader building its tree of the
// same bytes. Subjects report `vs_peer`: their time over the peer's.

#include "ClientDataSet.h"
#include "PeerTiming.h"

#include <benchmark/benchmark.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tw;

namespace {

// Both sides are built from this many rows, and the row-count checks compare against it.
constexpr int kRows = 90000;
// Each Locate or lower_bound round looks up this many names, drawn by wantedNames().
constexpr int kLookups = 1000;

using tw::bench::record;
std::map<std::string, double> &g_seconds = tw::bench::secondsByName();

// Exits with status 1 so that a run whose sides disagree, or whose saved file cannot be read, ends
// without reporting times.
[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "bench_clientdataset: %s\n", what);
    std::exit(1);
}

// The peer's plain row; its members follow the packet's field order, so peerLoad can fill it by
// cell position.
struct Colour
{
    int id = 0;
    QString name;
    int red = 0, green = 0, blue = 0;
    QString category;
};

// Colour rows in a shuffled order, with names that sort differently from their ids.
TDataPacket colourPacket()
{
    TDataPacket p;
    p.fields = {{QStringLiteral("ColorID"), TFieldType::Integer, 0, true},
                {QStringLiteral("Name"), TFieldType::Text, 60},
                {QStringLiteral("Red"), TFieldType::Integer},
                {QStringLiteral("Green"), TFieldType::Integer},
                {QStringLiteral("Blue"), TFieldType::Integer},
                {QStringLiteral("Category"), TFieldType::Text, 30}};
    // A fixed seed makes every run build the same packet, so both sides always work on identical
    // data.
    std::mt19937 gen(90);
    std::vector<int> ids(kRows);
    for (int i = 0; i < kRows; ++i)
        ids[size_t(i)] = i + 1;
    // Shuffling keeps the stored order from being id order, so an index or a sort has real work to
    // do.
    std::shuffle(ids.begin(), ids.end(), gen);
    std::uniform_int_distribution<int> channel(0, 255);
    for (const int id : ids) {
        // Unsigned arithmetic wraps modulo 2^32 before the modulo, which is defined behaviour. For
        // id 1 this gives 2654435761 % 1000003 = 427799, so the name is "Colour 427799-1". The
        // trailing id keeps every name distinct even if two scrambled values collide, so a lookup
        // by name has exactly one answer.
        const int scrambled = int((unsigned(id) * 2654435761u) % 1000003u);
        p.rows.append({TRowStatus::Unmodified,
                       {id, QStringLiteral("Colour %1-%2").arg(scrambled).arg(id), channel(gen), channel(gen),
                        channel(gen), QStringLiteral("Category %1").arg(id % 40)}});
    }
    return p;
}

const TDataPacket &packet()
{
    // The packet is built once, on first use, and shared by every benchmark, so building it stays
    // out of the timed loops that follow checkAgreement.
    static const TDataPacket p = colourPacket();
    return p;
}

// Cells are read by position 0 to 5, so this depends on the field order set in colourPacket.
std::vector<Colour> peerLoad(const TDataPacket &p)
{
    std::vector<Colour> rows;
    rows.reserve(size_t(p.rows.size()));
    for (const TPacketRow &r : p.rows)
        rows.push_back({r.cells.at(0).toInt(), r.cells.at(1).toString(), r.cells.at(2).toInt(), r.cells.at(3).toInt(),
                        r.cells.at(4).toInt(), r.cells.at(5).toString()});
    return rows;
}

// The pointers point into rows, so rows must outlive the returned order. QString::compare is
// case-sensitive here, matching the comparison that checkAgreement expects of the dataset's index.
std::vector<const Colour *> peerSortByName(const std::vector<Colour> &rows)
{
    std::vector<const Colour *> order;
    order.reserve(rows.size());
    for (const Colour &c : rows)
        order.push_back(&c);
    std::stable_sort(order.begin(), order.end(),
                     [](const Colour *a, const Colour *b) { return a->name.compare(b->name) < 0; });
    return order;
}

QStringList wantedNames()
{
    // A fixed seed means both sides look up the same names. Picks may repeat, and every name
    // exists in the packet, so each lookup should succeed.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> pick(0, kRows - 1);
    QStringList names;
    for (int i = 0; i < kLookups; ++i)
        names << packet().rows.at(pick(gen)).cells.at(1).toString();
    return names;
}

// The comparison is strict: a red value of exactly 128 is not bright.
bool bright(int red) { return red > 128; }

void openDataSet(TClientDataSet &ds) { ds.setData(packet()); }

// Both sides must agree on what they found before their times mean anything.
void checkAgreement()
{
    TClientDataSet ds;
    openDataSet(ds);
    ds.setIndexFieldNames(QStringLiteral("Name"));
    const std::vector<Colour> rows = peerLoad(packet());
    const std::vector<const Colour *> order = peerSortByName(rows);
    // Compares the dataset's visible record count with the peer's row count before any order is
    // compared.
    if (ds.RecordCount() != int(order.size()))
        die("row counts differ");
    // A step of 997 samples 91 positions (0 to 89730), comparing ColorID in the dataset's index
    // order with the peer's stable sort.
    for (int i = 0; i < ds.RecordCount(); i += 997)
        if (ds.valueAt(i, 0).toInt() != order[size_t(i)]->id)
            die("index orders differ");
    for (const QString &name : wantedNames()) {
        // Every wanted name is in the rows, so the iterator never reaches end here.
        const auto it = std::lower_bound(order.begin(), order.end(), name,
                                         [](const Colour *c, const QString &n) { return c->name.compare(n) < 0; });
        // Locate must both succeed and leave the current record on the same ColorID that the peer
        // found.
        if (!ds.Locate(QStringLiteral("Name"), name) || ds.value(0).toInt() != (*it)->id)
            die("located rows differ");
    }
    // Column 2 is Red, the same column bright() tests on the peer side.
    ds.setFilter([](const TRecordView &r) { return bright(r.value(2).toInt()); });
    ds.setFiltered(true);
    const auto kept = std::count_if(rows.begin(), rows.end(), [](const Colour &c) { return bright(c.red); });
    if (ds.RecordCount() != int(kept))
        die("filtered counts differ");
}

// ---- opening ------------------------------------------------------------------------

void Peer_Load(benchmark::State &state)
{
    // Only Peer_Load runs the agreement check, and it runs before start is taken, so the check is
    // never timed. A benchmark filter that excludes Peer_Load also skips the check.
    checkAgreement();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(peerLoad(packet()));
    // Each subject's record call names the peer recorded just above it, and the registration order
    // below runs every peer before its subject.
    record(state, "load", start);
}

void ClientDataSet_Open(benchmark::State &state)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A fresh dataset each round means every round opens from the packet, and the destruction
        // is timed too.
        TClientDataSet ds;
        openDataSet(ds);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    record(state, "open", start, "load");
}

// ---- index ----------------------------------------------------------------------------

void Peer_StableSortByName(benchmark::State &state)
{
    const std::vector<Colour> rows = peerLoad(packet());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(peerSortByName(rows));
    record(state, "sort", start);
}

void ClientDataSet_IndexFieldNames(benchmark::State &state)
{
    TClientDataSet ds;
    openDataSet(ds);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Setting the index and then clearing it makes every round build the Name index from
        // nothing.
        ds.setIndexFieldNames(QStringLiteral("Name"));
        ds.setIndexFieldNames(QString());
    }
    record(state, "index", start, "sort");
}

// ---- locate ---------------------------------------------------------------------------

void Peer_LowerBound(benchmark::State &state)
{
    const std::vector<Colour> rows = peerLoad(packet());
    const QStringList names = wantedNames();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The peer orders its rows once per round, as the dataset builds its lookup.
        const std::vector<const Colour *> order = peerSortByName(rows);
        int found = 0;
        for (const QString &name : names) {
            const auto it = std::lower_bound(order.begin(), order.end(), name,
                                             [](const Colour *c, const QString &n) { return c->name.compare(n) < 0; });
            // Summing the found ids keeps the loop from being optimised away. The end and equality
            // test is the peer's counterpart of Locate's success check.
            found += (it != order.end() && (*it)->name == name) ? (*it)->id : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    record(state, "lowerbound", start);
}

void ClientDataSet_Locate(benchmark::State &state)
{
    TClientDataSet ds;
    openDataSet(ds);
    const QStringList names = wantedNames();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ds.setFiltered(true); // drops the lookup, so each round builds it again
        ds.setFiltered(false);
        int found = 0;
        for (const QString &name : names)
            found += ds.Locate(QStringLiteral("Name"), name) ? ds.value(0).toInt() : 0;
        benchmark::DoNotOptimize(found);
    }
    record(state, "locate", start, "lowerbound");
}

// ---- filter ---------------------------------------------------------------------------

void Peer_FilterLoop(benchmark::State &state)
{
    const std::vector<Colour> rows = peerLoad(packet());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The peer builds both the kept list and the full list, mirroring the dataset turning its
        // filter on and then off in each round.
        std::vector<const Colour *> kept;
        for (const Colour &c : rows)
            if (bright(c.red))
                kept.push_back(&c);
        benchmark::DoNotOptimize(kept);
        std::vector<const Colour *> all;
        all.reserve(rows.size());
        for (const Colour &c : rows)
            all.push_back(&c);
        benchmark::DoNotOptimize(all);
    }
    record(state, "filterloop", start);
}

void ClientDataSet_Filter(benchmark::State &state)
{
    TClientDataSet ds;
    openDataSet(ds);
    ds.setFilter([](const TRecordView &r) { return bright(r.value(2).toInt()); });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ds.setFiltered(true);
        benchmark::DoNotOptimize(ds.RecordCount());
        ds.setFiltered(false);
    }
    record(state, "filter", start, "filterloop");
}

// ---- loading a file -------------------------------------------------------------------

struct SavedFile
{
    // dir is declared before path, so it already exists when path's initialiser asks it for a file
    // path. The directory is removed when the static SavedFile is destroyed at exit.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Colors.cds"));
    SavedFile()
    {
        TClientDataSet ds;
        openDataSet(ds);
        ds.SaveToFile(path);
    }
};

const QString &savedFile()
{
    // Being static, the file is written once, on first use, and both file-loading sides then read
    // the same bytes.
    static const SavedFile f;
    return f.path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        die("the saved file cannot be read");
    return file.readAll();
}

void Peer_CborTree(benchmark::State &state)
{
    const QString &path = savedFile();
    // Confirms the saved file decodes to a map whose "rows" array holds kRows entries, so the peer
    // parses the same data the dataset saved.
    if (QCborValue::fromCbor(readAll(path)).toMap().value(QStringLiteral("rows")).toArray().size() != kRows)
        die("the saved file does not hold the rows");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCborValue::fromCbor(readAll(path)));
    record(state, "cbortree", start);
}

void ClientDataSet_LoadFromFile(benchmark::State &state)
{
    const QString &path = savedFile();
    {
        TClientDataSet ds;
        ds.LoadFromFile(path);
        // The load must reproduce the original packet exactly before its speed is measured.
        if (ds.data() != packet())
            die("the loaded rows differ");
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TClientDataSet ds;
        ds.LoadFromFile(path);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    record(state, "loadfile", start, "cbortree");
}

void DataPacket_FromCbor(benchmark::State &state)
{
    const QString &path = savedFile();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(TDataPacket::fromCbor(readAll(path)));
    record(state, "frombytes", start, "cbortree");
}

} // namespace

// All times are wall clock, in milliseconds.
BENCHMARK(Peer_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientDataSet_Open)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_StableSortByName)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientDataSet_IndexFieldNames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_LowerBound)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientDataSet_Locate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_FilterLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientDataSet_Filter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_CborTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientDataSet_LoadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataPacket_FromCbor)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
