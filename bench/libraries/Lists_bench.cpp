// The colour-library windows filled with all the rows a large local colour database
// gives them, over the real colour-library service on a private bus: each measure is
// the whole wait from the user's action to the window painted with its rows, and the
// longest time the GUI thread went without answering meanwhile (a 1 ms timer's longest
// gap). Against a peer doing the same data work in the same run, alternating: the same
// rows read from the same file with Qt's SQL module into a plain table model, shown in a
// QTableView of the same size until painted.
//
// ProductLine/n: the industry palette selects a product of n colours.
// IndustryRoots: the industry palette shown, its tree filled with 100,000 industries.
// ManyCompanies, ManyProducts: an industry of 100,000 companies, a company of 100,000
// products expanded.
// HarmonyRoots: the harmonies browser shown (20,000 harmonies of 5 colours and one of
// 100,000, read in one packet); BigHarmony: that harmony selected.
// MyColorsLogin: My Colors shown with a stored user of 20,000 harmonies of 5 colours and
// one of 100,000; MyColorsBig: that harmony selected.
// SearchAll: one keystroke in the colour-chart search that every colour matches.
// Counters: whole_ms and stall_ms of the window, peer_ms, vs_peer (whole over peer's).
#include "ColorManager.h"
#include "DBColorScheme.h"
#include "PeerTiming.h"
#include "QORTreeView.h"
#include "Registry.h"
#include "PaintWatch.h"
#include "ServiceModule.h"
#include "SqlFill.h"
#include "StallProbe.h"
#include "dmCCSchemes.h"
#include "dmHarmoniesSchemes.h"
#include "dmUserColors.h"
#include "frmSearchIndustries.h"
#include "Options.h"
#include "toolWndHarmonies.h"
#include "toolWndIndustry.h"
#include "toolWndMyColors.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tw::bench::TPaintWatch;

// Used three ways: industries 3 to 100,002, the companies of industry 2, and the products of
// company 2. Industries 1 and 2 come first, so IndustryRoots expects kMany + 2 roots.
constexpr int kMany = 100000;    // industries; companies of one industry; products of one company
// Serves as both the ProductID and the LineID of its product. The many products of company 2 take
// ids 1 to kMany, so 900001 and 900002 cannot clash with them.
constexpr int kLineA = 900001;   // 100,000 colours
constexpr int kLineB = 900002;   // 200,000 colours
constexpr int kSmallHarmonies = 20000;
// Used as a SchemeID. The small harmonies take ids 1 to kSmallHarmonies, so this id stands apart
// from them; it shares its number with kLineA only across different tables.
constexpr int kBigHarmony = 900001; // 100,000 colours
// Matches the id of the one Users row that fill inserts and the user column of every UserProjects
// row; storeUser writes it to the settings for auto-login.
constexpr int kUser = 1;
// A ProjectID beside projects 1 to kSmallHarmonies, so selecting it by id or by the name "Big"
// finds exactly one project.
constexpr int kBigProject = 900001; // 100,000 colours

// Aborts instead of throwing, so a failed step ends the whole benchmark run with its label printed
// rather than leaving a half-built window behind.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "lists benchmark: %s\n", what);
        std::abort();
    }
}

// secondsSince gives seconds as a double, so multiplying by 1000 keeps fractions of a millisecond.
double msSince(Clock::time_point from)
{
    return tw::bench::secondsSince(from) * 1000;
}

using tw::bench::loadAverage;

