// Speed of the client dataset on 90,000 colour rows: opening from a packet, ordering
// by an index, locating by name and filtering, each against the same work on a
// std::vector of plain rows in the same run; loading a saved file of those rows
// (read straight into rows) against Qt's own CBOR reader building its tree of the
// same bytes. Subjects report `vs_peer`: their time over the peer's.

#include "ClientDataSet.h"
#include "PeerTiming.h"
#ifdef TW_BENCH_SERVICE
#include "ColorLibConnection.h"
#include "ColorLibServer.h"
#include "PrivateBus.h"
#include "QORUniversalColorLib.h"
#include "Sql.h"
#include "ToolPeer.h"

#include <QSqlDatabase>
#endif

#include <benchmark/benchmark.h>

#include <QCborArray>
#include <QCoreApplication>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tw;

namespace {

// Each packet holds this many colour rows; the file check also expects this row count, and the
// random picks in wantedNames stay within 0 to kRows - 1.
constexpr int kRows = 90000;
// The number of names each locate round looks up. They are drawn with repetition, so one name can
// appear more than once.
constexpr int kLookups = 1000;

using tw::bench::record;
#ifdef TW_BENCH_SERVICE
using tw::bench::sqlite3Tool;
using tw::bench::timeAgainstTool;
#endif
std::map<std::string, double> &g_seconds = tw::bench::secondsByName();

// Exits the whole process with status 1 instead of skipping one benchmark, so a failed agreement
// check stops every later benchmark from reporting times.
[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "bench_clientdataset: %s\n", what);
    std::exit(1);
}

// The peer's plain row. Its fields follow the packet's column order 0 to 5, which peerLoad copies
// by position.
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
    // A fixed seed gives every run, and both sides in one run, the same shuffle and the same
    // channel values.
    std::mt19937 gen(90);
    std::vector<int> ids(kRows);
    for (int i = 0; i < kRows; ++i)
        ids[size_t(i)] = i + 1;
    // Shuffling leaves the ids out of ascending order, so neither side gets rows that are already
    // sorted.
    std::shuffle(ids.begin(), ids.end(), gen);
    std::uniform_int_distribution<int> channel(0, 255);
    for (const int id : ids) {
        // In unsigned 32-bit arithmetic, id 1 gives 2654435761 % 1000003 = 427799, so its name is
        // "Colour 427799-1". The trailing "-id" keeps every name unique, so Locate and lower_bound
        // each have exactly one match. Because the leading number is not zero-padded, text order
        // differs from id order.
        const int scrambled = int((unsigned(id) * 2654435761u) % 1000003u);
        // The three channel draws happen after the shuffle, in row order. Adding or removing a
        // draw anywhere changes every later value.
        p.rows.append({TRowStatus::Unmodified,
                       {id, QStringLiteral("Colour %1-%2").arg(scrambled).arg(id), channel(gen), channel(gen),
                        channel(gen), QStringLiteral("Category %1").arg(id % 40)}});
    }
    return p;
}

// A function-local static: the packet is built once, on the first call, and every benchmark then
// shares it. The first benchmark to run therefore pays the build cost outside its timed loop.
const TDataPacket &packet()
{
    static const TDataPacket p = colourPacket();
    return p;
}

// Copies cells by position into Colour. It depends on the field order declared in colourPacket,
// where 0 is id, 1 name, 2 to 4 the channels and 5 the category.
std::vector<Colour> peerLoad(const TDataPacket &p)
{
    std::vector<Colour> rows;
    rows.reserve(size_t(p.rows.size()));
    for (const TPacketRow &r : p.rows)
        rows.push_back({r.cells.at(0).toInt(), r.cells.at(1).toString(), r.cells.at(2).toInt(), r.cells.at(3).toInt(),
                        r.cells.at(4).toInt(), r.cells.at(5).toString()});
    return rows;
}

// The returned pointers point into rows, so rows must outlive the order. stable_sort keeps packet
// order for equal names, though colourPacket makes names unique.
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
    // Seed 7 fixes the 1,000 picks, so the checker, the peer and the dataset all look up the same
    // list.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> pick(0, kRows - 1);
    QStringList names;
    for (int i = 0; i < kLookups; ++i)
        names << packet().rows.at(pick(gen)).cells.at(1).toString();
    return names;
}

