// One category with 50 companies, 500 products and 90,000 colours, copied from a
// local PostgreSQL cluster into the server's SQLite database by the download copy
// engine, against the floor of psql's COPY of the same rows piped into the sqlite3
// tool's import, in one transaction.
#include "LocalDatabase.h"
#include "PostgresCluster.h"
#include "RemoteUpdates.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace tw;

constexpr int kProduct = 77;
const QString kDatabase = QStringLiteral("linkvault");
const QString kPassword = QStringLiteral("bench-reader-pw");

struct Bench
{
    test::PostgresCluster cluster;
    QTemporaryDir dir{QStringLiteral("/tmp/tw-bench-XXXXXX")};
    QString categories = QStringLiteral("1000");
    QString companies;
    QString products;
    double floorSeconds = 0;
    int fileCounter = 0;
};
Bench *g = nullptr;

QString ids(int first, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::number(first + i);
    return list.join(QLatin1Char(','));
}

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
        "INSERT INTO Colors SELECT 1000000 + c, 40000 + c / 180, '#' || lpad(to_hex(c * 37 % 16777216), 6, '0'),"
        " 'Q' || lpad(c::text, 6, '0') || '-AAAA-BBBB', 'Bench colour ' || c, lpad((c % 180)::text, 3, '0'),"
        " c % 6, c % 2 FROM generate_series(0, 89999) c;"
        "ANALYZE;")
                                .arg(kPassword)
                                .toUtf8();
    return g->cluster.runSql(kDatabase, data, error);
}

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

QString freshDatabase()
{
    const QString path = g->dir.filePath(QStringLiteral("db%1/QORUCL.db").arg(++g->fileCounter));
    TLocalDatabase create(path);  // the server's schema, then closed
    return path;
}

void runSubject(const QString &path)
{
    TLocalDatabase local(path);
    TRemoteUpdates updates(settings());
    updates.DownloadColorCharts(local.db(), kProduct, g->categories, g->companies, g->products);
}

// The same rows, table by table: psql's COPY to CSV piped into sqlite3's .import.
bool runFloor(const QString &path)
{
    const QString psql = test::PostgresCluster::binDir() + QStringLiteral("/psql -X -q -h ") + g->cluster.host()
                         + QStringLiteral(" -p ") + QString::number(g->cluster.port())
                         + QStringLiteral(" -U postgres -d linkvault -c ");
    const QString inProducts = QStringLiteral("(%1)").arg(g->products);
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
    QString script = QStringLiteral(".bail on\nBEGIN;\n.mode csv\n");
    for (const auto &t : tables) {
        const QString shell = g->dir.filePath(QLatin1String(t.table) + QStringLiteral(".sh"));
        QFile f(shell);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write((psql + QStringLiteral("'COPY (%1) TO STDOUT WITH (FORMAT csv)'\n").arg(t.select)).toUtf8());
        f.close();
        script += QStringLiteral(".import '|sh %1' %2\n").arg(shell, QLatin1String(t.table));
    }
    script += QStringLiteral("COMMIT;\n");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    return sqlite.waitForFinished(600000) && sqlite.exitCode() == 0 && sqlite.readAllStandardError().isEmpty();
}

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
        const QString path = freshDatabase();
        QElapsedTimer t;
        t.start();
        if (!runFloor(path)) {
            state.SkipWithError("the floor pipeline failed");
            return;
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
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
    if (g->floorSeconds > 0)
        state.counters["x_floor"] = total / double(state.iterations()) / g->floorSeconds;
    state.counters["colours"] = 90000;
}

BENCHMARK(BM_PsqlCopyIntoSqlite3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DownloadCopyEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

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
    if (!runFloor(b) || dump(a) != dump(b) || dump(a).count(QLatin1Char('\n')) < 90000) {
        std::fprintf(stderr, "the copy engine and the floor disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench.cluster.stop();
    return 0;
}