// Builds every table the windows read, in one transaction that is committed once at the end;
// nothing is visible to readers until that commit.
void fill(const QString &dbPath)
{
    {
        tw::bench::TSqlFill db(dbPath);
        // run is taken by plain address and called without an object, so it is a static member
        // taking a prepared query and the values to bind for one execution.
        const auto prepared = [&db](const char *sql) { return db.prepared(sql); };
        const auto run = &tw::bench::TSqlFill::run;
        // Indexed with i % 256 and similar below, so the list must hold at least 256 codes or at()
        // goes out of range.
        const QStringList codes = tw::bench::sampleQorCodes();
        // Colour charts: industry 1 holds company 1 (two long product lines) and company 2
        // (many products); industry 2 holds many companies; many more industries.
        QSqlQuery category = prepared("INSERT INTO CoreCats VALUES (?, ?)");
        // Industries 1 and 2 are named so the benchmarks can find them with childNamed.
        run(category, {1, QStringLiteral("Paints")});
        run(category, {2, QStringLiteral("Many Makers")});
        // Names are zero-padded to six digits so text order matches id order: 3 gives "Industry
        // 000003" and 100002 gives "Industry 100002". The peer's ORDER BY Category then sorts the
        // same way the ids run.
        for (int c = 3; c < 3 + kMany; ++c)
            run(category, {c, QStringLiteral("Industry %1").arg(c, 6, 10, QLatin1Char('0'))});
        // Every company gets the same phone and URL, so only the id and the name vary.
        QSqlQuery company = prepared("INSERT INTO Companies VALUES (?, ?, '555 0100', 'www.example.com')");
        QSqlQuery link = prepared("INSERT INTO CoreLink VALUES (?, ?)");
        // Company 1 "Maker" and company 2 "Many Lines" both link to industry 1. Companies 3 to
        // 100,002 link to industry 2, which ManyChildren expands.
        run(company, {1, QStringLiteral("Maker")});
        run(link, {1, 1});
        run(company, {2, QStringLiteral("Many Lines")});
        run(link, {1, 2});
        for (int co = 3; co < 3 + kMany; ++co) {
            run(company, {co, QStringLiteral("Company %1").arg(co, 6, 10, QLatin1Char('0'))});
            run(link, {2, co});
        }
        // Products of company 2 get LineID equal to their own id, 1 to 100,000. No colour uses
        // those lines, so in SearchAll's join only Line A and Line B match colours.
        QSqlQuery product = prepared("INSERT INTO Products VALUES (?, ?, ?, ?)");
        // Each long line's ProductID and LineID are the same constant, which is what ProductLine's
        // query filters on.
        run(product, {kLineA, 1, QStringLiteral("Line A"), kLineA});
        run(product, {kLineB, 1, QStringLiteral("Line B"), kLineB});
        for (int p = 1; p <= kMany; ++p)
            run(product, {p, 2, QStringLiteral("Product %1").arg(p, 6, 10, QLatin1Char('0')), p});
        // The final value is bound as a literal 0 for every colour.
        QSqlQuery colour = prepared("INSERT INTO Colors VALUES (?, ?, '', ?, ?, ?, ?, 0)");
        // Ids run on across both lines: Line A gets colours 1 to 100,000 and Line B gets 100,001
        // to 300,000. All 300,000 are named "Colour N", so SearchAll's pattern matches every one
        // of them.
        int colourId = 1;
        // The sort key counts down: in Line A, i = 0 gives "S100000" and i = 99,999 gives
        // "S000001". Ordering by SortID therefore reverses the id order, and the rating cycles
        // through 0 to 5.
        for (const auto &[line, count] : {std::pair{kLineA, 100000}, std::pair{kLineB, 200000}})
            // Sort keys against the id order, so that ordering does real work.
            for (int i = 0; i < count; ++i, ++colourId)
                run(colour, {colourId, line, codes.at(i % 256), QStringLiteral("Colour %1").arg(colourId),
                             QStringLiteral("S%1").arg(count - i, 6, 10, QLatin1Char('0')), i % 6});
        // Harmonies: one company of many five-colour harmonies and one long one.
        run(*std::make_unique<QSqlQuery>(prepared("INSERT INTO CoreCats1 VALUES (1, 'Sets', '2025-01-01')")), {});
        // Harmony industry 1 "Sets" holds company 1 "House", the path BigHarmony expands by name.
        // Single-use statements are run through a temporary query and bound with no values.
        run(*std::make_unique<QSqlQuery>(
                prepared("INSERT INTO Companies1 VALUES (1, 'House', '', '', '2025-01-01')")),
            {});
        run(*std::make_unique<QSqlQuery>(prepared("INSERT INTO CoreLink1 VALUES (1, 1)")), {});
        // Each scheme belongs to company 1 and reuses its own id for the bound third value.
        QSqlQuery scheme = prepared("INSERT INTO ColorSchemes VALUES (?, 1, ?, '', ?, 1, 0, '2025-01-01')");
        // The third value is the position within the harmony, 0 to n−1. BigHarmony's peer orders
        // by SortOrder on it.
        QSqlQuery detail = prepared("INSERT INTO ColorSchemeDetails VALUES (?, ?, 1, ?, '', ?, ?, '2025-01-01')");
        // Detail ids run on across harmonies: the 20,000 small ones use 1 to 100,000 and the big
        // one uses 100,001 to 200,000. That gives kDetails = 200,000 rows in all.
        int detailId = 1;
        // Inserts one scheme row, then its colours in order. detailId is captured by reference, so
        // consecutive calls keep numbering from where the last one stopped.
        const auto harmony = [&](int id, const QString &name, int colours) {
            run(scheme, {id, name, id});
            for (int i = 0; i < colours; ++i, ++detailId)
                run(detail, {detailId, id, i, codes.at(detailId % 256), QStringLiteral("Tone %1").arg(detailId)});
        };
        // Five-digit padding gives "Harmony 00001" to "Harmony 20000"; BigHarmony selects the
        // first by that exact text.
        for (int h = 1; h <= kSmallHarmonies; ++h)
            harmony(h, QStringLiteral("Harmony %1").arg(h, 5, 10, QLatin1Char('0')), 5);
        // Inserted last, after all small harmonies, under the name "Big" that BigHarmony looks up.
        harmony(kBigHarmony, QStringLiteral("Big"), 100000);
        // My Colors: one user with many five-colour harmonies and a long one.
        run(*std::make_unique<QSqlQuery>(prepared("INSERT INTO Users VALUES (1, 'bench', '', 0, '')")), {});
        // Every project is bound to user 1 through a literal, which kUser must match.
        QSqlQuery project = prepared("INSERT INTO UserProjects VALUES (?, 0, 1, ?, 0, '', 0)");
        QSqlQuery userColour =
            prepared("INSERT INTO UserColors VALUES (?, ?, ?, ?, '', 0, '2025-01-01', '2025-01-01')");
        // Numbers user colours across projects the same way detailId does: 1 to 100,000 for the
        // small projects, then 100,001 to 200,000 for the big one.
        int userColourId = 1;
        // Inserts one project for the stored user, then its colours in order, numbered through the
        // captured counter.
        const auto userHarmony = [&](int id, const QString &name, int colours) {
            run(project, {id, name});
            for (int i = 0; i < colours; ++i, ++userColourId)
                run(userColour, {userColourId, id, QStringLiteral("Mine %1").arg(userColourId),
                                 codes.at(userColourId % 256)});
        };
        // Produces "Project 00001" to "Project 20000"; MyColorsBig selects the first by that text.
        for (int p = 1; p <= kSmallHarmonies; ++p)
            userHarmony(p, QStringLiteral("Project %1").arg(p, 5, 10, QLatin1Char('0')), 5);
        // Gives the user 20,001 projects, the child count MyColorsLogin waits for under the user's
        // root.
        userHarmony(kBigProject, QStringLiteral("Big"), 100000);
        // The single commit for all the inserts above; it must come before TSqlFill is destroyed
        // at the closing brace.
        db.commit();
    }
}