// Values 129 to 255 pass, which is 127 of the 256 possible values, so the filter keeps a little
// under half the rows.
bool bright(int red) { return red > 128; }

void openDataSet(TClientDataSet &ds) { ds.setData(packet()); }

// Both sides must agree on what they found before their times mean anything.
void checkAgreement()
{
    TClientDataSet ds;
    openDataSet(ds);
    // The Name index makes the dataset's row order comparable, position by position, with
    // peerSortByName.
    ds.setIndexFieldNames(QStringLiteral("Name"));
    const std::vector<Colour> rows = peerLoad(packet());
    const std::vector<const Colour *> order = peerSortByName(rows);
    if (ds.RecordCount() != int(order.size()))
        die("row counts differ");
    // Samples every 997th position, 0, 997, … up to 89,730, which is 91 rows, instead of comparing
    // all 90,000.
    for (int i = 0; i < ds.RecordCount(); i += 997)
        if (ds.valueAt(i, 0).toInt() != order[size_t(i)]->id)
            die("index orders differ");
    for (const QString &name : wantedNames()) {
        // Every wanted name comes from the packet, so lower_bound lands on the matching row.
        const auto it = std::lower_bound(order.begin(), order.end(), name,
                                         [](const Colour *c, const QString &n) { return c->name.compare(n) < 0; });
        // Column 0 is ColorID, so the located record must carry the same id the peer found.
        if (!ds.Locate(QStringLiteral("Name"), name) || ds.value(0).toInt() != (*it)->id)
            die("located rows differ");
    }
    // Column 2 is Red, the same channel the peer tests with bright(c.red).
    ds.setFilter([](const TRecordView &r) { return bright(r.value(2).toInt()); });
    ds.setFiltered(true);
    const auto kept = std::count_if(rows.begin(), rows.end(), [](const Colour &c) { return bright(c.red); });
    if (ds.RecordCount() != int(kept))
        die("filtered counts differ");
}

// ---- opening ------------------------------------------------------------------------

void Peer_Load(benchmark::State &state)
{
    // Only Peer_Load runs the check, and it does so before the start time is taken. The check, and
    // the first build of packet(), stay outside the timed work.
    checkAgreement();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(peerLoad(packet()));
    record(state, "load", start);
}

void ClientDataSet_Open(benchmark::State &state)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The dataset is made and destroyed inside the loop, so the "open" time includes its
        // teardown, as the peer's includes freeing its vector.
        TClientDataSet ds;
        openDataSet(ds);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    // Stored as "open" with "load" named as its peer.
    record(state, "open", start, "load");
}

// ---- index ----------------------------------------------------------------------------

void Peer_StableSortByName(benchmark::State &state)
{
    // The rows are loaded before the start time, so only sorting is timed.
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
        // Setting the Name index and then clearing it puts each round back to an unindexed
        // dataset. The timed work is that pair of calls.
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
        // The sum of found ids is fed to DoNotOptimize so the lookups cannot be dropped as unused.
        int found = 0;
        for (const QString &name : names) {
            const auto it = std::lower_bound(order.begin(), order.end(), name,
                                             [](const Colour *c, const QString &n) { return c->name.compare(n) < 0; });
            // The end and equality tests make a missing name add 0, not a wrong id.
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
        // Toggling the filter is the shown way this loop makes each round build the lookup again.
        // Removing these two lines would time only lookups on a warm lookup.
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
        // Two lists per round, the bright rows and then every row, pair with ClientDataSet_Filter,
        // which switches the filter on and then off in each round.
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
    // The predicate is installed once, outside the timing. Only switching Filtered on and off is
    // measured.
    ds.setFilter([](const TRecordView &r) { return bright(r.value(2).toInt()); });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ds.setFiltered(true);
        // RecordCount is read while filtered, so the filtered view has to be produced.
        benchmark::DoNotOptimize(ds.RecordCount());
        ds.setFiltered(false);
    }
    record(state, "filter", start, "filterloop");
}

// ---- loading a file -------------------------------------------------------------------

struct SavedFile
{
    // dir is declared before path, so it is constructed first. path's initialiser calls
    // dir.filePath, and swapping the two members would use an unconstructed dir.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Colors.cds"));
    SavedFile()
    {
        TClientDataSet ds;
        openDataSet(ds);
        // The whole 90,000-row packet is saved once. Every file benchmark reads this same file.
        ds.SaveToFile(path);
    }
};

