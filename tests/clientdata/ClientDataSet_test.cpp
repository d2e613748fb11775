/*
 * Tests TClientDataSet, an in-memory dataset fed by a TDataProvider. The tests cover nested
 * datasets bound to a Dataset field of their master row, indexes and filters, Locate, the change
 * log and the delta built from it, ApplyUpdates with reconcile handling, cloned cursors, paged
 * fetching, reading packets from CBOR bytes and files along with the damaged or oversized input
 * that is refused, memory bounds, held signals, and work run through a runner on another thread.
 * Packets are built by hand, with users holding projects and projects holding colours.
 * FakeProvider serves them in pages, records every delta and plays back scripted failures, and
 * ThreeLevels wires users, projects and colors together and opens the master.
 */
#include "ClientDataSet.h"

#include "TestFiles.h"

#include <QCborStreamWriter>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <deque>
#include <thread>

using namespace tw;

namespace {

// Integer cells are made qint64 variants, so packets built here can be compared cell for cell with
// the ones the dataset produces, as the delta test does.
QVariant I(qint64 v)
{
    return QVariant(v);
}

// Every colour gets the same ProjectID and QOR, and every row is Unmodified.
TDataPacket colorsPacket(std::initializer_list<std::pair<qint64, QString>> rows, qint64 projectId)
{
    TDataPacket p;
    p.fields = {{"ColorID", TFieldType::Integer, 0, true},
                {"ProjectID", TFieldType::Integer, 0, false},
                {"Name", TFieldType::Text, 50, false},
                {"QOR", TFieldType::Text, 15, false}};
    for (const auto &[id, name] : rows)
        p.rows.append({TRowStatus::Unmodified, {I(id), I(projectId), name, QStringLiteral("AAAA-BBBB-CCCC")}});
    return p;
}

// Each tuple is (id, parent, name, colours). The colours packet goes into the Dataset column as a
// QVariant, and Deleted is always 0.
TDataPacket projectsPacket(qint64 userId, QList<std::tuple<qint64, qint64, QString, TDataPacket>> rows)
{
    TDataPacket p;
    p.fields = {{"ProjectID", TFieldType::Integer, 0, true},
                {"ParentID", TFieldType::Integer, 0, false},
                {"UserID", TFieldType::Integer, 0, false},
                {"Name", TFieldType::Text, 50, false},
                {"Deleted", TFieldType::Integer, 0, false},
                {"qryUserColors", TFieldType::Dataset, 0, false}};
    for (const auto &[id, parent, name, colors] : rows)
        p.rows.append({TRowStatus::Unmodified, {I(id), I(parent), I(userId), name, I(0), QVariant::fromValue(colors)}});
    return p;
}

// Users, each with projects, each with colours.
TDataPacket usersPacket()
{
    TDataPacket p;
    p.fields = {{"UserID", TFieldType::Integer, 0, true},
                {"Name", TFieldType::Text, 50, false},
                {"Email", TFieldType::Text, 50, false},
                {"Deleted", TFieldType::Integer, 0, false},
                {"qryProjects", TFieldType::Dataset, 0, false}};
    p.rows.append({TRowStatus::Unmodified,
                   {I(1), "carol", "c@x", I(0),
                    QVariant::fromValue(projectsPacket(
                        1, {{10, 0, "Kitchen", colorsPacket({{100, "Red"}, {101, "Blue"}}, 10)},
                            {11, 10, "Hall", colorsPacket({{102, "Green"}}, 11)}}))}});
    // alice has a null e-mail, Deleted set to 1 and an empty projects packet.
    p.rows.append({TRowStatus::Unmodified,
                   {I(2), "alice", QVariant(), I(1), QVariant::fromValue(projectsPacket(2, {}))}});
    // bob's Deleted is null, which the index and filter cases depend on.
    p.rows.append({TRowStatus::Unmodified,
                   {I(3), "bob", "b@x", QVariant(),
                    QVariant::fromValue(projectsPacket(3, {{12, 0, "Garden", colorsPacket({}, 12)}}))}});
    return p;
}

// Answers fetches from a packet in pages and applies deltas with scripted failures.
class FakeProvider : public TDataProvider
{
public:
    explicit FakeProvider(TDataPacket rows)
        : m_rows(std::move(rows))
    {
    }
    // All fields come back on every page, and fetches counts the calls. With 25 rows and pages of
    // 10, the third call returns 5 rows and sets eof.
    TDataPacket getRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof) override
    {
        lastParams = params;
        if (restart)
            m_next = 0;
        TDataPacket page;
        page.fields = m_rows.fields;
        const qsizetype end = maxRows < 0 ? m_rows.rows.size() : std::min(m_rows.rows.size(), m_next + maxRows);
        for (; m_next < end; ++m_next)
            page.rows.append(m_rows.rows.at(m_next));
        eof = m_next >= m_rows.rows.size();
        ++fetches;
        return page;
    }
    // The delta and maxErrors are recorded before the throw for unreachable, so a test can count
    // the calls even when they fail.
    TApplyResult applyUpdates(const TDataPacket &delta, int maxErrors) override
    {
        deltas.push_back(delta);
        lastMaxErrors = maxErrors;
        if (unreachable)
            throw Exception("The service did not answer.");
        TApplyResult r;
        r.errors.fields = {{"Table", TFieldType::Text, 0, false},
                           {"Key", TFieldType::Integer, 0, false},
                           {"Message", TFieldType::Memo, 0, false},
                           {"Dataset", TFieldType::Text, 0, false}};
        // Each call uses up one scripted list of (level, key) refusals. Once the queue is empty,
        // calls succeed with no errors. The level goes into the Dataset column of the error row.
        if (!failures.empty()) {
            for (const auto &[level, key] : failures.front())
                r.errors.rows.append({TRowStatus::Unmodified, {"T", I(key), QStringLiteral("refused %1").arg(key), level}});
            failures.pop_front();
        }
        r.errorCount = int(r.errors.rows.size());
        return r;
    }

    std::deque<QList<std::pair<QString, qint64>>> failures; // per call: (level, key)
    std::vector<TDataPacket> deltas;
    QVariantMap lastParams;
    int lastMaxErrors = 0;
    int fetches = 0;
    bool unreachable = false;

private:
    TDataPacket m_rows;
    qsizetype m_next = 0;
};

// A provider that answers bytes, as the service does: the dataset reads them into its rows.
class BytesProvider : public FakeProvider
{
public:
    using FakeProvider::FakeProvider;
    bool readRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof, TPacketSink &sink) override
    {
        // Going through CBOR makes the dataset use its byte-reading path. Once damageNext is set,
        // it stays set, and every later page loses its last two bytes.
        QByteArray bytes = getRecords(params, maxRows, restart, eof).toCbor();
        if (damageNext)
            bytes.chop(2);
        readPacket(bytes, sink);
        return true;
    }
    bool damageNext = false;
};

// Master with nested projects and colours on a fake provider.
struct ThreeLevels
{
    // The details are bound before the master opens, so they open along with it and show carol's
    // rows.
    ThreeLevels()
        : provider(std::make_shared<FakeProvider>(usersPacket()))
    {
        users.setProvider(provider);
        projects.setDataSetField(&users, "qryProjects");
        colors.setDataSetField(&projects, "qryUserColors");
        users.Open();
    }
    std::shared_ptr<FakeProvider> provider;
    TClientDataSet users;
    TClientDataSet projects;
    TClientDataSet colors;
};