// A function-local static, built on the first call from whichever benchmark runs first. Every
// later benchmark then shares the same file and service, and fill is handed to it only that once
// per process.
tw::bench::ServiceModule &fixture()
{
    static tw::bench::ServiceModule f(fill);
    return f;
}

// Across iterations add sums wholeMs but keeps only the largest stallMs, so one slow stall is not
// averaged away.
struct TMeasure
{
    double wholeMs = 0;
    double stallMs = 0;
};

// From `act` until `done`, with the event loop running.
TMeasure measure(const char *what, const std::function<void()> &act, const std::function<bool()> &done)
{
    // Built before t0 so it watches the thread for the whole span being timed.
    tw::bench::StallProbe probe;
    const auto t0 = Clock::now();
    // act runs inline on the GUI thread, so any work it does before returning counts in wholeMs.
    act();
    // Events are pumped until done holds. A 600,000 ms (ten-minute) cap aborts with the label
    // instead of hanging if the condition is never met.
    while (!done()) {
        QApplication::processEvents();
        check(msSince(t0) < 600000, what);
    }
    // Both values are taken before printing, so the fprintf is not counted.
    const TMeasure m{msSince(t0), probe.longestMs()};
    // The system load is printed beside each measure, since a busy machine inflates both the
    // window's time and the peer's.
    std::fprintf(stderr, "%s: %.0f ms, longest stall %.0f ms, load %.2f\n", what, m.wholeMs, m.stallMs, loadAverage());
    return m;
}

