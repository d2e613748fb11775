/*
 * Tests how TQORTreeView owns per-node data. fill builds a 14-node tree whose nodes hold Counted
 * objects, and the static alive counter shows, after each Clear, ClearNode, takeChild or
 * replacement, whether every object was freed exactly once. Other tests cover integer and typed
 * node data, record ids (RecordIdOf is given for Counted and TProductID), and the nodeChanged
 * signal from SelectNode.
 */
#include "QORTreeView.h"

#include "Exception.h"
#include "ProductID.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace {

// Counts its live instances, so that a double free or a leak shows.
struct Counted
{
    explicit Counted(qint32 id)
        : id(id)
    {
        // alive is static and shared by all trees; SetUp resets it before each test.
        ++alive;
    }
    ~Counted() { --alive; }
    // Copies are deleted, so each instance lives behind a single unique_ptr.
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

    qint32 id;
    static inline int alive = 0;
};

quint32 RecordIdOf(const Counted &value)
{
    // The tests expect NodeRecordId of the second root to be 8, which is that root's Counted id.
    return static_cast<quint32>(value.id);
}

} // namespace

// A product node of the colour-library trees is named by its own id.
quint32 RecordIdOf(const TProductID &id)
{
    // For TProductID(31, 12, 7) the tests expect record id 31.
    return static_cast<quint32>(id.LeafID());
}

namespace {

// Three levels: 2 roots, 2 children each, 2 grandchildren each; ids 1.. in pre-order.
void fill(TQORTreeView &tree)
{
    // Ids run 1 to 14 in pre-order: root 1, child 2, leaves 3 and 4, child 5, leaves 6 and 7, then
    // the second root 8.
    qint32 id = 1;
    for (int r = 0; r < 2; ++r) {
        QTreeWidgetItem *root = tree.AddNode(nullptr, QStringLiteral("root"));
        TQORTreeView::SetNodeData(root, std::make_unique<Counted>(id++));
        for (int c = 0; c < 2; ++c) {
            QTreeWidgetItem *child = tree.AddNode(root, QStringLiteral("child"));
            TQORTreeView::SetNodeData(child, std::make_unique<Counted>(id++));
            for (int g = 0; g < 2; ++g) {
                QTreeWidgetItem *leaf = tree.AddNode(child, QStringLiteral("leaf"));
                TQORTreeView::SetNodeData(leaf, std::make_unique<Counted>(id++));
            }
        }
    }
}

class QORTreeViewTest : public ::testing::Test
{
protected:
    // alive outlives each test, so it is set back to zero here.
    void SetUp() override { Counted::alive = 0; }
};

TEST_F(QORTreeViewTest, ClearingTheTreeFreesEveryNodesDataOnceAndDeletesTheNodes)
{
    TQORTreeView tree;
    fill(tree);
    ASSERT_EQ(Counted::alive, 14);
    // A current item deep in the second root must not survive Clear, so currentItem becomes null.
    tree.setCurrentItem(tree.topLevelItem(1)->child(0));
    tree.Clear();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.currentItem(), nullptr);
}

TEST_F(QORTreeViewTest, ClearingABranchFreesItsDataAndKeepsItsNodes)
{
    TQORTreeView tree;
    fill(tree);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    // Clearing the first root frees its own data and that of its 6 descendants, 7 of 14, while all
    // nodes stay.
    tree.Clear(root);
    EXPECT_EQ(Counted::alive, 7);
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(TQORTreeView::NodeDataObject(root->child(1)->child(1)), nullptr);
    EXPECT_EQ(TQORTreeView::NodeRecordId(tree.topLevelItem(1)), 8u);
}

TEST_F(QORTreeViewTest, DataGoesWithItsNodeHoweverTheNodeGoes)
{
    {
        TQORTreeView tree;
        fill(tree);
        // Deleting a taken child frees it and its 2 leaves: 14 - 3 = 11.
        delete tree.topLevelItem(0)->takeChild(1);
        EXPECT_EQ(Counted::alive, 11);
        // A second ClearNode on the same node frees nothing more, so only the root's own object
        // goes and 10 remain.
        TQORTreeView::ClearNode(tree.topLevelItem(0));
        TQORTreeView::ClearNode(tree.topLevelItem(0));
        EXPECT_EQ(Counted::alive, 10);
        // Replacing a node's data frees the old object.
        TQORTreeView::SetNodeData(tree.topLevelItem(1), std::make_unique<Counted>(99));
        EXPECT_EQ(Counted::alive, 10);
    }
    // Destroying the tree frees all remaining data.
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(QORTreeViewTest, NodesCarryIntegersOrAnyValueWithARecordId)
{
    TQORTreeView tree;
    QTreeWidgetItem *category = tree.AddNode(nullptr, QStringLiteral("Paints"));
    TQORTreeView::SetNodeData(category, 7);
    QTreeWidgetItem *product = tree.AddNode(category, QStringLiteral("Exterior"));
    TQORTreeView::SetNodeData(product, std::make_unique<TProductID>(31, 12, 7));

    // NodeData<T> returns null when the node holds a value of another type.
    EXPECT_EQ(*TQORTreeView::NodeData<qint32>(category), 7);
    EXPECT_EQ(TQORTreeView::NodeData<TProductID>(product)->GrandparentID(), 7);
    EXPECT_EQ(TQORTreeView::NodeData<qint32>(product), nullptr);
    EXPECT_EQ(TQORTreeView::NodeRecordId(product), 31u);

    QTreeWidgetItem plain;
    // A node made outside the tree has no record id, and SetNodeData refuses it with Exception.
    EXPECT_EQ(TQORTreeView::NodeRecordId(&plain), std::nullopt);
    EXPECT_THROW(TQORTreeView::SetNodeData(&plain, 1), Exception);
}

TEST_F(QORTreeViewTest, SelectingANodeReachesTheChangeHandlerOnceEvenWhenItWasCurrent)
{
    TQORTreeView tree;
    fill(tree);
    QTreeWidgetItem *node = tree.topLevelItem(0)->child(1);
    QSignalSpy changes(&tree, &TQORTreeView::nodeChanged);
    // The second SelectNode on the node that is already current still emits nodeChanged, carrying
    // that node.
    tree.SelectNode(node);
    tree.SelectNode(node);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<QTreeWidgetItem *>(), node);
    EXPECT_EQ(tree.currentItem(), node);
}

} // namespace