// Values are read by position in the view, so the current index and filter apply, and each value
// comes back as text.
QStringList column(TClientDataSet &ds, const QString &field)
{
    QStringList out;
    for (int r = 0; r < ds.RecordCount(); ++r)
        out << ds.valueAt(r, ds.fieldIndex(field)).toString();
    return out;
}

} // namespace

TEST(ClientDataSet, NestedDatasetsFollowTheMastersRowAndOpenAndCloseWithIt)
{
    ThreeLevels t;
    ASSERT_TRUE(t.projects.Active());
    ASSERT_TRUE(t.colors.Active());
    EXPECT_EQ(column(t.projects, "Name"), QStringList({"Kitchen", "Hall"}));
    EXPECT_EQ(column(t.colors, "Name"), QStringList({"Red", "Blue"}));
    t.projects.Next();
    EXPECT_EQ(column(t.colors, "Name"), QStringList({"Green"}));
    // alice's projects packet is empty, so both detail levels show no rows.
    t.users.Next();
    EXPECT_EQ(t.projects.RecordCount(), 0);
    EXPECT_EQ(t.colors.RecordCount(), 0);
    t.users.Next();
    EXPECT_EQ(column(t.projects, "Name"), QStringList({"Garden"}));
    // Closing the master closes the whole detail chain. Reopening fetches again and starts again
    // on carol's first project.
    t.users.Close();
    EXPECT_FALSE(t.projects.Active());
    EXPECT_FALSE(t.colors.Active());
    t.users.Open();
    EXPECT_TRUE(t.colors.Active());
    EXPECT_EQ(column(t.colors, "Name"), QStringList({"Red", "Blue"}));
}

TEST(ClientDataSet, IndexAndFilterTable)
{
    struct Case
    {
        QString index;
        bool filtered;
        QStringList names;
    };
    // Nulls sort first. By Email, alice (null) comes before "b@x" and "c@x".
    const QList<Case> cases = {
        {"", false, {"carol", "alice", "bob"}},
        {"Name", false, {"alice", "bob", "carol"}},
        {"Deleted;Name", false, {"bob", "carol", "alice"}}, // null first, then 0, then 1
        {"Email", false, {"alice", "bob", "carol"}},
        {"", true, {"carol", "bob"}},
        {"Name", true, {"bob", "carol"}},
    };
    for (const Case &c : cases) {
        ThreeLevels t;
        // toLongLong of a null is 0, so bob's null Deleted passes the filter and alice's 1 does
        // not.
        t.users.setFilter([](const TRecordView &r) { return r.value("Deleted").toLongLong() == 0; });
        t.users.setFiltered(c.filtered);
        t.users.setIndexFieldNames(c.index);
        EXPECT_EQ(column(t.users, "Name"), c.names) << c.index.toStdString() << c.filtered;
    }
}

TEST(ClientDataSet, FilterIsSavedAndRestoredAsOneValueAndKeepsTheCurrentRow)
{
    ThreeLevels t;
    t.users.setIndexFieldNames("Name");
    ASSERT_TRUE(t.users.Locate("Name", "carol"));
    const TFilterState saved = t.users.filterState();
    t.users.setFilter([](const TRecordView &r) { return r.value("Name").toString() != "alice"; });
    t.users.setFiltered(true);
    // carol passes the new filter, so she stays the current row.
    EXPECT_EQ(t.users.value("Name").toString(), "carol");
    EXPECT_EQ(t.users.RecordCount(), 2);
    // The saved state has no filter, so all three rows come back and carol stays current.
    t.users.setFilterState(saved);
    EXPECT_FALSE(t.users.Filtered());
    EXPECT_EQ(t.users.RecordCount(), 3);
    EXPECT_EQ(t.users.value("Name").toString(), "carol");
}

TEST(ClientDataSet, StableIndexKeepsArrivalOrderOfEqualKeys)
{
    TClientDataSet ds;
    ds.addField({"ID", TFieldType::Integer, 0, true});
    ds.addField({"Group", TFieldType::Integer});
    ds.CreateDataSet();
    for (int i = 0; i < 20; ++i) {
        ds.Append();
        ds.setValue("ID", i);
        ds.setValue("Group", i % 3);
        ds.Post();
    }
    ds.setIndexFieldNames("Group");
    QStringList ids = column(ds, "ID");
    // The ids with i % 3 == 0 are 0, 3, …, 18. These seven rows share Group 0 and keep the order
    // they arrived in.
    EXPECT_EQ(ids.mid(0, 7), QStringList({"0", "3", "6", "9", "12", "15", "18"}));
    // An edit that moves a row keeps the others in order; among its new equals it
    // keeps its arrival place.
    ASSERT_TRUE(ds.Locate("ID", 9));
    ds.Edit();
    ds.setValue("Group", 2);
    ds.Post();
    // The cursor follows the row to its new place.
    EXPECT_EQ(ds.value("ID").toInt(), 9);
    ids = column(ds, "ID");
    EXPECT_EQ(ids.mid(0, 6), QStringList({"0", "3", "6", "12", "15", "18"}));
    // Group 0 now has 6 rows and Group 1 has 7 (rows 6 to 12). Group 2 starts at row 13 with 2, 5,
    // 8, and then 9, placed by arrival between 8 and 11.
    EXPECT_EQ(ids.mid(13, 4), QStringList({"2", "5", "8", "9"}));
}

TEST(ClientDataSet, LocateAgreesWithAScanOverRandomRowsWithNullsAndDuplicates)
{
    // A fixed seed makes every run draw the same rows and lookups.
    QRandomGenerator rng(4711);
    // The three indexes give the A;B lookup an order that shares none, some, or all of its fields.
    for (const QString &index : {QString(), QStringLiteral("B"), QStringLiteral("A;B")}) {
        TClientDataSet ds;
        ds.addField({"ID", TFieldType::Integer, 0, true});
        ds.addField({"A", TFieldType::Integer});
        ds.addField({"B", TFieldType::Text, 10});
        ds.CreateDataSet();
        // A is null 1 time in 6 and otherwise 0 to 7. B is null 1 time in 5 and otherwise 'a' to
        // 'd'. With so few values, duplicates and nulls are common.
        const auto randomA = [&]() { return rng.bounded(6) == 0 ? QVariant() : QVariant(qint64(rng.bounded(8))); };
        const auto randomB = [&]() {
            return rng.bounded(5) == 0 ? QVariant() : QVariant(QString(QChar(u'a' + rng.bounded(4))));
        };
        for (int i = 0; i < 300; ++i) {
            ds.Append();
            ds.setValue("ID", i);
            ds.setValue("A", randomA());
            ds.setValue("B", randomB());
            ds.Post();
        }
        ds.setIndexFieldNames(index);
        // The filter hides ids that leave 3 when divided by 7, so Locate may only land on rows in
        // view.
        ds.setFilter([](const TRecordView &r) { return r.value("ID").toInt() % 7 != 3; });
        ds.setFiltered(true);
        for (int round = 0; round < 400; ++round) {
            // Keep the lookups busy: edits and deletes between locates.
            if (round % 5 == 0 && ds.RecordCount() > 0) {
                ds.setRecNo(int(rng.bounded(ds.RecordCount())) + 1);
                // Every round that is a multiple of 15 is also a multiple of 5, so one round in
                // three of the changing rounds deletes and the others edit.
                if (round % 15 == 0) {
                    ds.Delete();
                } else {
                    ds.Edit();
                    ds.setValue("A", randomA());
                    ds.setValue("B", randomB());
                    ds.Post();
                }
            }
            const QVariant a = randomA();
            const QVariant b = randomB();
            // The expected row is the first one in view order whose cells match, with a null
            // matching only a null.
            int expected = -1;
            for (int r = 0; r < ds.RecordCount() && expected < 0; ++r) {
                const QVariant ra = ds.valueAt(r, 1);
                const QVariant rb = ds.valueAt(r, 2);
                if (ra.isNull() == a.isNull() && (a.isNull() || ra.toLongLong() == a.toLongLong())
                    && rb.isNull() == b.isNull() && (b.isNull() || rb.toString() == b.toString()))
                    expected = r;
            }
            const int before = ds.RecNo();
            const bool found = ds.Locate("A;B", {a, b});
            ASSERT_EQ(found, expected >= 0) << index.toStdString() << " round " << round;
            // A failed Locate leaves the cursor where it was.
            EXPECT_EQ(ds.RecNo(), found ? expected + 1 : before);
        }
    }
}

