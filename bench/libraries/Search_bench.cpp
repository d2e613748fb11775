// One keystroke in the colour-chart search dialog until its first page is in the
// grid, over the real colour-library service on a private bus, on 100,000 colours;
// against the sqlite3 command-line tool running the service's SQL for the same page
// on the same file (its start included, as the dialog's round trips are).
// arg 0: the keystroke completes "Teal", found in the first rows; arg 1: it completes
// "99999", found only near the end, so the page needs a scan of nearly every colour.
// Counters: dialog_ms and tool_ms per keystroke, and their ratio.
#include "ColourLibraryFill.h"
#include "ServiceModule.h"
#include "Sqlite3Tool.h"
#include "frmSearchIndustries.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

using tw::bench::sqlite3Tool;


void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "dialog and tool disagree: %s\n", what);
        std::abort();
    }
}

void SearchKeystroke(benchmark::State &state)
{
    static tw::bench::ServiceModule f(tw::bench::fillColourLibrary);
    const QString value = state.range(0) == 0 ? QStringLiteral("Teal") : QStringLiteral("99999");
    const QString toolSql = QStringLiteral("SELECT co.ColorID FROM Colors co CROSS JOIN Products p ON p.LineID = co.LineID "
                                           "JOIN Companies c ON c.CompanyID = p.CompanyID JOIN CoreLink l ON "
                                           "l.CompanyID = c.CompanyID JOIN CoreCats cc ON cc.CategoryID = l.CategoryID "
                                           "WHERE co.ColorName LIKE '%%1%' ESCAPE '\\' LIMIT 10;")
                                .arg(value);
    TfrmSearchIndustries dlg;
    dlg.show();
    QCoreApplication::processEvents();
    // All but the last character are typed already; the timed key is the last one.
    const auto keystroke = [&] {
        {
            const QSignalBlocker quiet(dlg.edtValue);
            dlg.edtValue->setText(value.chopped(1));
        }
        QTest::keyClick(dlg.edtValue, value.back().toLatin1());
        QCoreApplication::processEvents(); // the grid takes the page in
        return dlg.cdsSearch.RecordCount();
    };
    {
        keystroke();
        QStringList ours;
        for (int r = 0; r < dlg.cdsSearch.RecordCount(); ++r)
            ours << dlg.cdsSearch.valueAt(r, dlg.cdsSearch.fieldIndex(QStringLiteral("ColorID"))).toString();
        check(!ours.isEmpty() && ours == sqlite3Tool(f.dbPath, toolSql).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              "first page");
        check(dlg.grdSearch->model()->rowCount() == ours.size(), "grid rows");
    }
    double dialogMs = 0, toolMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(keystroke());
        dialogMs += msSince(t0);
        t0 = Clock::now();
        benchmark::DoNotOptimize(sqlite3Tool(f.dbPath, toolSql));
        toolMs += msSince(t0);
    }
    const double n = double(state.iterations());
    state.counters["dialog_ms"] = dialogMs / n;
    state.counters["tool_ms"] = toolMs / n;
    state.counters["ratio"] = dialogMs / toolMs;
}
BENCHMARK(SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
