/*
 * Checks that TClientDataSetModel keeps Qt's item-model contract while its TClientDataSet pages,
 * re-indexes, edits, deletes, appends, filters and closes. QAbstractItemModelTester in fatal mode
 * checks every notice the model sends along the way. A second test ties a QItemSelectionModel's
 * current row to the dataset's 1-based RecNo in both directions. PagedProvider serves an ID and
 * Name table one page at a time, with names that count down as the IDs count up, so an index on
 * Name turns the row order around.
 */
#include "ClientDataSet.h"
#include "ClientDataSetModel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tw;

namespace {

class PagedProvider : public TDataProvider
{
public:
    explicit PagedProvider(int rows)
        : m_total(rows)
    {
    }
    // restart rewinds the feed, and a negative maxRows returns every row that is left. For
    // example, with 30 rows, m_next 10 and maxRows 10, end is 20 and eof is false.
    TDataPacket getRecords(const QVariantMap &, int maxRows, bool restart, bool &eof) override
    {
        if (restart)
            m_next = 0;
        TDataPacket p;
        p.fields = {{"ID", TFieldType::Integer, 0, true}, {"Name", TFieldType::Text, 20, false}};
        const int end = maxRows < 0 ? m_total : std::min(m_total, m_next + maxRows);
        for (; m_next < end; ++m_next)
            p.rows.append({TRowStatus::Unmodified, {QVariant(qint64(m_next)), QStringLiteral("n%1").arg(m_total - m_next)}});
        eof = m_next >= m_total;
        return p;
    }
    TApplyResult applyUpdates(const TDataPacket &, int) override { return {}; }

private:
    int m_total;
    int m_next = 0;
};

} // namespace

TEST(ClientDataSetModel, PassesTheModelTesterThroughEditsFiltersAndFetchMore)
{
    TClientDataSet ds;
    ds.setProvider(std::make_shared<PagedProvider>(30));
    ds.setPacketRecords(10);
    TClientDataSetModel model(&ds);
    // The tester is attached before Open so that it also checks the notices sent while opening.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.Open();
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    // fetchMore pulls one more page of 10 rows.
    EXPECT_EQ(model.rowCount(), 20);

    ds.setIndexFieldNames("Name");
    // The rows loaded so far are ids 0 to 19, named "n30" down to "n11". As text, "n11" sorts
    // first.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "n11");
    // An edit that moves the row in index order, one that does not, a delete, an append.
    EXPECT_TRUE(model.setData(model.index(0, 1), "zz"));
    // "zz" sorts after every "n…" name, so the edited row moves to the end of the view.
    EXPECT_EQ(model.data(model.index(model.rowCount() - 1, 1)).toString(), "zz");
    QList<int> changedRows;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        EXPECT_EQ(from.row(), to.row());
        changedRows << from.row();
    });
    // Changing the ID does not change the Name order, so only row 3 is reported, as a single-row
    // range.
    EXPECT_TRUE(model.setData(model.index(3, 0), 1000));
    EXPECT_EQ(changedRows, QList<int>{3});
    // Text that is not a number is refused for the Integer column, and setData returns false.
    EXPECT_FALSE(model.setData(model.index(3, 0), "not a number"));
    ds.setRecNo(5);
    ds.Delete();
    ds.Append();
    ds.setValue("ID", 99);
    ds.setValue("Name", "a");
    ds.Post();
    // "a" sorts before every "n…" name, so the appended row appears at the top of the view.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "a");
    ds.setFilter([](const TRecordView &r) { return r.value("ID").toInt() % 2 == 0; });
    ds.setFiltered(true);
    // Only even IDs are left in view, and the model's row count follows the filtered count.
    EXPECT_EQ(model.rowCount(), ds.RecordCount());
    ds.Last();
    // After moving to the last row there is nothing left to fetch.
    EXPECT_FALSE(model.canFetchMore({}));
    ds.CancelUpdates();
    ds.Close();
    // Closing the dataset empties the model.
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ClientDataSetModel, CurrentRowFollowsTheCursorBothWays)
{
    TClientDataSet ds;
    ds.setProvider(std::make_shared<PagedProvider>(5));
    ds.Open();
    TClientDataSetModel model(&ds);
    QItemSelectionModel selection(&model);
    model.setSelectionModel(&selection);
    EXPECT_EQ(selection.currentIndex().row(), 0);
    ds.setRecNo(4);
    // RecNo starts at 1 and model rows start at 0, so RecNo 4 is row 3.
    EXPECT_EQ(selection.currentIndex().row(), 3);
    selection.setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.setIndexFieldNames("Name"); // names run backwards: the current row moves to 3
    // The names are n5 for id 0 down to n1 for id 4. Ordered by Name, the ids run 4, 3, 2, 1, 0,
    // so id 1 stays the current row and moves to row 3.
    EXPECT_EQ(ds.value("ID").toInt(), 1);
    EXPECT_EQ(selection.currentIndex().row(), ds.RecNo() - 1);
}