// The peer's model: rows of values, one reset.
class TRowsModel : public QAbstractTableModel
{
public:
    // A valid parent gets no rows, which keeps the model a flat table rather than a tree.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // No bounds check is made on the row or column, so the values given to setRows must hold
        // at least m_columns entries per row.
        return m_rows[size_t(index.row())].at(index.column());
    }
    // Swaps in all rows inside one reset, so the view lays out once for the whole set rather than
    // once per inserted row. The column count changes inside the same reset, so the view reads
    // both together.
    void setRows(std::vector<QVariantList> rows, int columns)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_columns = columns;
        endResetModel();
    }

private:
    std::vector<QVariantList> m_rows;
    int m_columns = 0;
};

// The peer: `sql` read from the service's file into a plain model shown in a table of
// the window's size, until painted with every row.
class TPeer
{
public:
    // Opens a named "peer" read-only connection to the same file the service uses. Only one TPeer
    // can exist at a time, because the connection name is fixed and the destructor removes it.
    TPeer(const QString &dbPath, QSize size)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peer"));
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        check(db.open(), "peer: open");
        m_view.setModel(&m_model);
        // m_expected starts at −1, so the view never reports ready before run sets a real count.
        m_view.ready = [this] { return m_model.rowCount() == m_expected; };
        // expandedTo takes the larger of each dimension: a 300 × 600 window stays as it is, while
        // a 150 × 100 grid becomes 200 × 300.
        m_view.resize(size.expandedTo(QSize(200, 300)));
        m_view.show();
    }
    ~TPeer()
    {
        // The model is detached first. Members are destroyed in reverse order, so m_view goes
        // before m_model; the handles made in the constructor and in run are locals, so none is
        // left open when the connection is removed.
        m_view.setModel(nullptr);
        QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    }
    TMeasure run(const QString &sql, int expected)
    {
        // The model is emptied and events are pumped before timing starts, so repainting the old
        // rows away is not counted. painted is cleared after that for the same reason.
        m_model.setRows({}, 0);
        QApplication::processEvents();
        m_expected = expected;
        m_view.painted = false;
        return measure(
            "peer",
            [&] {
                QSqlQuery q(QSqlDatabase::database(QStringLiteral("peer")));
                // Forward-only stops the query keeping rows already read, since each is copied
                // once into the vector.
                q.setForwardOnly(true);
                check(q.exec(sql), "peer: query");
                std::vector<QVariantList> rows;
                // The column count comes from the executed query, so any SELECT list works,
                // including SELECT * and SELECT c.*.
                const int columns = q.record().count();
                while (q.next()) {
                    QVariantList row;
                    row.reserve(columns);
                    for (int c = 0; c < columns; ++c)
                        row << q.value(c);
                    rows.push_back(std::move(row));
                }
                // A short result aborts, so the peer never reports a time for less data than the
                // window showed.
                check(int(rows.size()) == expected, "peer: row count");
                m_model.setRows(std::move(rows), columns);
                // Asks for a paint of the viewport; the measure then ends at the first paint where
                // the model holds the expected count.
                m_view.viewport()->update();
            },
            [&] { return m_view.painted; });
    }

private:
    // Painted with the rows expected.
    class TView : public QTableView
    {
    public:
        // Decides whether the rows are in the model. The view calls it after each paint, without
        // knowing the count itself.
        std::function<bool()> ready;
        // A latch: once a paint sees ready it stays true until run clears it, so later paints
        // cannot undo it.
        bool painted = false;

    protected:
        void paintEvent(QPaintEvent *event) override
        {
            // The base paint runs first, so painted is set only after the rows have actually been
            // drawn.
            QTableView::paintEvent(event);
            painted = painted || ready();
        }
    };

    // Declared before m_view, so the model outlives the view that points at it.
    TRowsModel m_model;
    TView m_view;
    int m_expected = -1;
};

