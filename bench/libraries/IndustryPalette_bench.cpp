// The industry palette over the real colour-library service on a private bus, on a
// library of 5 industries, 50 companies of 500 products with 4 colours each, and one
// product of 5,000 colours; against the sqlite3 command-line tool running the
// service's statements on the same file, one tool process per measure.
// ShowRoots: a new palette shown until its tree has painted the industries.
// OpenBigProduct: on a reloaded tree, the industry and the company expanded and the big
// product selected, until the grid has painted its colours.
// Counters: palette_ms and tool_ms per measure, and their ratio.
#include "ColorManager.h"
#include "PaintWatch.h"
#include "PeerTiming.h"
#include "ServiceModule.h"
#include "SqlFill.h"
#include "Sqlite3Tool.h"
#include "QORTreeView.h"
#include "dmCCSchemes.h"
#include "toolWndIndustry.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using tw::bench::TPaintWatch;
using tw::bench::sqlite3Tool;

constexpr int kIndustries = 5;
constexpr int kCompanies = 50;
constexpr int kProductsPerCompany = 500;
constexpr int kColoursPerProduct = 4;
// This id lies above every regular product id (at most 50 × 500 = 25000), so the big product never
// collides with them.
constexpr int kBigLine = 900001;
constexpr int kBigColours = 5000;

double msSince(Clock::time_point from)
{
    return tw::bench::secondsSince(from) * 1000;
}

// Aborts the whole run, since timings mean nothing once the palette and the tool disagree.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "palette and tool disagree: %s\n", what);
        std::abort();
    }
}

void fill(const QString &dbPath)
{
    {
        tw::bench::TSqlFill db(dbPath);
        const auto prepared = [&db](const char *sql) { return db.prepared(sql); };
        const auto run = &tw::bench::TSqlFill::run;
        const QStringList codes = tw::bench::sampleQorCodes();
        QSqlQuery category = prepared("INSERT INTO CoreCats VALUES (?, ?)");
        for (int c = 1; c <= kIndustries; ++c)
            run(category, {c, QStringLiteral("Industry %1").arg(c)});
        QSqlQuery company = prepared("INSERT INTO Companies VALUES (?, ?, '555 0100', 'www.example.com')");
        QSqlQuery link = prepared("INSERT INTO CoreLink VALUES (?, ?)");
        for (int co = 1; co <= kCompanies; ++co) {
            // Two-digit padding gives names such as "Maker 01", which OpenBigProduct looks up by
            // text.
            run(company, {co, QStringLiteral("Maker %1").arg(co, 2, 10, QLatin1Char('0'))});
            // Company co is linked to industry (co−1) % 5 + 1, so companies 1, 6, …, 46 fall in
            // Industry 1: ten per industry.
            run(link, {(co - 1) % kIndustries + 1, co});
        }
        QSqlQuery product = prepared("INSERT INTO Products VALUES (?, ?, ?, ?)");
        QSqlQuery colour = prepared("INSERT INTO Colors VALUES (?, ?, '', ?, ?, ?, ?, 0)");
        int colourId = 1;
        for (int co = 1; co <= kCompanies; ++co)
            for (int p = 1; p <= kProductsPerCompany; ++p) {
                // Regular product ids run from 1 to 25000, one block of 500 per company.
                const int line = (co - 1) * kProductsPerCompany + p;
                run(product, {line, co, QStringLiteral("Line %1").arg(line), line});
                for (int i = 0; i < kColoursPerProduct; ++i, ++colourId)
                    run(colour, {colourId, line, codes.at(colourId % 256), QStringLiteral("Colour %1").arg(colourId),
                                 QStringLiteral("S%1").arg(i), colourId % 6});
            }
        // The big product belongs to company 1, so it sits under Maker 01 in Industry 1.
        run(product, {kBigLine, 1, QStringLiteral("Big Line"), kBigLine});
        // Sort keys against the id order, so that the index does real work.
        for (int i = 0; i < kBigColours; ++i, ++colourId)
            run(colour, {colourId, kBigLine, codes.at(i % 256), QStringLiteral("Big %1").arg(i),
                         QStringLiteral("S%1").arg(kBigColours - i, 5, 10, QLatin1Char('0')), i % 6});
        db.commit();
    }
}

tw::bench::ServiceModule &fixture()
{
    // The service fixture and its filled database are built once and shared by both benchmarks.
    static tw::bench::ServiceModule f(fill);
    return f;
}

QTreeWidgetItem *childNamed(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text)
{
    // A null parent means the search covers top-level items.
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *n = parent ? parent->child(i) : tree->topLevelItem(i);
        if (n->text(0) == text)
            return n;
    }
    // Aborts when no child matches, so callers never receive the null that follows.
    check(false, "node");
    return nullptr;
}

