// One category with 50 companies, 500 products and 90,000 colours (TW_BENCH_COLOURS
// sets another count), copied from a local PostgreSQL cluster into the server's SQLite
// database by the download copy engine, against the floor of psql's COPY of the same
// rows piped into the sqlite3 tool's import, in one transaction.
//
// Over the bus: the service downloads the same category while another client reads
// the categories again and again; counters give the longest wait of that client's
// read and the service's peak memory. The peer is the same floor writing the same
// rows into the service's database file while the client reads. TW_BENCH_SERVICE_DIR
// names another folder holding a qoruclsrvr to measure (an older build, say).
#include "ColorLibBusNames.h"
#include "LocalDatabase.h"
#include "PostgresCluster.h"
#include "RemoteUpdates.h"
#include "ServiceBus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {

using namespace tw;

// Product passed to every download, both in-process and over the bus.
constexpr int kProduct = 77;
// Created in setUp and named in settings; the floor's psql command names the same database
// literally.
const QString kDatabase = QStringLiteral("linkvault");
// Set as linkvault_reader's password in setUp and given back in settings, so the two match.
const QString kPassword = QStringLiteral("bench-reader-pw");

// State shared by all benchmarks; one instance lives in main, and g points at it.
struct Bench
{
    test::PostgresCluster cluster;
    // Fresh databases and the floor's shell scripts go here; Qt fills in the XXXXXX.
    QTemporaryDir dir{QStringLiteral("/tmp/tw-bench-XXXXXX")};
    // The one category inserted in setUp, written as an IN list.
    QString categories = QStringLiteral("1000");
    QString companies;
    QString products;
    // Mean floor time per iteration. BM_PsqlCopyIntoSqlite3 sets it and BM_DownloadCopyEngine
    // reads it. It stays 0 if the floor fails or never runs, and x_floor is then left out.
    double floorSeconds = 0;
    // Numbers the fresh database folders; it is incremented on each call, so no two runs share a
    // file.
    int fileCounter = 0;
};
// Set in main before anything reads it; every helper dereferences it.
Bench *g = nullptr;

// Read once. The count is rounded down to a multiple of 500 so each of the 500 products gets the
// same number of colours: 12345 gives 12000, while 499, an unset value or a non-numeric one gives
// 90000.
int colourCount()
{
    static const int count = [] {
        bool ok = false;
        const int asked = qEnvironmentVariableIntValue("TW_BENCH_COLOURS", &ok);
        return ok && asked >= 500 ? asked - asked % 500 : 90000;
    }();
    return count;
}

// Comma list of count consecutive ids: ids(2000, 3) is "2000,2001,2002", and a count of 0 gives an
// empty string.
QString ids(int first, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::number(first + i);
    return list.join(QLatin1Char(','));
}

// Cluster start, database, schema, fixture data, then the bench rows, in that order; each step
// stops at the first failure with error filled in.
bool setUp(QString *error)
{
    if (!g->cluster.start(error))
        return false;
    if (!g->cluster.runSql(QStringLiteral("postgres"), "CREATE DATABASE linkvault;", error))
        return false;
    for (const char *file : {"/tests/server/fixtures/linkvault_schema.sql", "/tests/server/fixtures/linkvault_data.sql"}) {
        if (!g->cluster.runSqlFile(kDatabase, QStringLiteral(TW_SOURCE_DIR) + QLatin1String(file), error))
            return false;
    }
    // Companies 2000 to 2049 and products 30000 to 30499, kept as IN lists for both the subject
    // and the floor.
    g->companies = ids(2000, 50);
    g->products = ids(30000, 500);
    const QByteArray data = QStringLiteral(
        "ALTER ROLE linkvault_reader PASSWORD '%1';"
        "INSERT INTO CoreCats VALUES (1000, 'Bench paints', 1, 1);"
        "INSERT INTO ResCompanies (CompanyID, CompanyName, Phone, URL, ModifiedDate)"
        " SELECT 2000 + i, 'Bench company ' || i, '555-' || i, 'http://c' || i || '.example', '2024-05-01 10:00:00'"
        " FROM generate_series(0, 49) i;"
        "INSERT INTO CoreLink SELECT 1000, 2000 + i FROM generate_series(0, 49) i;"
        "INSERT INTO Products SELECT 30000 + p, 2000 + p / 10, 'Bench product ' || p, 40000 + p"
        " FROM generate_series(0, 499) p;"
        "INSERT INTO Colors SELECT 1000000 + c, 40000 + c / %2, '#' || lpad(to_hex(c * 37 % 16777216), 6, '0'),"
        " 'Q' || lpad(c::text, 7, '0') || '-AAAA-BBBB', 'Bench colour ' || c, lpad((c % %2)::text, 3, '0'),"
        " c % 6, c % 2 FROM generate_series(0, %3) c;"
        "ANALYZE;")
                                .arg(kPassword)
                                .arg(colourCount() / 500)
                                .arg(colourCount() - 1)
                                .toUtf8();
    return g->cluster.runSql(kDatabase, data, error);
}