TEST(ClientDataSet, DeltaOfThreeLevelsIsWhatTheUpdaterReads)
{
    ThreeLevels t;
    // Level 1: a new user, and carol's e-mail changed.
    t.users.Edit();
    t.users.setValue("Email", "carol@x");
    t.users.Post();
    // Level 2 and 3: Kitchen renamed, Blue deleted, a colour added under Hall.
    t.projects.Edit();
    t.projects.setValue("Name", "Kitchen 2");
    t.projects.Post();
    // The current project is Kitchen, so colors shows Red and Blue.
    ASSERT_TRUE(t.colors.Locate("Name", "Blue"));
    t.colors.Delete();
    // Moving projects to Hall switches colors to Hall's rows, so Cyan is added under Hall.
    ASSERT_TRUE(t.projects.Locate("Name", "Hall"));
    t.colors.Append();
    t.colors.setValue("ColorID", 103);
    t.colors.setValue("ProjectID", 11);
    t.colors.setValue("Name", "Cyan");
    t.colors.Post();
    // bob's Garden gets a colour; bob and Garden themselves are unchanged.
    ASSERT_TRUE(t.users.Locate("Name", "bob"));
    // Sand's ProjectID is never set, which is why it appears as null in the expected delta.
    t.colors.Append();
    t.colors.setValue("ColorID", 104);
    t.colors.setValue("Name", "Sand");
    t.colors.Post();
    t.users.Append();
    t.users.setValue("UserID", 4);
    t.users.setValue("Name", "dave");
    t.users.setValue("Deleted", 0);
    t.users.Post();
    // The six changes are carol's e-mail, Kitchen's new name, Blue's delete, and the Cyan, Sand
    // and dave inserts.
    EXPECT_EQ(t.users.ChangeCount(), 6);

    // Unassigned cells are cells left out of the delta. A modified row carries its key and its
    // changed cells, and a deleted row carries only its key, as with 101 here.
    const QVariant U = TDataPacket::unassigned();
    TDataPacket hall = colorsPacket({}, 0);
    hall.rows = {{TRowStatus::Inserted, {I(103), I(11), "Cyan", QVariant()}}};
    TDataPacket kitchen = colorsPacket({}, 0);
    kitchen.rows = {{TRowStatus::Deleted, {I(101), U, U, U}}};
    TDataPacket carolProjects = projectsPacket(0, {});
    carolProjects.rows = {{TRowStatus::Modified, {I(10), U, U, "Kitchen 2", U, QVariant::fromValue(kitchen)}},
                          {TRowStatus::Unmodified, {I(11), U, U, U, U, QVariant::fromValue(hall)}}};
    TDataPacket garden = colorsPacket({}, 0);
    garden.rows = {{TRowStatus::Inserted, {I(104), QVariant(), "Sand", QVariant()}}};
    TDataPacket bobProjects = projectsPacket(0, {});
    bobProjects.rows = {{TRowStatus::Unmodified, {I(12), U, U, U, U, QVariant::fromValue(garden)}}};
    TDataPacket expected = usersPacket();
    expected.rows = {{TRowStatus::Modified, {I(1), U, "carol@x", U, QVariant::fromValue(carolProjects)}},
                     {TRowStatus::Unmodified, {I(3), U, U, U, QVariant::fromValue(bobProjects)}},
                     {TRowStatus::Inserted, {I(4), "dave", QVariant(), I(0), U}}};
    const TDataPacket delta = t.users.delta();
    EXPECT_TRUE(delta == expected);
    // Apart from comparing equal, the two packets must also encode to the same bytes.
    EXPECT_EQ(delta.toCbor(), expected.toCbor());

    // The call is made on the innermost detail, yet one delta for the whole tree goes out, and the
    // master's log is emptied.
    EXPECT_EQ(t.colors.ApplyUpdates(25), 0);
    ASSERT_EQ(t.provider->deltas.size(), 1u);
    EXPECT_EQ(t.provider->lastMaxErrors, 25);
    EXPECT_EQ(t.users.ChangeCount(), 0);
    EXPECT_TRUE(t.users.delta().rows.isEmpty());
}

TEST(ClientDataSet, FailuresWithinMaxErrorsGoToTheReconcileHandler)
{
    struct Case
    {
        TReconcileAction action;
        int changesLeft;
        int calls;
        QStringList names; // of user 1's projects afterwards
    };
    // Skip keeps Hall's change in the log and on screen. Cancel puts back "Hall" and empties the
    // log. Retry sends once more and succeeds, because the failure queue is empty by then.
    const QList<Case> cases = {
        {TReconcileAction::Skip, 1, 1, {"Kitchen", "Hall 2"}},
        {TReconcileAction::Cancel, 0, 1, {"Kitchen", "Hall"}},
        {TReconcileAction::Retry, 0, 2, {"Kitchen", "Hall 2"}},
    };
    for (const Case &c : cases) {
        ThreeLevels t;
        // Row 2 is Hall, id 11.
        t.projects.setRecNo(2);
        t.projects.Edit();
        t.projects.setValue("Name", "Hall 2");
        t.projects.Post();
        t.users.Edit();
        t.users.setValue("Name", "caroline");
        t.users.Post();
        // Only Hall is refused. caroline's rename goes through in every case.
        t.provider->failures.push_back({{"qryProjects", 11}});
        QList<TReconcileError> seen;
        t.users.setOnReconcileError([&](TClientDataSet &, const TReconcileError &e) {
            seen << e;
            return c.action;
        });
        // The result is the number of refused changes.
        EXPECT_EQ(t.users.ApplyUpdates(25), 1);
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].dataset, "qryProjects");
        EXPECT_EQ(seen[0].key.toLongLong(), 11);
        EXPECT_EQ(seen[0].message, "refused 11");
        EXPECT_EQ(int(t.provider->deltas.size()), c.calls);
        EXPECT_EQ(t.users.ChangeCount(), c.changesLeft) << int(c.action);
        EXPECT_EQ(t.users.value("Name").toString(), "caroline");
        EXPECT_EQ(column(t.projects, "Name"), c.names);
        if (c.action == TReconcileAction::Retry) {
            // The second round sends only the retried row, under its unchanged master.
            const TDataPacket &again = t.provider->deltas.back();
            ASSERT_EQ(again.rows.size(), 1);
            EXPECT_EQ(again.rows[0].status, TRowStatus::Unmodified);
        }
    }
}