const QString &savedFile()
{
    // A static, so the file is written on first use and its directory lives until the program
    // exits.
    static const SavedFile f;
    return f.path;
}

// The read sits inside the timed loops of Peer_CborTree and DataPacket_FromCbor, so their times
// include file input, as LoadFromFile's does.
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
    // Before timing, this confirms the saved bytes decode as a map whose "rows" array has kRows
    // entries. Otherwise the tree the peer builds would not hold the same rows.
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
        // A round trip must give back exactly the packet that was saved, using TDataPacket's
        // equality, before the load is timed.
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
    // Decoding into a packet without a dataset, compared like LoadFromFile against Qt's generic
    // CBOR tree.
    record(state, "frombytes", start, "cbortree");
}

// ---- many fields ----------------------------------------------------------------------
// A cache file whose packet declares as many fields as a packet may (one row), against
// a file of the same size holding the colour rows' six fields; and one declaring
// 100,000 fields, which is refused.

struct WideFiles
{
    // As in SavedFile, dir comes first because the three paths below are built from it.
    QTemporaryDir dir;
    QString wide = dir.filePath(QStringLiteral("Wide.cds"));
    QString widest = dir.filePath(QStringLiteral("Widest.cds"));
    QString normal = dir.filePath(QStringLiteral("Normal.cds"));

    // Builds count Integer fields named Field0, Field1, … and one row whose cells are 0 to count -
    // 1, so both the field list and the row grow with count.
    static TDataPacket manyFields(qsizetype count)
    {
        TDataPacket p;
        TPacketRow row;
        for (qsizetype i = 0; i < count; ++i) {
            p.fields.append({QStringLiteral("Field%1").arg(i), TFieldType::Integer, 0, false});
            row.cells.append(qint64(i));
        }
        p.rows.append(row);
        return p;
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            die("a file cannot be written");
    }

    WideFiles()
    {
        // The wide file's encoded size becomes the target size for the normal file.
        const QByteArray wideBytes = manyFields(TDataPacket::maxFields).toCbor();
        write(wide, wideBytes);
        // 100,000 fields is the size the refusal benchmark expects to be rejected.
        write(widest, manyFields(100000).toCbor());
        TDataPacket rows;
        rows.fields = packet().fields;
        for (const TPacketRow &row : packet().rows) {
            rows.rows.append(row);
            // The whole packet is re-encoded only every 8 rows, to keep the cost down. The normal
            // file can therefore end up to 8 rows past the wide file's size. If all 90,000 rows
            // stay smaller, every row is written.
            if (rows.rows.size() % 8 == 0 && rows.toCbor().size() >= wideBytes.size())
                break;
        }
        write(normal, rows.toCbor());
    }
};

const WideFiles &wideFiles()
{
    // Built once on first use, so all three files are written before the first of these benchmarks
    // times anything.
    static const WideFiles files;
    return files;
}

void Peer_LoadNormalPacket(benchmark::State &state)
{
    // The peer here is the dataset itself, loading a file of about the same size that has only six
    // fields. The difference shows what many fields cost.
    const QString &path = wideFiles().normal;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TClientDataSet ds;
        ds.LoadFromFile(path);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    // The file size is recorded so the two files' sizes can be compared in the output.
    state.counters["bytes"] = double(QFile(path).size());
    record(state, "normalpacket", start);
}

void ClientDataSet_LoadManyFields(benchmark::State &state)
{
    const QString &path = wideFiles().wide;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TClientDataSet ds;
        ds.LoadFromFile(path);
        // The field-count check runs inside the timed loop, so a load that dropped fields stops
        // the run.
        if (ds.fieldCount() != TDataPacket::maxFields)
            die("the wide file lost fields");
    }
    state.counters["bytes"] = double(QFile(path).size());
    record(state, "manyfields", start, "normalpacket");
}

void ClientDataSet_RefuseTooManyFields(benchmark::State &state)
{
    const QString &path = wideFiles().widest;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TClientDataSet ds;
        try {
            ds.LoadFromFile(path);
            // die exits the process and does not throw, so the catch below cannot swallow it. Any
            // exception other than EClientDataSetError propagates out of the benchmark.
            die("100,000 fields were accepted");
        } catch (const EClientDataSetError &) {
        }
    }
    state.counters["bytes"] = double(QFile(path).size());
    record(state, "toomanyfields", start, "normalpacket");
}