// Connection settings for the reader role; the subject uses them, and they are written into the
// service's ini.
TLinkvaultSettings settings()
{
    TLinkvaultSettings s;
    s.host = g->cluster.host();
    s.port = g->cluster.port();
    s.database = kDatabase;
    s.user = QStringLiteral("linkvault_reader");
    s.password = kPassword;
    return s;
}

// Each call makes db<N>/QORUCL.db in a new folder with the schema already there, so the floor's
// .import fills existing tables instead of reading its first CSV row as column names.
QString freshDatabase()
{
    const QString path = g->dir.filePath(QStringLiteral("db%1/QORUCL.db").arg(++g->fileCounter));
    TLocalDatabase create(path);  // the server's schema, then closed
    return path;
}

// Exceptions from the download pass through; main catches them for its check.
void runSubject(const QString &path)
{
    TLocalDatabase local(path);
    TRemoteUpdates updates(settings());
    updates.DownloadColorCharts(local.db(), kProduct, g->categories, g->companies, g->products);
}

// The same rows, table by table: psql's COPY to CSV piped into sqlite3's .import.
bool runFloor(const QString &path)
{
    // Runs psql as postgres, with -X skipping any startup file and -q keeping it quiet; each
    // table's COPY is appended in single quotes.
    const QString psql = test::PostgresCluster::binDir() + QStringLiteral("/psql -X -q -h ") + g->cluster.host()
                         + QStringLiteral(" -p ") + QString::number(g->cluster.port())
                         + QStringLiteral(" -U postgres -d linkvault -c ");
    const QString inProducts = QStringLiteral("(%1)").arg(g->products);
    // Each entry pairs a target SQLite table with the SELECT that feeds it. Companies is filled
    // from ResCompanies, and Colors from the lines of the chosen products.
    const struct
    {
        const char *table;
        QString select;
    } tables[] = {
        {"CoreCats", QStringLiteral("select CategoryID, Category from CoreCats where CategoryID in (%1)").arg(g->categories)},
        {"CoreLink", QStringLiteral("select CategoryID, CompanyID from CoreLink where CategoryID in (%1) and CompanyID in (%2)")
                         .arg(g->categories, g->companies)},
        {"Companies", QStringLiteral("select CompanyID, CompanyName, Phone, URL from ResCompanies where CompanyID in (%1)")
                          .arg(g->companies)},
        {"Products", QStringLiteral("select ProductID, CompanyID, ProductName, LineID from Products where ProductID in %1")
                         .arg(inProducts)},
        {"Colors", QStringLiteral("select ColorID, LineID, HexValue, QOR, ColorName, SortID, Rating, GamutWarning from Colors"
                                  " where LineID in (select LineID from Products where ProductID in %1)")
                       .arg(inProducts)},
    };
    // .bail on stops sqlite3 at the first error, and all imports sit between one BEGIN and one
    // COMMIT.
    QString script = QStringLiteral(".bail on\nBEGIN;\n.mode csv\n");
    for (const auto &t : tables) {
        // One script per table, overwritten on each run; .import '|sh file' reads that command's
        // output as CSV.
        const QString shell = g->dir.filePath(QLatin1String(t.table) + QStringLiteral(".sh"));
        QFile f(shell);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The SELECT sits inside single quotes on the shell line, so it must contain none of its
        // own.
        f.write((psql + QStringLiteral("'COPY (%1) TO STDOUT WITH (FORMAT csv)'\n").arg(t.select)).toUtf8());
        f.close();
        script += QStringLiteral(".import '|sh %1' %2\n").arg(shell, QLatin1String(t.table));
    }
    script += QStringLiteral("COMMIT;\n");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    // Success needs an exit within ten minutes, exit code 0 and nothing on stderr, so a printed
    // import error counts as failure.
    return sqlite.waitForFinished(600000) && sqlite.exitCode() == 0 && sqlite.readAllStandardError().isEmpty();
}