TEST(ClientDataSet, AboveMaxErrorsNothingMergesAndTheCountIsNamed)
{
    ThreeLevels t;
    t.users.Edit();
    t.users.setValue("Name", "x");
    t.users.Post();
    t.users.Next();
    t.users.Edit();
    t.users.setValue("Name", "y");
    t.users.Post();
    // Two refusals are more than the maxErrors of 1 allowed below, so the whole apply fails.
    t.provider->failures.push_back({{"", 1}, {"", 2}});
    try {
        t.users.ApplyUpdates(1);
        FAIL();
    } catch (const EClientDataSetError &e) {
        EXPECT_EQ(e.message(), "2 changes were refused, more than the 1 allowed; none was applied.");
    }
    EXPECT_EQ(t.users.ChangeCount(), 2);
    // No answer at all: the log stays too.
    t.provider->unreachable = true;
    // The provider's own Exception passes through, and neither change is lost.
    EXPECT_THROW(t.users.ApplyUpdates(25), Exception);
    EXPECT_EQ(t.users.ChangeCount(), 2);
}

TEST(ClientDataSet, CancelUpdatesAndMergeChangeLog)
{
    ThreeLevels t;
    t.users.Delete();
    t.projects.Append();
    t.projects.setValue("ProjectID", 13);
    t.projects.Post();
    EXPECT_EQ(t.users.ChangeCount(), 2);
    EXPECT_EQ(column(t.users, "Name"), QStringList({"alice", "bob"}));
    // Cancelling brings carol back with her projects and empties the log.
    t.users.CancelUpdates();
    EXPECT_EQ(t.users.ChangeCount(), 0);
    EXPECT_EQ(column(t.users, "Name"), QStringList({"carol", "alice", "bob"}));
    t.users.First();
    EXPECT_EQ(column(t.projects, "Name"), QStringList({"Kitchen", "Hall"}));

    t.users.Delete();
    // Merging makes the delete final. The stored rows drop to 2 and nothing is logged.
    t.users.MergeChangeLog();
    EXPECT_EQ(t.users.ChangeCount(), 0);
    EXPECT_EQ(t.users.data().rows.size(), 2);
}

TEST(ClientDataSet, ClonesShareRowsAndLogWithTheirOwnCursorFilterAndIndex)
{
    ThreeLevels t;
    TClientDataSet clone;
    clone.CloneCursor(t.users);
    clone.setFilter([](const TRecordView &r) { return r.value("Deleted").toLongLong() == 0; });
    clone.setFiltered(true);
    clone.setIndexFieldNames("Name");
    // carol (Deleted 0) and bob (null) pass the filter, shown in name order.
    EXPECT_EQ(column(clone, "Name"), QStringList({"bob", "carol"}));
    ASSERT_TRUE(clone.Locate("Name", "carol"));
    clone.Edit();
    clone.setValue("Deleted", 1);
    clone.Post();
    // carol now has Deleted 1, so the clone's filter hides her.
    EXPECT_EQ(column(clone, "Name"), QStringList({"bob"}));
    // The log is shared, so the source counts the change the clone made.
    EXPECT_EQ(t.users.ChangeCount(), 1);
    EXPECT_EQ(t.users.value("Deleted").toInt(), 1); // the source stays on carol
    EXPECT_EQ(t.users.RecNo(), 1);
    // Applying through the clone empties the source's log as well.
    EXPECT_EQ(clone.ApplyUpdates(25), 0);
    EXPECT_EQ(t.users.ChangeCount(), 0);
}

TEST(ClientDataSet, PacketsAreFetchedOnDemand)
{
    TDataPacket rows;
    rows.fields = {{"ID", TFieldType::Integer, 0, true}};
    for (int i = 0; i < 25; ++i)
        rows.rows.append({TRowStatus::Unmodified, {I(i)}});
    auto provider = std::make_shared<FakeProvider>(rows);
    TClientDataSet ds;
    ds.setProvider(provider);
    ds.setPacketRecords(10);
    ds.setParams({{"CategoryID", 7}});
    ds.Open();
    // The parameters reach the provider on the fetch.
    EXPECT_EQ(provider->lastParams.value("CategoryID").toInt(), 7);
    EXPECT_EQ(ds.RecordCount(), 10);
    ds.setRecNo(10);
    // Moving past the 10th row fetches the next page, and the cursor lands on id 10.
    ds.Next();
    EXPECT_EQ(ds.RecordCount(), 20);
    EXPECT_EQ(ds.value("ID").toInt(), 10);
    // Locate keeps fetching until it finds the row, so all 25 rows are loaded and no page is left.
    EXPECT_TRUE(ds.Locate("ID", 24));
    EXPECT_EQ(ds.RecordCount(), 25);
    EXPECT_FALSE(ds.hasMorePackets());
}

TEST(ClientDataSet, RowsReadFromBytesEqualThePacketAndADamagedPageAddsNone)
{
    ThreeLevels fromPacket;
    TClientDataSet users;
    TClientDataSet projects;
    projects.setDataSetField(&users, "qryProjects");
    users.setProvider(std::make_shared<BytesProvider>(usersPacket()));
    users.Open();
    // Reading from bytes gives the same rows as the packet, including the nested ones.
    EXPECT_EQ(users.data(), fromPacket.users.data());
    EXPECT_EQ(column(projects, "Name"), column(fromPacket.projects, "Name"));

    TDataPacket rows;
    rows.fields = {{"ID", TFieldType::Integer, 0, true}};
    for (int i = 0; i < 25; ++i)
        rows.rows.append({TRowStatus::Unmodified, {I(i)}});
    auto provider = std::make_shared<BytesProvider>(rows);
    TClientDataSet ds;
    ds.setProvider(provider);
    ds.setPacketRecords(10);
    ds.Open();
    provider->damageNext = true;
    EXPECT_THROW(ds.GetNextPacket(), EPacketError);
    // A page that fails to read adds no rows and still leaves more to fetch.
    EXPECT_EQ(ds.RecordCount(), 10);
    EXPECT_TRUE(ds.hasMorePackets());
}

TEST(ClientDataSet, ARefusedFileLeavesTheOpenDatasetAsItWas)
{
    QTemporaryDir dir;
    ThreeLevels t;
    const QString path = dir.filePath("bad.cds");
    // The file is the full packet minus its last byte.
    test::writeFile(path, usersPacket().toCbor().chopped(1));
    EXPECT_THROW(t.users.LoadFromFile(path), EClientDataSetError);
    // A failed load keeps the dataset open with its earlier rows.
    EXPECT_TRUE(t.users.Active());
    EXPECT_EQ(column(t.users, "Name"), QStringList({"carol", "alice", "bob"}));
}