void report(benchmark::State &state, const TMeasure &window, const TMeasure &peer)
{
    // Divides the sums by the iteration count to give means.
    const double n = double(state.iterations());
    state.counters["whole_ms"] = window.wholeMs / n;
    state.counters["stall_ms"] = window.stallMs; // the longest of all
    state.counters["peer_ms"] = peer.wholeMs / n;
    // A ratio of the two sums, which equals the ratio of their means. For example, 3,000 ms
    // against 1,000 ms over two iterations gives 3.
    state.counters["vs_peer"] = window.wholeMs / peer.wholeMs;
    state.counters["load"] = loadAverage();
}

void add(TMeasure &sum, const TMeasure &m)
{
    sum.wholeMs += m.wholeMs;
    // Keeps the worst single stall seen in any iteration.
    sum.stallMs = std::max(sum.stallMs, m.stallMs);
}

// Scans one level by the text in column 0, among the roots when parent is null. It returns the
// first match and aborts when there is none, so the trailing return is only there for the
// compiler.
QTreeWidgetItem *childNamed(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text)
{
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *n = parent ? parent->child(i) : tree->topLevelItem(i);
        if (n->text(0) == text)
            return n;
    }
    check(false, "node");
    return nullptr;
}

const QSize kWindowSize(300, 600);

// A palette shown with its industries loaded.
std::unique_ptr<TtoolWndIndustry> shownPalette(QWidget &owner)
{
    // The owner is the Qt parent while the unique_ptr also owns the window. Callers must declare
    // owner before the pointer, so the window is deleted before the owner's destructor reaches its
    // children.
    auto window = std::make_unique<TtoolWndIndustry>(&owner, fixture().module->connUCL, nullptr, nullptr);
    window->resize(kWindowSize);
    window->show();
    // Waits only until the first root appears, with no time cap; later lookups assume the named
    // roots are already there.
    while (window->tvSchemes->topLevelItemCount() == 0)
        QApplication::processEvents();
    return window;
}