QStringList lines(const QString &text)
{
    // SkipEmptyParts drops the empty piece after the tool's final newline.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void report(benchmark::State &state, double paletteMs, double toolMs)
{
    // The per-measure counters are averages over the iterations, while the ratio uses the totals.
    const double n = double(state.iterations());
    state.counters["palette_ms"] = paletteMs / n;
    state.counters["tool_ms"] = toolMs / n;
    state.counters["ratio"] = paletteMs / toolMs;
}

void ShowRoots(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    const QString toolSql = QStringLiteral("SELECT CategoryID, Category FROM CoreCats;");
    QWidget owner;
    const auto show = [&f, &owner] {
        auto window = std::make_unique<TtoolWndIndustry>(&owner, f.module->connUCL, nullptr, nullptr);
        window->resize(300, 600);
        // The watch is created before show(), so the first paint that has industries in the tree
        // is caught.
        TPaintWatch watch(window->tvSchemes->viewport(),
                          [tree = window->tvSchemes] { return tree->topLevelItemCount() > 0; });
        window->show();
        watch.wait();
        return window;
    };
    {
        const auto window = show();
        const QStringList rows = lines(sqlite3Tool(f.dbPath, toolSql));
        // Tool rows look like "id|name". The tree's top-level items must match them one for one,
        // in the tool's row order.
        check(rows.size() == kIndustries && window->tvSchemes->topLevelItemCount() == kIndustries, "industries");
        for (int i = 0; i < kIndustries; ++i)
            check(rows.at(i).section(QLatin1Char('|'), 1) == window->tvSchemes->topLevelItem(i)->text(0),
                  "industry names");
    }
    double paletteMs = 0, toolMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto window = show();
        paletteMs += msSince(t0);
        // The window is destroyed between the two timings, so its teardown counts toward neither
        // side.
        window.reset();
        t0 = Clock::now();
        benchmark::DoNotOptimize(sqlite3Tool(f.dbPath, toolSql));
        toolMs += msSince(t0);
    }
    report(state, paletteMs, toolMs);
}
BENCHMARK(ShowRoots)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenBigProduct(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    // All three statements run in one tool process, so a single measure pays one process start.
    const QString toolSql =
        QStringLiteral("SELECT c.CompanyID, c.CompanyName, c.Phone, c.URL, l.CategoryID FROM Companies c "
                       "JOIN CoreLink l ON l.CompanyID = c.CompanyID WHERE l.CategoryID = 1;"
                       "SELECT ProductID, CompanyID, ProductName, LineID FROM Products WHERE CompanyID = 1;"
                       "SELECT ColorID, LineID, HexValue, QOR, ColorName, SortID, Rating, GamutWarning FROM Colors "
                       "WHERE LineID = %1 ORDER BY SortID, ColorID, ColorName;")
            .arg(kBigLine);
    QWidget owner;
    TtoolWndIndustry window(&owner, f.module->connUCL, nullptr, nullptr);
    window.resize(300, 800);
    window.show();
    // Waits untimed until the tree has its roots before anything is opened.
    while (window.tvSchemes->topLevelItemCount() == 0)
        QCoreApplication::processEvents();
    tw::TClientDataSet &colours = window.lcldmSchemes->cdsColors;
    // Paint counts only once the grid page is current and both the dataset and the grid model hold
    // all 5000 big-product colours.
    TPaintWatch watch(window.wwDBGrid1->viewport(), [&window, &colours] {
        return window.pgcProperties->currentWidget() == window.tsGridColors && colours.Active()
            && colours.RecordCount() == kBigColours && window.wwDBGrid1->model()->rowCount() == kBigColours;
    });
    const auto open = [&window, &watch] {
        QTreeWidget *tree = window.tvSchemes;
        QTreeWidgetItem *industry = childNamed(tree, nullptr, QStringLiteral("Industry 1"));
        industry->setExpanded(true);
        QTreeWidgetItem *company = childNamed(tree, industry, QStringLiteral("Maker 01"));
        company->setExpanded(true);
        // Selecting the big product is what loads its colours into the grid that the watch waits
        // for.
        window.tvSchemes->SelectNode(childNamed(tree, company, QStringLiteral("Big Line")));
        watch.wait();
    };
    const auto reload = [&window] {
        window.ReloadTree();
        // The reload, with its pending events, completes before timing starts in each round.
        QCoreApplication::processEvents();
    };
    {
        reload();
        open();
        const QStringList rows = lines(sqlite3Tool(f.dbPath, toolSql));
        // Ten companies in Industry 1, plus 501 products of company 1 (500 regular and the big
        // one), plus 5000 colours: 5511 lines.
        check(rows.size() == kCompanies / kIndustries + kProductsPerCompany + 1 + kBigColours, "row count");
        check(window.lcldmSchemes->cdsCompanies1.RecordCount() == kCompanies / kIndustries, "companies");
        check(window.lcldmSchemes->cdsProducts.RecordCount() == kProductsPerCompany + 1, "products");
        const int id = colours.fieldIndex(QStringLiteral("ColorID"));
        // The last 5000 tool lines are the colours, ordered by SortID, so the dataset must list
        // ColorIDs in reverse id order too.
        const QStringList toolColours = rows.mid(rows.size() - kBigColours);
        for (int r = 0; r < kBigColours; ++r)
            check(colours.valueAt(r, id).toString() == toolColours.at(r).section(QLatin1Char('|'), 0, 0),
                  "colour order");
    }
    double paletteMs = 0, toolMs = 0;
    for (auto _ : state) {
        // Each round reloads the tree, so every open starts from collapsed nodes.
        reload();
        auto t0 = Clock::now();
        open();
        paletteMs += msSince(t0);
        t0 = Clock::now();
        benchmark::DoNotOptimize(sqlite3Tool(f.dbPath, toolSql));
        toolMs += msSince(t0);
    }
    report(state, paletteMs, toolMs);
}
BENCHMARK(OpenBigProduct)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