TEST(ClientDataSet, CalculatedReadOnlyAndAutoIncrementFields)
{
    TClientDataSet ds;
    // ID is filled in as 1, 2 on Post without ever being set, and writing it is refused.
    ds.addField({"ID", TFieldType::Integer, 0, true, false, true});
    ds.addField({"Name", TFieldType::Text, 20});
    ds.addField({"Locked", TFieldType::Text, 20, false, true});
    ds.addCalculatedField("Upper", TFieldType::Text, 20);
    ds.setOnCalcFields([](TCalcRecord &r) { r.setValue("Upper", r.value("Name").toString().toUpper()); });
    ds.CreateDataSet();
    for (const char *name : {"a", "b"}) {
        ds.Append();
        ds.setValue("Name", name);
        ds.Post();
    }
    EXPECT_EQ(column(ds, "ID"), QStringList({"1", "2"}));
    EXPECT_EQ(column(ds, "Upper"), QStringList({"A", "B"}));
    ds.Edit();
    ds.setValue("Name", "z");
    ds.Post();
    EXPECT_EQ(ds.value("Upper").toString(), "Z");
    ds.Edit();
    // Writes to Locked, to the auto-numbered ID and to the calculated Upper each throw.
    EXPECT_THROW(ds.setValue("Locked", "x"), EClientDataSetError);
    EXPECT_THROW(ds.setValue("ID", 5), EClientDataSetError);
    EXPECT_THROW(ds.setValue("Upper", "x"), EClientDataSetError);
    ds.Cancel();
    // Calculated fields are not saved.
    EXPECT_EQ(ds.data().fields.size(), 3);
}

TEST(ClientDataSet, IndexAndLocateReachCalculatedFieldsAndNulls)
{
    TClientDataSet ds;
    ds.addField({"ID", TFieldType::Integer, 0, true});
    ds.addField({"Name", TFieldType::Text, 20});
    ds.addCalculatedField("Reversed", TFieldType::Text, 20);
    ds.setOnCalcFields([](TCalcRecord &r) {
        QString name = r.value("Name").toString();
        std::reverse(name.begin(), name.end());
        // A null Name gives a null Reversed.
        r.setValue("Reversed", r.value("Name").isNull() ? QVariant() : QVariant(name));
    });
    ds.CreateDataSet();
    const QList<std::pair<int, QVariant>> rows = {{1, "ab"}, {2, QVariant()}, {3, "ca"}, {4, "ba"}, {5, "ab"}};
    for (const auto &[id, name] : rows) {
        ds.Append();
        ds.setValue("ID", id);
        ds.setValue("Name", name);
        ds.Post();
    }
    ds.setIndexFieldNames("Reversed");
    // The Reversed values are 1 "ba", 2 null, 3 "ac", 4 "ab" and 5 "ba". Sorted, that is null, ab,
    // ac, ba, ba, with the tied 1 and 5 kept in arrival order.
    EXPECT_EQ(column(ds, "ID"), QStringList({"2", "4", "3", "1", "5"}));
    ds.setIndexFieldNames("Name;ID");
    // Null (2) comes first, then "ab" as 1 and 5 ordered by ID, then "ba" (4) and "ca" (3).
    EXPECT_EQ(column(ds, "ID"), QStringList({"2", "1", "5", "4", "3"}));
    // In the current Name;ID view, ids 1 and 5 both have "ba", and 1 comes first.
    ASSERT_TRUE(ds.Locate("Reversed", QString("ba")));
    EXPECT_EQ(ds.value("ID").toInt(), 1);
    ASSERT_TRUE(ds.Locate("Name", QVariant()));
    EXPECT_EQ(ds.value("ID").toInt(), 2);
    // A lookup that finds nothing leaves the cursor on id 2.
    EXPECT_FALSE(ds.Locate("Reversed", QString("zz")));
    EXPECT_EQ(ds.value("ID").toInt(), 2);
}

TEST(ClientDataSet, MasterLinkShowsTheDetailRowsOfTheCurrentMasterRow)
{
    ThreeLevels t;
    TClientDataSet detail;
    detail.addField({"ID", TFieldType::Integer, 0, true});
    detail.addField({"UserID", TFieldType::Integer});
    detail.CreateDataSet();
    // The detail shows only rows whose UserID equals the UserID of the master's current row, which
    // is carol's 1.
    detail.setMasterLink(&t.users, "UserID", "UserID");
    EXPECT_EQ(detail.RecordCount(), 0);
    detail.Append();
    detail.setValue("ID", 1);
    detail.Post();
    // The appended row takes its UserID from the master.
    EXPECT_EQ(detail.value("UserID").toInt(), 1);
    t.users.Next();
    EXPECT_EQ(detail.RecordCount(), 0);
    t.users.First();
    EXPECT_EQ(detail.RecordCount(), 1);
}

TEST(ClientDataSet, SaveLoadSaveGivesTheSameBytesWithTheLogMerged)
{
    QTemporaryDir dir;
    ThreeLevels t;
    t.projects.Edit();
    t.projects.setValue("Name", "Kitchen 2");
    t.projects.Post();
    t.users.Next();
    // Next from carol lands on alice, and alice is deleted.
    t.users.Delete();
    const QString first = dir.filePath("first.cds");
    const QString second = dir.filePath("second.cds");
    t.users.SaveToFile(first);
    TClientDataSet loaded;
    TClientDataSet loadedProjects;
    loadedProjects.setDataSetField(&loaded, "qryProjects");
    loaded.LoadFromFile(first);
    // The saved file holds the merged rows, so nothing is logged after loading and alice is gone.
    EXPECT_EQ(loaded.ChangeCount(), 0);
    EXPECT_EQ(column(loaded, "Name"), QStringList({"carol", "bob"}));
    EXPECT_EQ(column(loadedProjects, "Name"), QStringList({"Kitchen 2", "Hall"}));
    loaded.SaveToFile(second);
    // Saving what was loaded reproduces the first file byte for byte.
    EXPECT_EQ(test::readFile(first), test::readFile(second));
    EXPECT_FALSE(test::readFile(first).isEmpty());
}

