/*
 * Tests how the library tree fills one level from a list of text and record-id pairs. The rows
 * come out sorted by text, arrive with a single rowsInserted notice, and get an expand indicator
 * according to a flag. A second test checks that only a level larger than
 * TLibraryTree::awayFromGuiRows is built off the GUI thread. It sees this through a hook that
 * counts calls made from any other thread.
 */
#include "LibraryTree.h"

#include "AwayFromGui.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <thread>

namespace {

TEST(LibraryTree, ALevelOfManyRowsIsInsertedInOneStepSortedByText)
{
    // Inserted node by node, a level of a hundred thousand rows held the GUI thread for
    // seconds: each insertion is a notice to the view and its bookkeeping.
    TLibraryTree tree(nullptr, [] { return QString(); });
    constexpr int kRows = 3000;
    QList<std::pair<QString, qint64>> rows;
    for (int i = 0; i < kRows; ++i)
        rows.append({QStringLiteral("%1 line").arg(kRows - i, 4, 10, QLatin1Char('0')), qint64(kRows - i)});
    rows.append({QStringLiteral("0001 LINE"), 99999}); // equal but for case: after its equal
    QSignalSpy inserted(tree.model(), &QAbstractItemModel::rowsInserted);
    // The true flag gives every new row an expand indicator, as row 5 shows below.
    tree.AddSortedChildren(nullptr, rows, true, 0);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(tree.topLevelItemCount(), kRows + 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("0001 line"));
    // The case-only twin sorts right after 0001 line and keeps its id 99999; the last row is
    // number 3000.
    EXPECT_EQ(TQORTreeView::NodeRecordId(tree.topLevelItem(1)), std::optional<quint32>(99999));
    EXPECT_EQ(TQORTreeView::NodeRecordId(tree.topLevelItem(kRows)), std::optional<quint32>(kRows));
    EXPECT_EQ(tree.topLevelItem(5)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    QTreeWidgetItem *parent = tree.topLevelItem(0);
    inserted.clear();
    tree.AddSortedChildren(parent, {{QStringLiteral("b"), 2}, {QStringLiteral("A"), 1}}, false, 1);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(parent->childCount(), 2);
    EXPECT_EQ(parent->child(0)->text(0), QStringLiteral("A"));
    // With the flag false, children show no indicator unless they get children.
    EXPECT_EQ(parent->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    // A parent that gets no rows shows it has none.
    QTreeWidgetItem *empty = tree.topLevelItem(1);
    tree.AddSortedChildren(empty, {}, true, 0);
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST(LibraryTree, ALargeLevelIsMadeAwayFromTheGuiThreadASmallOneInPlace)
{
    TLibraryTree tree(nullptr, [] { return QString(); });
    std::atomic<int> away{0};
    const std::thread::id gui = std::this_thread::get_id();
    // The hook adds one for each call made from a thread other than this test's.
    setAwayFromGuiHook([&] { away += std::this_thread::get_id() != gui; });
    const auto level = [](int count) {
        QList<std::pair<QString, qint64>> rows;
        for (int i = 0; i < count; ++i)
            rows.append({QStringLiteral("n%1").arg(count - i, 6, 10, QLatin1Char('0')), qint64(i)});
        return rows;
    };
    tree.AddSortedChildren(nullptr, level(TLibraryTree::awayFromGuiRows), true, 0);
    // Exactly awayFromGuiRows rows are still built in place, with no call from another thread.
    EXPECT_EQ(away, 0);
    QTreeWidgetItem *parent = tree.topLevelItem(0);
    QSignalSpy inserted(tree.model(), &QAbstractItemModel::rowsInserted);
    tree.AddSortedChildren(parent, level(TLibraryTree::awayFromGuiRows + 1), false, 1);
    // Cleared before the checks so no later work reports through a hook holding references to this
    // test's locals.
    setAwayFromGuiHook({});
    EXPECT_EQ(away, 1);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(parent->childCount(), TLibraryTree::awayFromGuiRows + 1);
    // The last of the reversed inputs has number 1 and index awayFromGuiRows, so it sorts first
    // and carries that id.
    EXPECT_EQ(parent->child(0)->text(0), QStringLiteral("n000001"));
    EXPECT_EQ(TQORTreeView::NodeRecordId(parent->child(0)), std::optional<quint32>(TLibraryTree::awayFromGuiRows));
    EXPECT_EQ(parent->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_FALSE(parent->child(1)->icon(0).isNull());
}

} // namespace
