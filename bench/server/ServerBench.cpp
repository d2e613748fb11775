// The colour-library server against the sqlite3 command-line tool running the same
// SQL on the same file, in the same run:
// - the first 10-row page of a colour search on 100,000 colours (in-process session;
//   the tool's time includes its start, as a client's first page would);
// - the harmony tree of 2,000 harmonies with 5 colours each, built by the service
//   and received over a private session bus, against the tool dumping the same rows.
// Counters: server_ms and tool_ms per call, their ratio and difference.
#include "ColorLibServer.h"
#include "ColourLibraryFill.h"
#include "ServiceBus.h"
#include "Sqlite3Tool.h"
#include "DBusNames.h"
#include "DataPacket.h"
#include "QORUniversalColorLib.h"
#include "ToolPeer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>


namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "server and tool disagree: %s\n", what);
        std::abort();
    }
}

using tw::bench::sqlite3Tool;
using tw::bench::timeAgainstTool;

// 10 categories, 100 companies, 1,000 product lines of 100 colours; 4 harmony
// categories, 40 companies, 2,000 harmonies of 5 colours.
struct Fixture
{
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<tw::TColorLibServer> server;
    std::unique_ptr<tw::TQORUniversalColorLib> session;

    Fixture()
    {
        // The service started by the bus finds the same file through these.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        server = std::make_unique<tw::TColorLibServer>(tw::TServerConfig::standard());
        session = server->connect();
        dbPath = session->databasePath();
        tw::bench::fillColourLibrary(dbPath);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QString literal(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// arg 0: a value found at once ("Teal"); 1: one found only near the end ("99999"),
// so the page needs a scan of nearly every colour.
void SearchFirstPage(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString value = state.range(0) == 0 ? QStringLiteral("Teal") : QStringLiteral("99999");
    const QString toolSql = QStringLiteral("SELECT co.ColorID FROM Colors co CROSS JOIN Products p ON p.LineID = co.LineID "
                                           "JOIN Companies c ON c.CompanyID = p.CompanyID JOIN CoreLink l ON "
                                           "l.CompanyID = c.CompanyID JOIN CoreCats cc ON cc.CategoryID = l.CategoryID "
                                           "WHERE co.ColorName LIKE %1 ESCAPE '\\' LIMIT 10;")
                                .arg(literal(QLatin1Char('%') + value + QLatin1Char('%')));
    const auto page = [&] {
        f.session->SetupColorChartsSearch(QStringLiteral("ColorName"), value);
        return f.session->GetRecords(QStringLiteral("pvSearchColors"), {}, 10);
    };
    {
        const tw::TDataPacket p = tw::TDataPacket::fromCbor(page().packet);
        QStringList ours;
        for (const tw::TPacketRow &r : p.rows)
            ours << r.cells.at(0).toString();
        check(!ours.isEmpty() && ours == sqlite3Tool(f.dbPath, toolSql).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              "search page");
    }
    timeAgainstTool(state, page, [&] { return sqlite3Tool(f.dbPath, toolSql); });
}
BENCHMARK(SearchFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void HarmonyTreeOverTheBus(benchmark::State &state)
{
    Fixture &f = fixture();
    tw::bench::ServiceBus bus(QStringLiteral(TW_BIN_DIR));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("bench"));
    const QDBusMessage connected = client.call(QDBusMessage::createMethodCall(
        tw::dbus::serviceName, tw::dbus::factoryPath, tw::dbus::factoryInterface, QStringLiteral("Connect")));
    const QString path = connected.arguments().value(0).value<QDBusObjectPath>().path();
    const auto tree = [&] {
        QDBusMessage m = QDBusMessage::createMethodCall(tw::dbus::serviceName, path, tw::dbus::sessionInterface,
                                                        QStringLiteral("GetRecords"));
        m.setArguments({QStringLiteral("pvColorCharts1"), QVariantMap(), -1});
        return client.call(m, QDBus::Block, 120000);
    };
    const QString toolSql = QStringLiteral(
        "SELECT cc.CategoryID, cc.Category, cc.ModifiedDate, c.CompanyID, c.CompanyName, c.Phone, c.URL, c.ModifiedDate, "
        "s.*, d.* FROM CoreCats1 cc JOIN CoreLink1 l ON l.CategoryID = cc.CategoryID JOIN Companies1 c ON "
        "c.CompanyID = l.CompanyID JOIN ColorSchemes s ON s.CompanyID = c.CompanyID JOIN ColorSchemeDetails d ON "
        "d.SchemeID = s.SchemeID;");
    {
        const QDBusMessage reply = tree();
        check(reply.type() == QDBusMessage::ReplyMessage, "tree call");
        const tw::TDataPacket cats = tw::TDataPacket::fromCbor(reply.arguments().at(0).toByteArray());
        std::set<qint64> details;
        for (const auto &cat : cats.rows)
            for (const auto &co : cat.cells.at(3).value<tw::TDataPacket>().rows)
                for (const auto &s : co.cells.at(5).value<tw::TDataPacket>().rows)
                    for (const auto &d : s.cells.at(8).value<tw::TDataPacket>().rows)
                        details.insert(d.cells.at(0).toLongLong());
        const int toolRows = int(sqlite3Tool(f.dbPath, toolSql).count(QLatin1Char('\n')));
        check(details.size() == 10000 && toolRows == 10000, "harmony rows");
    }
    timeAgainstTool(state, tree, [&] { return sqlite3Tool(f.dbPath, toolSql); });
    QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
}
BENCHMARK(HarmonyTreeOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same packet built in-process: how much of the bus figure is building it.
void HarmonyTreeInProcess(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.session->GetRecords(QStringLiteral("pvColorCharts1"), {}, -1));
}
BENCHMARK(HarmonyTreeInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