void ProductLine(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    const int count = int(state.range(0));
    // Only 100,000 picks Line A; 200,000, and any other value, picks Line B.
    const int line = count == 100000 ? kLineA : kLineB;
    const QString productName = count == 100000 ? QStringLiteral("Line A") : QStringLiteral("Line B");
    QWidget owner;
    auto window = shownPalette(owner);
    QTreeWidgetItem *industry = childNamed(window->tvSchemes, nullptr, QStringLiteral("Paints"));
    industry->setExpanded(true);
    QTreeWidgetItem *company = childNamed(window->tvSchemes, industry, QStringLiteral("Maker"));
    company->setExpanded(true);
    QTreeWidgetItem *productNode = childNamed(window->tvSchemes, company, productName);
    tw::TClientDataSet &colours = window->lcldmSchemes->cdsColors;
    // Done only when the colour page is shown, the dataset is open and the grid model holds the
    // whole line. A paint of a partial grid does not end the measure.
    TPaintWatch watch(window->wwDBGrid1->viewport(), [&] {
        return window->pgcProperties->currentWidget() == window->tsGridColors && colours.Active()
            && window->wwDBGrid1->model()->rowCount() == count;
    });
    // The peer's table is sized like the grid, so both paint a similar number of visible rows.
    TPeer peer(f.dbPath, window->wwDBGrid1->size());
    const QString sql = QStringLiteral("SELECT ColorID, LineID, HexValue, QOR, ColorName, SortID, Rating, GamutWarning "
                                       "FROM Colors WHERE LineID = %1 ORDER BY SortID, ColorID, ColorName")
                            .arg(line);
    TMeasure ours, theirs;
    for (auto _ : state) {
        // Selecting the company and closing the colours before each pass makes every timed
        // selection load the line from nothing.
        window->tvSchemes->SelectNode(company);
        colours.Close();
        QApplication::processEvents();
        watch.reset();
        add(ours, measure("window", [&] { window->tvSchemes->SelectNode(productNode); }, [&] { return watch.painted(); }));
        add(theirs, peer.run(sql, count));
    }
    report(state, ours, theirs);
}
// Wall time, since the wait covers the event loop and the service's work, not just this thread's
// CPU time.
BENCHMARK(ProductLine)->Arg(100000)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void IndustryRoots(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    QWidget owner;
    TPeer peer(f.dbPath, kWindowSize);
    // 100,002 roots: Paints, Many Makers and the 100,000 numbered industries.
    const int count = kMany + 2;
    TMeasure ours, theirs;
    for (auto _ : state) {
        std::unique_ptr<TtoolWndIndustry> window;
        std::unique_ptr<TPaintWatch> watch;
        add(ours, measure(
                      "window", [&] {
                          // The window is built inside act, so its construction and first load
                          // count in the measure.
                          window = std::make_unique<TtoolWndIndustry>(&owner, f.module->connUCL, nullptr, nullptr);
                          window->resize(kWindowSize);
                          // Installed before show, so the very first paint of the tree is watched.
                          watch = std::make_unique<TPaintWatch>(window->tvSchemes->viewport(), [&] {
                              return window->tvSchemes->topLevelItemCount() == count;
                          });
                          window->show();
                      },
                      [&] { return watch->painted(); }));
        // The watch goes before the window because it watches the window's viewport. The window is
        // gone before the peer runs, so the two never load at once.
        watch.reset();
        window.reset();
        add(theirs, peer.run(QStringLiteral("SELECT CategoryID, Category FROM CoreCats ORDER BY Category"), count));
    }
    report(state, ours, theirs);
}
BENCHMARK(IndustryRoots)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// arg 0: the industry of many companies; arg 1: the company of many products.
void ManyChildren(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    // Arg 1 measures the products of "Many Lines"; arg 0 measures the companies of "Many Makers".
    const bool products = state.range(0) == 1;
    QWidget owner;
    auto window = shownPalette(owner);
    TPeer peer(f.dbPath, kWindowSize);
    const QString sql = products
        ? QStringLiteral("SELECT ProductID, CompanyID, ProductName, LineID FROM Products WHERE CompanyID = 2 "
                         "ORDER BY ProductName")
        : QStringLiteral("SELECT c.CompanyID, c.CompanyName, c.Phone, c.URL, l.CategoryID FROM Companies c JOIN "
                         "CoreLink l ON l.CompanyID = c.CompanyID WHERE l.CategoryID = 2 ORDER BY c.CompanyName");
    TMeasure ours, theirs;
    for (auto _ : state) {
        // Reloads the tree each pass so the node starts collapsed. Items are looked up again
        // afterwards because the reload can replace them.
        window->ReloadTree();
        QApplication::processEvents();
        QTreeWidgetItem *node = nullptr;
        if (products) {
            QTreeWidgetItem *industry = childNamed(window->tvSchemes, nullptr, QStringLiteral("Paints"));
            industry->setExpanded(true);
            node = childNamed(window->tvSchemes, industry, QStringLiteral("Many Lines"));
        } else {
            node = childNamed(window->tvSchemes, nullptr, QStringLiteral("Many Makers"));
        }
        // Scrolling the node to the top puts its children inside the viewport once expanded, so
        // the watched paint actually shows them.
        window->tvSchemes->scrollToItem(node, QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        // node is captured by value; the watch lives only for this pass.
        TPaintWatch watch(window->tvSchemes->viewport(), [node] { return node->childCount() == kMany; });
        add(ours, measure("window", [&] { node->setExpanded(true); }, [&] { return watch.painted(); }));
        add(theirs, peer.run(sql, kMany));
    }
    report(state, ours, theirs);
}
BENCHMARK(ManyChildren)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads every detail of every harmony under company 1 in CoreLink1, which is all 200,000, matching
// the window's single read at start.
const QString kDetailsSql = QStringLiteral(
    "SELECT d.DetailID, d.SchemeID, d.Downloadable, d.SortOrder, d.HexValue, d.QOR, d.ColorName, d.ModifiedDate "
    "FROM ColorSchemeDetails d JOIN ColorSchemes s ON s.SchemeID = d.SchemeID JOIN CoreLink1 l ON l.CompanyID = "
    "s.CompanyID");
constexpr int kDetails = kSmallHarmonies * 5 + 100000;

void HarmonyRoots(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    QWidget owner;
    TPeer peer(f.dbPath, kWindowSize);
    TMeasure ours, theirs;
    for (auto _ : state) {
        std::unique_ptr<TtoolWndHarmonies> window;
        std::unique_ptr<TPaintWatch> watch;
        add(ours, measure(
                      "window", [&] {
                          window = std::make_unique<TtoolWndHarmonies>(&owner, f.module->connUCL, nullptr, nullptr);
                          window->resize(kWindowSize);
                          watch = std::make_unique<TPaintWatch>(window->tvSchemes->viewport(), [&] {
                              // One root: the single harmony industry "Sets".
                              return window->tvSchemes->topLevelItemCount() == 1;
                          });
                          window->show();
                      },
                      [&] { return watch->painted(); }));
        watch.reset();
        window.reset();
        add(theirs, peer.run(kDetailsSql, kDetails));
    }
    report(state, ours, theirs);
}
BENCHMARK(HarmonyRoots)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BigHarmony(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    QWidget owner;
    TtoolWndHarmonies window(&owner, f.module->connUCL, nullptr, nullptr);
    window.resize(kWindowSize);
    window.show();
    while (window.tvSchemes->topLevelItemCount() == 0)
        QApplication::processEvents();
    QTreeWidgetItem *sets = childNamed(window.tvSchemes, nullptr, QStringLiteral("Sets"));
    sets->setExpanded(true);
    QTreeWidgetItem *house = childNamed(window.tvSchemes, sets, QStringLiteral("House"));
    house->setExpanded(true);
    QTreeWidgetItem *big = childNamed(window.tvSchemes, house, QStringLiteral("Big"));
    // The small harmony is selected first in each pass, so selecting "Big" is a real change that
    // loads its 100,000 colours.
    QTreeWidgetItem *small = childNamed(window.tvSchemes, house, QStringLiteral("Harmony 00001"));
    // Watches the scheme widget itself rather than a viewport, and ends only once the colours page
    // is current and all 100,000 details are loaded.
    TPaintWatch watch(window.DBColorScheme1, [&] {
        return window.pgcProperties->currentWidget() == window.tsColors
            && window.lcldmSchemes->cdsColorSchemeDetails.RecordCount() == 100000;
    });
    TPeer peer(f.dbPath, window.DBColorScheme1->size());
    TMeasure ours, theirs;
    for (auto _ : state) {
        window.tvSchemes->SelectNode(small);
        QApplication::processEvents();
        watch.reset();
        add(ours, measure("window", [&] { window.tvSchemes->SelectNode(big); }, [&] { return watch.painted(); }));
        add(theirs, peer.run(QStringLiteral("SELECT DetailID, SchemeID, Downloadable, SortOrder, HexValue, QOR, "
                                            "ColorName, ModifiedDate FROM ColorSchemeDetails WHERE SchemeID = %1 "
                                            "ORDER BY SortOrder, DetailID, ColorName")
                                 .arg(kBigHarmony),
                             100000));
    }
    report(state, ours, theirs);
}
BENCHMARK(BigHarmony)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void storeUser()
{
    TRegistry registry;
    // Passing true as the second argument lets the key be made if it is missing; failure aborts,
    // because without the stored user the window would not log in.
    check(registry.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\MyColorsTools"), true), "settings");
    // With the auto-login flag, this lets the window log in as kUser on its own when it is built.
    registry.WriteInteger(QStringLiteral("UserID"), kUser);
    registry.WriteBool(QStringLiteral("AutoLogin"), true);
    // Flushed before any window is built, so the window's constructor reads these values.
    registry.Flush();
}

// 20,000 projects of 5 colours plus one of 100,000 gives 200,000 rows.
constexpr int kUserColours = kSmallHarmonies * 5 + 100000;

void MyColorsLogin(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    storeUser();
    QWidget owner;
    TPeer peer(f.dbPath, kWindowSize);
    TMeasure ours, theirs;
    for (auto _ : state) {
        std::unique_ptr<TtoolWndMyColors> window;
        std::unique_ptr<TPaintWatch> watch;
        add(ours, measure(
                      "window", [&] {
                          window = std::make_unique<TtoolWndMyColors>(&owner, f.module->connUCL, nullptr, nullptr);
                          window->resize(kWindowSize);
                          watch = std::make_unique<TPaintWatch>(window->tvSchemes->viewport(), [&] {
                              // Done when the user's root holds all 20,001 projects, not merely
                              // the first.
                              return window->tvSchemes->topLevelItemCount() == 1
                                  && window->tvSchemes->topLevelItem(0)->childCount() == kSmallHarmonies + 1;
                          });
                          window->show();
                      },
                      [&] { return watch->painted(); }));
        watch.reset();
        window.reset();
        add(theirs, peer.run(QStringLiteral("SELECT c.* FROM UserColors c JOIN UserProjects p ON p.ProjectID = "
                                            "c.ProjectID WHERE p.UserID = %1")
                                 .arg(kUser),
                             kUserColours));
    }
    report(state, ours, theirs);
}
BENCHMARK(MyColorsLogin)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void MyColorsBig(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    storeUser();
    QWidget owner;
    TtoolWndMyColors window(&owner, f.module->connUCL, nullptr, nullptr);
    window.resize(kWindowSize);
    window.show();
    // Waits until the user's root has at least one project before looking them up by name.
    while (window.tvSchemes->topLevelItemCount() == 0 || window.tvSchemes->topLevelItem(0)->childCount() == 0)
        QApplication::processEvents();
    QTreeWidgetItem *root = window.tvSchemes->topLevelItem(0);
    QTreeWidgetItem *big = childNamed(window.tvSchemes, root, QStringLiteral("Big"));
    QTreeWidgetItem *small = childNamed(window.tvSchemes, root, QStringLiteral("Project 00001"));
    // Ends only once the user colours page is current and the big project's 100,000 colours are
    // loaded.
    TPaintWatch watch(window.DBColorScheme2, [&] {
        return window.pgcProperties->currentWidget() == window.tsUserColors
            && window.lcldmUserColors->cdsUserColors.RecordCount() == 100000;
    });
    TPeer peer(f.dbPath, window.DBColorScheme2->size());
    TMeasure ours, theirs;
    for (auto _ : state) {
        window.tvSchemes->SelectNode(small);
        QApplication::processEvents();
        watch.reset();
        add(ours, measure("window", [&] { window.tvSchemes->SelectNode(big); }, [&] { return watch.painted(); }));
        // Reads the big project by its id, the same project the window selects by name.
        add(theirs, peer.run(QStringLiteral("SELECT * FROM UserColors WHERE ProjectID = %1").arg(kBigProject), 100000));
    }
    report(state, ours, theirs);
}
BENCHMARK(MyColorsBig)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchAll(benchmark::State &state)
{
    tw::bench::ServiceModule &f = fixture();
    TfrmSearchIndustries dlg;
    dlg.show();
    QApplication::processEvents();
    // Any non-empty result counts as done, since the expected count is not fixed here.
    TPaintWatch watch(dlg.grdSearch->viewport(), [&] { return dlg.cdsSearch.RecordCount() > 0; });
    TPeer peer(f.dbPath, dlg.grdSearch->size());
    TMeasure ours, theirs;
    for (auto _ : state) {
        {
            // With signals blocked, setting "Colou" starts no search; only the timed key press
            // afterwards, which makes "Colour", goes through the normal path.
            const QSignalBlocker quiet(dlg.edtValue);
            dlg.edtValue->setText(QStringLiteral("Colou"));
        }
        // Closed before timing so that results of an earlier search cannot satisfy the watch.
        dlg.cdsSearch.Close();
        QApplication::processEvents();
        watch.reset();
        add(ours, measure("window", [&] { QTest::keyClick(dlg.edtValue, 'r'); }, [&] { return watch.painted(); }));
        // The window's own count is used as both LIMIT and expected. arg fills only %1 here,
        // because the % signs in the LIKE pattern are not followed by digits.
        add(theirs, peer.run(QStringLiteral("SELECT co.ColorID, co.QOR, co.ColorName, co.Rating, p.ProductID, "
                                            "p.LineID, p.ProductName FROM Colors co JOIN Products p ON p.LineID = "
                                            "co.LineID WHERE co.ColorName LIKE '%Colour%' LIMIT %1")
                                 .arg(dlg.cdsSearch.RecordCount()),
                             dlg.cdsSearch.RecordCount()));
    }
    report(state, ours, theirs);
}
BENCHMARK(SearchAll)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