// ---- through the service ------------------------------------------------------------

#ifdef TW_BENCH_SERVICE

constexpr int kLines = 900;
// With kLines, this gives 900 × 100 = 90,000 colours, the row count the service checks expect.
constexpr int kColoursPerLine = 100;
// The number of keys each indexed-locate round looks up, drawn with repetition.
constexpr int kLocates = 100000;

// 10 categories, 100 companies and 900 product lines of 100 colours in the service's
// database, and a private bus whose service (the build's qoruclsrvr) reads it.
struct ServiceFixture
{
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<test::PrivateBus> bus;
    // Members are destroyed in reverse order: the connection goes before the bus, and the
    // temporary directory is removed last.
    std::unique_ptr<TColorLibConnection> connection;

    ServiceFixture()
    {
        // The service started by the bus finds the same file through these.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        // The environment is set before the server and the bus are created, since both read these
        // variables when they start.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        {
            // The server is kept only inside this block, to read the database path. It is
            // destroyed before fill opens its own connection to that file.
            TColorLibServer server(TServerConfig::standard());
            dbPath = server.connect()->databasePath();
        }
        fill();
        // The bus, and so the service it starts, come up only after fill has committed, so the
        // service reads a filled database.
        bus = std::make_unique<test::PrivateBus>();
        if (!bus->isRunning())
            die("no private bus");
        connection = std::make_unique<TColorLibConnection>(bus->client(QStringLiteral("bench")));
    }

    void fill()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(dbPath);
        if (!db.open())
            die("the service's database cannot be opened");
        {
            sql::TTransaction t(db);
            const auto exec = [&](const char *s, const QVariantList &v) { sql::exec(db, QString::fromLatin1(s), v); };
            // Ten categories with ids 1 to 10.
            for (int c = 1; c <= 10; ++c)
                exec("INSERT INTO CoreCats VALUES (?, ?)", {c, QStringLiteral("Category %1").arg(c)});
            for (int co = 1; co <= 100; ++co) {
                exec("INSERT INTO Companies VALUES (?, ?, '', '')", {co, QStringLiteral("Maker %1").arg(co)});
                // Company co is linked to category (co - 1) % 10 + 1: companies 1, 11, … 91 go to
                // category 1, so each category gets ten companies.
                exec("INSERT INTO CoreLink VALUES (?, ?)", {(co - 1) % 10 + 1, co});
            }
            int id = 1;
            for (int line = 1; line <= kLines; ++line) {
                // Line is assigned to company (line - 1) % 100 + 1, so each company owns nine
                // lines, and the line number is also the fourth value.
                exec("INSERT INTO Products VALUES (?, ?, ?, ?)",
                     {line, (line - 1) % 100 + 1, QStringLiteral("Line %1").arg(line), line});
                // Colour ids run from 1 to 90,000 across the lines. The QOR uses the same scramble
                // as colourPacket, so id 1 gets "Q427799-1".
                for (int i = 0; i < kColoursPerLine; ++i, ++id)
                    exec("INSERT INTO Colors VALUES (?, ?, '#808080', ?, ?, '', 3, 0)",
                         {id, line, QStringLiteral("Q%1-%2").arg(int((unsigned(id) * 2654435761u) % 1000003u)).arg(id),
                          QStringLiteral("Colour %1").arg(id)});
            }
            t.commit();
        }
        // A TRUNCATE checkpoint writes the write-ahead log back into the main database file and
        // empties the log before the connection closes.
        sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
        // The last handle is dropped before removeDatabase. Qt expects no QSqlDatabase object to
        // still refer to a connection when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    }
};

// Created lazily by service() and reset in main, so the service and bus start only when a service
// benchmark runs and end before the application object goes away.
std::unique_ptr<ServiceFixture> g_service;

ServiceFixture &service()
{
    if (!g_service)
        g_service = std::make_unique<ServiceFixture>();
    return *g_service;
}

// The tree of pvColorCharts: categories, their companies, products and colours.
struct ColorCharts
{
    // Only categories gets a provider. Each detail dataset takes its rows from its master's
    // dataset field named here.
    TClientDataSet categories, companies, products, colours;
    ColorCharts(TColorLibConnection &connection)
    {
        companies.setDataSetField(&categories, QStringLiteral("qryCompanies"));
        products.setDataSetField(&companies, QStringLiteral("qryProducts"));
        colours.setDataSetField(&products, QStringLiteral("qryColors"));
        categories.setProvider(std::make_shared<TRemoteProvider>(connection, QStringLiteral("pvColorCharts")));
    }