// All rows of the five tables in key order, each cell written as value:typeId. Two dumps therefore
// match only when both values and Qt types agree, for instance an integer against the same digits
// as text. Rows are joined by newlines, so the newline count is the row count minus one.
QString dump(const QString &path)
{
    TLocalDatabase db(path);
    QStringList out;
    for (const char *sql : {"SELECT * FROM CoreCats ORDER BY 1", "SELECT * FROM CoreLink ORDER BY 1, 2",
                            "SELECT * FROM Companies ORDER BY 1", "SELECT * FROM Products ORDER BY 1",
                            "SELECT * FROM Colors ORDER BY 1"}) {
        QSqlQuery q(db.db());
        q.exec(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString() + QLatin1Char(':') + QString::number(q.value(i).typeId());
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

void BM_PsqlCopyIntoSqlite3(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        // The fresh database is made before the timer starts, so its schema creation is not timed.
        const QString path = freshDatabase();
        QElapsedTimer t;
        t.start();
        // On failure the benchmark stops, and floorSeconds stays 0.
        if (!runFloor(path)) {
            state.SkipWithError("the floor pipeline failed");
            return;
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    // With five iterations, this is the mean of the five manual times.
    g->floorSeconds = total / double(state.iterations());
}

void BM_DownloadCopyEngine(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const QString path = freshDatabase();
        QElapsedTimer t;
        t.start();
        runSubject(path);
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    // Ratio of the means: an engine at 3.0 s against a floor at 1.5 s gives 2.0. The floor
    // benchmark is registered first, so its mean is set by now.
    if (g->floorSeconds > 0)
        state.counters["x_floor"] = total / double(state.iterations()) / g->floorSeconds;
    state.counters["colours"] = colourCount();
}

// ---- over the bus ----------------------------------------------------------------

// A fresh service on a bus of its own, its database empty, its settings reaching the cluster.
struct ServiceRun
{
    // Per-run home; its data and config folders are handed over through the XDG variables below.
    QTemporaryDir home{QStringLiteral("/tmp/tw-bench-XXXXXX")};
    std::unique_ptr<tw::bench::ServiceBus> bus;
    QString databasePath;

    ServiceRun()
    {
        // Set before the bus is created below, so the ini and databasePath both resolve inside
        // this run's home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        QDir().mkpath(home.filePath(QStringLiteral("config/Tintwise")));
        QSettings ini(home.filePath(QStringLiteral("config/Tintwise/QORUCLSrvr.ini")), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Linkvault"));
        // Every settings field goes under the Linkvault group; sync writes the file before the
        // service starts.
        const QMap<QString, QString> fields = settings().fields();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        databasePath = home.filePath(QStringLiteral("data/Tintwise/QORUCLSrvr/QORUCL.db"));
        // TW_BENCH_SERVICE_DIR, when set, replaces the build's own binary folder.
        const QString serviceDir = qEnvironmentVariable("TW_BENCH_SERVICE_DIR", QStringLiteral(TW_BIN_DIR));
        bus = std::make_unique<tw::bench::ServiceBus>(serviceDir);
    }
    // connectToBus returns the existing connection for a known name, so these three are dropped;
    // otherwise the next run would reach the previous run's bus.
    ~ServiceRun()
    {
        for (const char *name : {"downloader", "reader", "bench-reader"})
            QDBusConnection::disconnectFromBus(QLatin1String(name));
    }

    // A client of its own and its session's path.
    QString connect(const QString &name) const
    {
        // An error reply has no arguments, which leaves the returned path empty.
        QDBusConnection c = QDBusConnection::connectToBus(bus->address, name);
        const QDBusMessage reply = c.call(QDBusMessage::createMethodCall(tw::dbus::serviceName, tw::dbus::factoryPath,
                                                                         tw::dbus::factoryInterface,
                                                                         QStringLiteral("Connect")));
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }

    // The service's peak memory so far, in megabytes.
    double peakMegabytes() const
    {
        // VmHWM is the process's peak resident size in kB: "VmHWM:  204800 kB" gives 200. The
        // result is -1 when the status file or the line is missing.
        QDBusConnection c = QDBusConnection::connectToBus(bus->address, QStringLiteral("bench-reader"));
        const auto pid = c.interface()->servicePid(tw::dbus::serviceName);
        QFile status(QStringLiteral("/proc/%1/status").arg(pid.value()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return -1;
    }
};

// Reads the categories through the service again and again while `busy` holds; the
// longest wait of one read, in milliseconds.
template <class Busy>
double longestRead(const ServiceRun &run, const QString &path, Busy &&busy)
{
    QDBusConnection reader = QDBusConnection::connectToBus(run.bus->address, QStringLiteral("reader"));
    double longest = 0;
    int reads = 0;
    // reads == 0 forces one read even when busy is already false, so the result is never an
    // unmeasured 0.
    while (busy() || reads == 0) {
        QDBusMessage m = QDBusMessage::createMethodCall(tw::dbus::serviceName, path, tw::dbus::sessionInterface,
                                                        QStringLiteral("GetRecords"));
        m.setArguments({QStringLiteral("pvCategories"), QVariantMap(), -1});
        QElapsedTimer t;
        t.start();
        // Blocks for up to ten minutes; the time counts even for an error reply, which then ends
        // the loop.
        const QDBusMessage reply = reader.call(m, QDBus::Block, 600000);
        longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
        ++reads;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "read failed: %s\n", qPrintable(reply.errorMessage()));
            break;
        }
        QCoreApplication::processEvents();
    }
    return longest;
}

// Each iteration starts a new service and two sessions, sends the download asynchronously with an
// hour's timeout, and reads on the other session until the download finishes. The iteration time
// covers the whole download, and both counters keep the largest value over all iterations.
void BM_DownloadOverTheBusWhileAnotherClientReads(benchmark::State &state)
{
    double longest = 0, peak = 0;
    for (auto _ : state) {
        ServiceRun run;
        const QString downloader = run.connect(QStringLiteral("downloader"));
        const QString readerPath = run.connect(QStringLiteral("reader"));
        QDBusConnection c = QDBusConnection::connectToBus(run.bus->address, QStringLiteral("downloader"));
        QDBusMessage m = QDBusMessage::createMethodCall(tw::dbus::serviceName, downloader, tw::dbus::sessionInterface,
                                                        QStringLiteral("DownloadColorCharts"));
        m.setArguments({kProduct, g->categories, g->companies, g->products});
        QElapsedTimer t;
        t.start();
        QDBusPendingCall download = c.asyncCall(m, 3600000);
        longest = std::max(longest, longestRead(run, readerPath, [&] { return !download.isFinished(); }));
        download.waitForFinished();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (download.isError()) {
            state.SkipWithError(qPrintable(download.error().message()));
            return;
        }
        // Read after the download, so it includes the download's own peak.
        peak = std::max(peak, run.peakMegabytes());
    }
    state.counters["longest_read_ms"] = longest;
    state.counters["service_peak_MB"] = peak;
    state.counters["colours"] = colourCount();
}

// The peer: the floor writing the same rows into the service's file while the client reads.
void BM_PsqlCopyIntoTheServiceFileWhileAnotherClientReads(benchmark::State &state)
{
    // Same shape as the bus benchmark, but the floor writes the service's file from a thread of
    // its own.
    double longest = 0, peak = 0;
    for (auto _ : state) {
        ServiceRun run;
        const QString readerPath = run.connect(QStringLiteral("reader"));
        QElapsedTimer t;
        t.start();
        bool ok = false;
        // done is the only value both threads touch during the loop; ok is read only after join.
        std::atomic<bool> done = false;
        std::thread floor([&] {
            ok = runFloor(run.databasePath);
            done = true;
        });
        longest = std::max(longest, longestRead(run, readerPath, [&] { return !done.load(); }));
        floor.join();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!ok) {
            state.SkipWithError("the floor pipeline failed");
            return;
        }
        // RUSAGE_CHILDREN reports, in kB on Linux, the largest resident size among all children
        // waited for so far, so the figure may come from an earlier run's sqlite3.
        rusage children{};
        ::getrusage(RUSAGE_CHILDREN, &children);
        peak = std::max(peak, double(children.ru_maxrss) / 1024.0);
    }
    state.counters["longest_read_ms"] = longest;
    state.counters["sqlite3_peak_MB"] = peak;
    state.counters["colours"] = colourCount();
}

// Floor before engine, so floorSeconds is set for x_floor; the bus runs use three iterations.
BENCHMARK(BM_PsqlCopyIntoSqlite3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DownloadCopyEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PsqlCopyIntoTheServiceFileWhileAnotherClientReads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DownloadOverTheBusWhileAnotherClientReads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

// Any failure in setup or in the agreement check ends the run with 1 before a benchmark starts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench bench;
    g = &bench;
    QString error;
    if (!setUp(&error)) {
        std::fprintf(stderr, "cannot set up the PostgreSQL cluster: %s\n", qPrintable(error));
        return 1;
    }
    // Subject and floor must write the same rows before either is timed.
    const QString a = freshDatabase();
    const QString b = freshDatabase();
    try {
        runSubject(a);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "download failed: %s\n", e.what());
        return 1;
    }
    // With 90000 colours, plus the category, link, company and product rows, the dump has well
    // over 90000 lines, so too few colours bring the newline count under this bound.
    if (!runFloor(b) || dump(a) != dump(b) || dump(a).count(QLatin1Char('\n')) < colourCount()) {
        std::fprintf(stderr, "the copy engine and the floor disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench.cluster.stop();
    return 0;
}