// A row read with a null nested field has no nested rows to show, takes the first one
// put under it, sends it in the delta under its master row, and saves and reads back
// with it; the other rows keep theirs.
TEST(ClientDataSet, ARowReadWithoutNestedRowsTakesTheFirstPutUnderIt)
{
    QTemporaryDir dir;
    TDataPacket packet = usersPacket();
    // dave's nested cell is null, not an empty packet.
    packet.rows.append({TRowStatus::Unmodified, {I(4), "dave", "d@x", I(0), QVariant()}});
    TClientDataSet users;
    TClientDataSet projects;
    users.setProvider(std::make_shared<FakeProvider>(packet));
    projects.setDataSetField(&users, "qryProjects");
    users.Open();
    users.Last();
    ASSERT_EQ(users.value("Name").toString(), QStringLiteral("dave"));
    EXPECT_EQ(projects.RecordCount(), 0);
    EXPECT_FALSE(projects.Locate("Name", QVariant(QStringLiteral("Porch"))));

    projects.Append();
    projects.setValue("ProjectID", 13);
    projects.setValue("UserID", 4);
    projects.setValue("Name", "Porch");
    projects.Post();
    EXPECT_EQ(column(projects, "Name"), QStringList({"Porch"}));
    // The inserted project counts as one change on the master.
    EXPECT_EQ(users.ChangeCount(), 1);
    users.First();
    EXPECT_EQ(column(projects, "Name"), QStringList({"Kitchen", "Hall"}));
    users.Last();
    EXPECT_TRUE(projects.Locate("Name", QVariant(QStringLiteral("Porch"))));

    const TDataPacket delta = users.delta();
    ASSERT_EQ(delta.rows.size(), 1);
    // The only delta row is dave's, key 4, with his projects in column 4.
    EXPECT_EQ(delta.rows[0].cells[0].toLongLong(), 4);
    const auto nested = delta.rows[0].cells[4].value<TDataPacket>();
    ASSERT_EQ(nested.rows.size(), 1);
    EXPECT_EQ(nested.rows[0].status, TRowStatus::Inserted);
    EXPECT_EQ(nested.rows[0].cells[3].toString(), QStringLiteral("Porch"));

    const QString path = dir.filePath("users.cds");
    users.SaveToFile(path);
    TClientDataSet loaded;
    TClientDataSet loadedProjects;
    loadedProjects.setDataSetField(&loaded, "qryProjects");
    loaded.LoadFromFile(path);
    EXPECT_EQ(column(loaded, "Name"), QStringList({"carol", "alice", "bob", "dave"}));
    // alice's list is empty, and dave's holds the project added under him.
    const QList<QStringList> projectsByUser = {{"Kitchen", "Hall"}, {}, {"Garden"}, {"Porch"}};
    for (const QStringList &names : projectsByUser) {
        EXPECT_EQ(column(loadedProjects, "Name"), names);
        loaded.Next();
    }
}

TEST(ClientDataSet, SavingAClosedDatasetWritesNothing)
{
    QTemporaryDir dir;
    TClientDataSet ds;
    ds.setFileName(dir.filePath("Industries.cds"));
    // Saving a closed dataset throws and creates no file.
    EXPECT_THROW(ds.SaveToFile(), EClientDataSetError);
    EXPECT_FALSE(QFile::exists(dir.filePath("Industries.cds")));
}

TEST(ClientDataSet, DamagedFilesAreRefusedNamingTheFile)
{
    QTemporaryDir dir;
    const QByteArray good = usersPacket().toCbor();
    QByteArray overNested;
    {
        QCborStreamWriter w(&overNested);
        // Each level a packet whose one row holds the next level.
        const int depth = TDataPacket::maxNesting + 3;
        for (int i = 0; i < depth; ++i) {
            w.startMap(2);
            w.append(QLatin1String("fields"));
            w.startArray(1);
            w.startArray(4);
            w.append(QLatin1String("D"));
            w.append(QLatin1String("Dataset"));
            w.append(0);
            w.append(false);
            w.endArray();
            w.endArray();
            w.append(QLatin1String("rows"));
            w.startArray(1);
            w.startArray(1);
        }
        // The innermost cell is null.
        w.append(nullptr);
        for (int i = 0; i < depth; ++i) {
            w.endArray();
            w.endArray();
            w.endMap();
        }
    }
    QByteArray longCount = good;
    // "rows" claims 2^32 entries: an array header of type 0x9b with an 8-byte count.
    const qsizetype rowsAt = longCount.indexOf("rows") + 4;
    // The one byte after the key is replaced by the nine-byte header, and the rest of the rows
    // follow unchanged.
    longCount = longCount.left(rowsAt) + QByteArray::fromHex("9b0000000100000000") + longCount.mid(rowsAt + 1);
    QByteArray mistyped = good;
    const qsizetype carolAt = mistyped.indexOf("carol") - 1; // its text header
    // Six bytes, the header and the five letters, become the single byte 0x05.
    mistyped = mistyped.left(carolAt) + QByteArray(1, '\x05') + mistyped.mid(carolAt + 6); // a number in a text column

    const QList<std::pair<const char *, QByteArray>> files = {
        {"truncated", good.left(good.size() / 2)},
        {"mistyped", mistyped},
        {"overnested", overNested},
        {"longcount", longCount},
        {"empty", QByteArray()},
        {"trailing", good + "x"},
    };
    for (const auto &[name, bytes] : files) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".cds");
        test::writeFile(path, bytes);
        TClientDataSet ds;
        try {
            ds.LoadFromFile(path);
            ADD_FAILURE() << name;
        } catch (const EClientDataSetError &e) {
            // Every refusal names the file in the same prefix.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The file \"%1\" cannot be read: ").arg(path)))
                << name << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(ds.Active());
        // A failed load never rewrites the file.
        EXPECT_EQ(test::readFile(path), bytes) << name;
    }
    TClientDataSet ds;
    // A directory is refused as well.
    EXPECT_THROW(ds.LoadFromFile(dir.path()), EClientDataSetError);
}

// A file of many one-byte values would take tens of bytes in memory for each: past the
// bound of values it is refused with the reason, whatever its size in bytes.
TEST(ClientDataSet, AFileOfMoreValuesThanACacheHoldsIsRefused)
{
    QTemporaryDir dir;
    // Builds a packet with the given number of integer fields and rows, every cell zero.
    const auto file = [](int fields, int rows) {
        TDataPacket p;
        for (int f = 0; f < fields; ++f)
            p.fields.append({QStringLiteral("F%1").arg(f), TFieldType::Integer, 0, false});
        QVariantList zeros;
        for (int f = 0; f < fields; ++f)
            zeros.append(qint64(0));
        p.rows.fill({TRowStatus::Unmodified, zeros}, rows);
        return p.toCbor();
    };
    const QString path = dir.filePath(QStringLiteral("Industries.cds"));
    TClientDataSet ds;
    // 1024 × 1025 = 1,049,600 values, 1024 more than 1,048,576. The empty-row case has (1 << 20) +
    // 1 rows.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        // 1024 values a row, 1025 rows: one row more than the bound, in about a megabyte.
        {"many cells", file(1024, 1025)},
        // Rows of no field take memory too, one byte each on disk.
        {"many empty rows", file(0, (1 << 20) + 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each file stays under 2 MB, so the refusal comes from the value count and not from the
        // byte size.
        ASSERT_LT(c.bytes.size(), 2 << 20);
        test::writeFile(path, c.bytes);
        try {
            ds.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EClientDataSetError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("The file \"%1\" cannot be read: it holds more than 1048576 values.")
                                       .arg(QDir::toNativeSeparators(path)));
        }
        EXPECT_FALSE(ds.Active());
    }
    // 8 × 1000 = 8000 values load on the same dataset after both refusals.
    test::writeFile(path, file(8, 1000));
    ds.LoadFromFile(path);
    EXPECT_EQ(ds.RecordCount(), 1000);
}