    // "category|company|line|colour|QOR|name" per colour, as the tool prints them.
    QStringList colourLines()
    {
        QStringList lines;
        // Walks a dataset from First to Eof. The nested walks give 90,000 lines only if each
        // detail shows just the rows under its master's current record.
        const auto each = [](TClientDataSet &ds, const auto &f) {
            for (ds.First(); !ds.Eof(); ds.Next())
                f();
        };
        each(categories, [&] {
            each(companies, [&] {
                each(products, [&] {
                    each(colours, [&] {
                        lines << QStringList{categories.value(QStringLiteral("CategoryID")).toString(),
                                             companies.value(QStringLiteral("CompanyID")).toString(),
                                             products.value(QStringLiteral("LineID")).toString(),
                                             colours.value(QStringLiteral("ColorID")).toString(),
                                             colours.value(QStringLiteral("QOR")).toString(),
                                             colours.value(QStringLiteral("ColorName")).toString()}
                                     .join(QLatin1Char('|'));
                    });
                });
            });
        });
        return lines;
    }
};

// The same rows as one join: every column the service sends, in its order.
const QString chartsJoin = QStringLiteral(
    "SELECT cc.CategoryID, cc.Category, c.CompanyID, c.CompanyName, c.Phone, c.URL, p.ProductID, p.CompanyID, "
    "p.ProductName, p.LineID, co.ColorID, co.LineID, co.HexValue, co.QOR, co.ColorName, co.SortID, co.Rating, "
    "co.GamutWarning FROM CoreCats cc JOIN CoreLink l ON l.CategoryID = cc.CategoryID JOIN Companies c ON "
    "c.CompanyID = l.CompanyID JOIN Products p ON p.CompanyID = c.CompanyID JOIN Colors co ON co.LineID = p.LineID;");

void OpenColorChartsOverTheBus(benchmark::State &state)
{
    ServiceFixture &f = service();
    ColorCharts charts(*f.connection);
    {
        charts.categories.Open();
        QStringList ours = charts.colourLines();
        QStringList theirs;
        // The tool's output is split into rows at newlines and into columns at '|'. No value
        // written by fill contains a '|'.
        for (const QString &line : sqlite3Tool(f.dbPath, chartsJoin).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList c = line.split(QLatin1Char('|'));
            // Columns 0, 2, 9, 10, 13 and 14 of the join are CategoryID, CompanyID, p.LineID,
            // ColorID, QOR and ColorName, the same order colourLines uses.
            theirs << QStringList{c.at(0), c.at(2), c.at(9), c.at(10), c.at(13), c.at(14)}.join(QLatin1Char('|'));
        }
        // Both lists are sorted because the tree walk and the join need not produce rows in the
        // same order.
        ours.sort();
        theirs.sort();
        if (ours.size() != kLines * kColoursPerLine || ours != theirs)
            die("the dataset and the tool hold different colours");
        // Closed here so each timed round starts from a closed dataset.
        charts.categories.Close();
    }
    timeAgainstTool(
        state,
        [&] {
            // Each round closes and reopens the top dataset, fetching the whole tree from the
            // service again.
            charts.categories.Close();
            charts.categories.Open();
            return charts.categories.RecordCount();
        },
        [&] { return sqlite3Tool(f.dbPath, chartsJoin); });
}

// The colours flat, as the search window shows them for an empty text.
const TDataPacket &flatColours()
{
    // An immediately invoked lambda initialises a static, so the search runs once, on first use.
    static const TDataPacket rows = [] {
        ServiceFixture &f = service();
        // The search is configured with an empty text before the dataset is opened, and it must
        // then return every colour.
        f.connection->SetupColorChartsSearch(QStringLiteral("ColorName"), QString());
        TClientDataSet ds;
        ds.setProvider(std::make_shared<TRemoteProvider>(*f.connection, QStringLiteral("pvSearchColors")));
        ds.Open();
        if (ds.RecordCount() != kLines * kColoursPerLine)
            die("the search does not give every colour");
        return ds.data();
    }();
    return rows;
}

TDataPacket firstRows(int n)
{
    TDataPacket p = flatColours();
    // Keeps the first n rows in the service's order: 9,000 or all 90,000.
    p.rows.resize(n);
    return p;
}