// The address space this process holds now, in bytes.
qint64 addressSpaceInUse()
{
    // VmSize is given in kB, so it is multiplied by 1024. The result is -1 when the file or the
    // line is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Loads `path` with only `headroom` bytes of address space left, then ends the
// process: 0 with the rows loaded, 2 with the dataset's own error on stderr.
[[noreturn]] void loadUnderCap(const QString &path, qint64 headroom)
{
    const rlim_t cap = rlim_t(addressSpaceInUse() + headroom);
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
        TClientDataSet ds;
        ds.LoadFromFile(path);
        // _Exit ends the process at once. Code 1 means the load worked but the row count was
        // wrong.
        std::_Exit(ds.RecordCount() == 1 ? 0 : 1);
    } catch (const EClientDataSetError &e) {
        std::fputs(e.message().toLocal8Bit().constData(), stderr);
        std::_Exit(2);
    } catch (...) {
        std::_Exit(3);
    }
}

// A load costs what the file holds, not the bound of what a cache file may hold, and
// running out of memory is the dataset's own error naming the file.
TEST(ClientDataSet, LoadingUnderAMemoryCapCostsWhatTheFileHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space cap";
#endif
    // The death tests run in a child process, so the address-space cap does not reach the test
    // runner.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("Industries.cds"));
    test::writeFile(small, colorsPacket({{1, QStringLiteral("Sienna")}}, 5).toCbor());
    TDataPacket picture;
    picture.fields = {{"Picture", TFieldType::Blob, 0, false}};
    // 24 << 20 is a 25,165,824-byte blob, three times the 8 MB of room given below.
    picture.rows.append({TRowStatus::Unmodified, {QByteArray(24 << 20, 'p')}});
    const QString large = dir.filePath(QStringLiteral("texturedata.cds"));
    test::writeFile(large, picture.toCbor());

    // 256 MB of room is plenty for one small row, so the load exits with 0.
    EXPECT_EXIT(loadUnderCap(small, qint64(256) << 20), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(loadUnderCap(large, qint64(8) << 20), testing::ExitedWithCode(2),
                "The file \".*texturedata\\.cds\" cannot be read: there is not enough memory to load it\\.");
}

// A row list that announces more rows than a cache holds is refused before room is
// made for them: 8 MB of empty rows would otherwise reserve eight times that at once.
TEST(ClientDataSet, AHugeRowCountAnnouncedInASmallFileIsRefusedBeforeRoomIsMade)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space cap";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1 << 23 is 8,388,608 rows, one byte each on disk, which is about 8 MB.
    constexpr quint32 rows = 1u << 23;
    // {"fields": [], "rows": [8,388,608 x []]}, the row list's length given up front.
    QByteArray bytes("\xA2\x66"
                     "fields\x80\x64"
                     "rows\x9A",
                     15);
    // The count is written high byte first. For 1 << 23 that is 00 80 00 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((rows >> shift) & 0xFF));
    bytes.append(QByteArray(rows, '\x80'));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Industries.cds"));
    test::writeFile(path, bytes);

    // 40 MB of room is less than the 64 MB that reserving the rows would take, so the expected
    // message can only come from the count check.
    EXPECT_EXIT(loadUnderCap(path, qint64(40) << 20), testing::ExitedWithCode(2),
                "The file \".*Industries\\.cds\" cannot be read: it holds more than 1048576 values\\.");
}

TEST(ClientDataSet, SignalsAreHeldWhileControlsAreDisabled)
{
    ThreeLevels t;
    QSignalSpy resets(&t.users, &TClientDataSet::reset);
    QSignalSpy changed(&t.users, &TClientDataSet::rowChanged);
    t.users.DisableControls();
    for (int i = 0; i < 3; ++i) {
        t.users.setRecNo(i + 1);
        t.users.Edit();
        t.users.setValue("Email", QString::number(i));
        t.users.Post();
    }
    // Three edits made while controls are disabled send no rowChanged.
    EXPECT_EQ(changed.count(), 0);
    t.users.EnableControls();
    // Enabling controls sends one reset in place of the held notices.
    EXPECT_EQ(resets.count(), 1);
    t.users.Edit();
    t.users.setValue("Email", "again");
    t.users.Post();
    // After that, each post sends its notice again.
    EXPECT_EQ(changed.count(), 1);
}

TEST(CopyBlobField, CopiesTheSourceBlobIntoTheDestination)
{
    const auto make = [](TClientDataSet &ds, const QVariant &blob) {
        ds.addField({"ID", TFieldType::Integer, 0, true});
        ds.addField({"Bitmap", TFieldType::Blob});
        ds.CreateDataSet();
        ds.Append();
        ds.setValue("ID", 1);
        ds.setValue("Bitmap", blob);
        ds.Post();
    };
    struct Case
    {
        QVariant source;
        bool truncate;
        QVariant expected;
    };
    const QByteArray longer("0123456789");
    const QList<Case> cases = {
        {QByteArray("abc"), true, QByteArray("abc")},
        {QByteArray("abc"), false, QByteArray("abc")}, // never "abc3456789"
        {QVariant(), true, QVariant()},
        {QVariant(), false, QVariant()},
    };
    for (const Case &c : cases) {
        TClientDataSet src, dest;
        make(src, c.source);
        make(dest, longer);
        dest.Edit();
        // The copy is made while the destination is in Edit. A null source gives a null
        // destination.
        CopyBlobField(&src, "Bitmap", &dest, "Bitmap", c.truncate);
        dest.Post();
        EXPECT_EQ(dest.value("Bitmap").isNull(), c.expected.isNull());
        EXPECT_EQ(dest.value("Bitmap").toByteArray(), c.expected.toByteArray());
    }
    TClientDataSet ds;
    make(ds, QByteArray("x"));
    const auto assertion = [](auto call) {
        try {
            call();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // A null dataset throws an Exception whose message is the name of the argument.
    EXPECT_EQ(assertion([&] { CopyBlobField(nullptr, "Bitmap", &ds, "Bitmap", true); }), "srcDataSet");
    EXPECT_EQ(assertion([&] { CopyBlobField(&ds, "Bitmap", nullptr, "Bitmap", true); }), "destDataSet");
}

namespace {

TEST(ClientDataSet, AnIndexNamedWhileClosedOrdersTheRowsOnOpen)
{
    TClientDataSet ds;
    ds.setIndexFieldNames("Name");
    // The index named earlier orders the rows as the data arrives.
    ds.setData(colorsPacket({{1, "b"}, {2, "c"}, {3, "a"}}, 7));
    ASSERT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.valueAt(0, ds.fieldIndex("Name")).toString(), QStringLiteral("a"));
    EXPECT_EQ(ds.valueAt(2, ds.fieldIndex("Name")).toString(), QStringLiteral("c"));
}

TEST(ClientDataSet, AppendedRowsJoinTheViewInIndexOrderWithoutBeingLogged)
{
    TClientDataSet master;
    master.setData(projectsPacket(1, {{7, 0, "Seven", {}}, {8, 0, "Eight", {}}}));
    TClientDataSet ds;
    for (const TPacketField &f : colorsPacket({}, 0).fields)
        ds.addField({f.name, f.type, f.size, f.key});
    ds.setIndexFieldNames("Name");
    ds.CreateDataSet();
    // The detail follows the master's current row, project 7.
    ds.setMasterLink(&master, "ProjectID", "ProjectID");
    QSignalSpy inserted(&ds, &TClientDataSet::rowsInserted);
    ds.AppendData(colorsPacket({{1, "b"}, {2, "a"}}, 7));
    // Project 8's row is stored but hidden while project 7 is current.
    ds.AppendData(colorsPacket({{3, "c"}}, 8));
    EXPECT_EQ(ds.ChangeCount(), 0);
    ASSERT_EQ(ds.RecordCount(), 2); // the rows of the master's current row only
    EXPECT_EQ(ds.valueAt(0, ds.fieldIndex("Name")).toString(), QStringLiteral("a"));
    // Both in one notice.
    ASSERT_EQ(inserted.count(), 1);
    // The notice's arguments are the first and last rows added, 0 and 1.
    EXPECT_EQ(inserted.at(0), (QVariantList{0, 1}));
    master.Next();
    EXPECT_EQ(ds.RecordCount(), 1);

    TClientDataSet closed;
    closed.addField({"ID", TFieldType::Integer, 0, true});
    // Fields alone, with no CreateDataSet, leave the dataset closed, so appending is refused.
    EXPECT_THROW(closed.AppendData(colorsPacket({{1, "b"}}, 7)), EClientDataSetError);
}

// A packet of `count` colours whose names run against their ids, so that the index
// by name reorders them.
TDataPacket manyColours(int count, qint64 firstId, qint64 projectId)
{
    // Names are "n" followed by count − i, zero-padded to 5 digits. With 3000 rows, id 1 is
    // "n03000" and id 3000 is "n00001".
    TDataPacket p = colorsPacket({}, projectId);
    for (int i = 0; i < count; ++i)
        p.rows.append({TRowStatus::Unmodified, {I(firstId + i), I(projectId),
                                                QStringLiteral("n%1").arg(count - i, 5, 10, QLatin1Char('0')),
                                                QStringLiteral("AAAA-BBBB-CCCC")}});
    return p;
}

// Counts the notices a dataset gives its views.
struct TNotices
{
    explicit TNotices(TClientDataSet &ds)
        : inserted(&ds, &TClientDataSet::rowsInserted)
        , resets(&ds, &TClientDataSet::reset)
    {
    }
    QSignalSpy inserted;
    QSignalSpy resets;
};

// A runner that runs the work on a thread of its own and says so.
struct TThreadRunner
{
    // runs counts the calls. onOtherThread stays true only if every call ran off the calling
    // thread.
    int runs = 0;
    bool onOtherThread = true;
    TWorkRunner runner()
    {
        return [this](const std::function<void()> &work) {
            ++runs;
            const std::thread::id caller = std::this_thread::get_id();
            // The worker is joined before the call returns, so the caller sees the work as done in
            // order.
            std::thread worker([&] {
                onOtherThread = onOtherThread && std::this_thread::get_id() != caller;
                work();
            });
            worker.join();
        };
    }
};

TEST(ClientDataSet, AnOpenThroughARunnerReadsAndOrdersTheRowsInItsWorkAndShowsThemWithOneReset)
{
    auto provider = std::make_shared<FakeProvider>(manyColours(3000, 1, 7));
    TClientDataSet ds;
    for (const TPacketField &f : colorsPacket({}, 0).fields)
        ds.addField({f.name, f.type, f.size, f.key});
    int calculatedOnCaller = 0;
    const std::thread::id caller = std::this_thread::get_id();
    ds.addCalculatedField("Twice", TFieldType::Integer);
    ds.setOnCalcFields([&](TCalcRecord &r) {
        calculatedOnCaller += std::this_thread::get_id() == caller;
        r.setValue("Twice", r.value("ColorID").toLongLong() * 2);
    });
    ds.setIndexFieldNames("Name");
    ds.setProvider(provider);
    TNotices notices(ds);
    TThreadRunner runner;
    ds.Open(runner.runner());
    EXPECT_EQ(runner.runs, 1);
    EXPECT_TRUE(runner.onOtherThread);
    EXPECT_EQ(provider->fetches, 1);
    // No calculation runs on the calling thread, so all of it happens in the runner's work.
    EXPECT_EQ(calculatedOnCaller, 0);
    EXPECT_EQ(notices.inserted.count(), 0);
    // The open shows its rows with one reset and no insertion notice.
    EXPECT_EQ(notices.resets.count(), 1);
    ASSERT_EQ(ds.RecordCount(), 3000);
    // The first row in name order is id 3000 ("n00001"), so Twice is 6000. Row 2999 is id 1.
    EXPECT_EQ(ds.valueAt(0, ds.fieldIndex("Name")).toString(), QStringLiteral("n00001"));
    EXPECT_EQ(ds.valueAt(0, ds.fieldIndex("Twice")).toLongLong(), 6000);
    EXPECT_EQ(ds.valueAt(2999, ds.fieldIndex("ColorID")).toLongLong(), 1);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST(ClientDataSet, RowsAppendedThroughARunnerComeWithOneNoticeAndKeepTheCurrentRow)
{
    TClientDataSet ds;
    for (const TPacketField &f : colorsPacket({}, 0).fields)
        ds.addField({f.name, f.type, f.size, f.key});
    ds.setIndexFieldNames("Name");
    ds.CreateDataSet();
    TThreadRunner runner;
    const auto append = [&](const TDataPacket &packet) {
        // replayPacket feeds the packet into the sink inside the runner's work.
        ds.AppendData([&packet](TPacketSink &sink) { replayPacket(packet, sink); }, runner.runner());
    };
    {
        // Into an empty view: one insertion of them all, in index order.
        TNotices notices(ds);
        append(manyColours(2000, 1, 7));
        EXPECT_EQ(notices.inserted.count(), 1);
        EXPECT_EQ(notices.resets.count(), 0);
        ASSERT_EQ(ds.RecordCount(), 2000);
        // In name order, id 2000 ("n00001") comes first.
        EXPECT_EQ(ds.valueAt(0, ds.fieldIndex("ColorID")).toLongLong(), 2000);
    }
    ASSERT_TRUE(ds.Locate("ColorID", 1000));
    const QString current = ds.value("Name").toString();
    {
        // Among the rows shown: one reset, the current row kept, every row in order.
        TNotices notices(ds);
        // The new ids, 5001 to 7000, have names "n02000" down to "n00001". They fall between the
        // rows already shown, so the view is reset instead of given an insertion.
        append(manyColours(2000, 5001, 7));
        EXPECT_EQ(notices.inserted.count(), 0);
        EXPECT_EQ(notices.resets.count(), 1);
        ASSERT_EQ(ds.RecordCount(), 4000);
        EXPECT_EQ(ds.value("ColorID").toLongLong(), 1000);
        EXPECT_EQ(ds.value("Name").toString(), current);
        // Every adjacent pair of the 4000 rows is checked to be in name order.
        for (int r = 1; r < ds.RecordCount(); ++r)
            ASSERT_LE(ds.valueAt(r - 1, ds.fieldIndex("Name")).toString(), ds.valueAt(r, ds.fieldIndex("Name")).toString());
        EXPECT_TRUE(ds.Locate("ColorID", 5001));
    }
    EXPECT_EQ(runner.runs, 2);
    EXPECT_TRUE(runner.onOtherThread);
    EXPECT_EQ(ds.ChangeCount(), 0);
}

} // namespace