// state.range(1) indexes this array: 0 selects ColorID and 1 selects QOR.
const char *const locateFields[] = {"ColorID", "QOR"};

// The keys looked up: picked at random from the rows, so every one is found.
QVariantList locateKeys(const TDataPacket &rows, int field)
{
    const int column = rows.fieldIndex(QLatin1String(locateFields[field]));
    // Seed 100 is fixed, so the peer and the dataset draw keys the same way from their rows.
    std::mt19937 gen(100);
    std::uniform_int_distribution<qsizetype> pick(0, rows.rows.size() - 1);
    QVariantList keys;
    keys.reserve(kLocates);
    for (int i = 0; i < kLocates; ++i)
        keys << rows.rows.at(pick(gen)).cells.at(column);
    return keys;
}

std::string locateName(const benchmark::State &state)
{
    // For example, arguments (9000, 1) give "locate_9000_QOR". The subject then appends "_cds".
    return "locate_" + std::to_string(state.range(0)) + "_" + locateFields[state.range(1)];
}

// The peer keeps the keys sorted once and finds each with a binary search.
void Peer_SortedKeys(benchmark::State &state)
{
    const TDataPacket rows = firstRows(int(state.range(0)));
    const int field = int(state.range(1));
    const int column = rows.fieldIndex(QLatin1String(locateFields[field]));
    const QVariantList keys = locateKeys(rows, field);
    std::vector<std::pair<QVariant, int>> sorted;
    for (qsizetype r = 0; r < rows.rows.size(); ++r)
        sorted.emplace_back(rows.rows.at(r).cells.at(column), int(r));
    const auto less = [field](const QVariant &a, const QVariant &b) {
        // ColorID keys are compared as integers and QOR keys as strings. Comparing ids as text
        // would order "10" before "9".
        return field == 0 ? a.toLongLong() < b.toLongLong() : a.toString() < b.toString();
    };
    // Sorting happens before the start time, matching the dataset's lookup, which is built by the
    // untimed Locate call before its own timing.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto &a, const auto &b) { return less(a.first, b.first); });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int found = 0;
        for (const QVariant &key : keys) {
            const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                             [&](const auto &e, const QVariant &k) { return less(e.first, k); });
            // Every key comes from the rows, so lower_bound lands on a matching entry. A key past
            // the end would count as missed.
            found += it != sorted.end() ? 1 : 0;
        }
        if (found != kLocates)
            die("the peer missed keys");
    }
    record(state, locateName(state), start);
}

void ClientDataSet_IndexedLocate(benchmark::State &state)
{
    TClientDataSet ds;
    ds.setData(firstRows(int(state.range(0))));
    const QString field = QLatin1String(locateFields[state.range(1)]);
    // The index is set on the located field before the warm-up Locate.
    ds.setIndexFieldNames(field);
    const QVariantList keys = locateKeys(ds.data(), int(state.range(1)));
    ds.Locate(field, keys.first()); // builds the lookup
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int found = 0;
        for (const QVariant &key : keys)
            found += ds.Locate(field, key) ? 1 : 0;
        if (found != kLocates)
            die("Locate missed keys");
    }
    const std::string peer = locateName(state);
    // The subject is stored under the peer's name plus "_cds", with the peer's name as the
    // comparison.
    record(state, peer + "_cds", start, peer.c_str());
}

#endif

} // namespace

// Benchmarks run in the order they are registered. Peer_Load comes first, so its agreement check
// runs before any other timing.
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
BENCHMARK(Peer_LoadNormalPacket)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientDataSet_LoadManyFields)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClientDataSet_RefuseTooManyFields)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TW_BENCH_SERVICE
BENCHMARK(OpenColorChartsOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();
// ArgsProduct registers four runs: 9,000 or 90,000 rows, each with ColorID or QOR.
BENCHMARK(Peer_SortedKeys)
    ->ArgsProduct({{9000, 90000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ClientDataSet_IndexedLocate)
    ->ArgsProduct({{9000, 90000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

int main(int argc, char **argv)
{
    // The application object exists for the whole run, for the Qt objects that the benchmarks
    // create.
    QCoreApplication app(argc, argv);
    // Initialize takes the benchmark library's own flags from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef TW_BENCH_SERVICE
    g_service.reset(); // ends the service and its bus
#endif
    return 0;
}
