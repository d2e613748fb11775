/*
 * Keeps each tree node's data object owned by the node it hangs on. Nodes made by AddNode are
 * TQORTreeNode and are recognised by their item type, so the static accessors return none for
 * other items and setting data on them throws. Clear frees data while updates are held off.
 * SelectNode uses m_selecting to replace the tree's own change signal with exactly one
 * nodeChanged.
 */
#include "QORTreeView.h"

#include "Exception.h"

#include <QTreeWidgetItemIterator>

namespace {

TQORTreeNode *asNode(const QTreeWidgetItem *item)
{
    // The item type stands in for a dynamic_cast: null and items of any other type give nullptr.
    if (!item || item->type() != TQORTreeNode::Type)
        return nullptr;
    return static_cast<TQORTreeNode *>(const_cast<QTreeWidgetItem *>(item));
}

class UpdateGuard
{
public:
    // The earlier update state is kept so that nested guards restore it rather than always
    // switching updates back on.
    explicit UpdateGuard(QWidget *widget)
        : m_widget(widget)
        , m_wasEnabled(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdateGuard() { m_widget->setUpdatesEnabled(m_wasEnabled); }
    UpdateGuard(const UpdateGuard &) = delete;
    UpdateGuard &operator=(const UpdateGuard &) = delete;

private:
    QWidget *m_widget;
    bool m_wasEnabled;
};

void clearBranch(QTreeWidgetItem *node)
{
    // Depth first, children before the node itself; the nodes themselves are kept.
    for (int i = 0; i < node->childCount(); ++i)
        clearBranch(node->child(i));
    TQORTreeView::ClearNode(node);
}

} // namespace

TQORTreeNode::TQORTreeNode()
    : QTreeWidgetItem(Type)
{
}

TQORTreeNode::~TQORTreeNode() = default;

void TQORTreeNode::SetData(std::unique_ptr<TTreeNodeData> data)
{
    m_data = std::move(data);
}

std::unique_ptr<TTreeNodeData> TQORTreeNode::TakeData()
{
    return std::move(m_data);
}

TQORTreeView::TQORTreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    // Only the new current item is used from currentItemChanged; the previous one is ignored.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!m_selecting)
            emit nodeChanged(current);
    });
}

TQORTreeView::~TQORTreeView()
{
    Clear();
}

TQORTreeNode *TQORTreeView::AddNode(QTreeWidgetItem *parent, const QString &text)
{
    auto node = std::make_unique<TQORTreeNode>();
    node->setText(0, text);
    // The raw pointer is kept because release hands ownership to the parent or the tree, which
    // deletes the item.
    TQORTreeNode *raw = node.get();
    if (parent)
        parent->addChild(node.release());
    else
        addTopLevelItem(node.release());
    return raw;
}

TTreeNodeData *TQORTreeView::NodeDataObject(const QTreeWidgetItem *node)
{
    const TQORTreeNode *owned = asNode(node);
    return owned ? owned->Data() : nullptr;
}

std::optional<quint32> TQORTreeView::NodeRecordId(const QTreeWidgetItem *node)
{
    const TTreeNodeData *data = NodeDataObject(node);
    if (!data)
        return std::nullopt;
    return data->RecordId();
}

void TQORTreeView::setNodeDataObject(QTreeWidgetItem *node, std::unique_ptr<TTreeNodeData> data)
{
    TQORTreeNode *owned = asNode(node);
    if (!owned)
        throw Exception(QStringLiteral("Only nodes made by the tree view can carry data."));
    owned->SetData(std::move(data));
}

void TQORTreeView::Clear(QTreeWidgetItem *node)
{
    const UpdateGuard guard(this);
    if (node) {
        clearBranch(node);
        return;
    }
    // The current item is reset before any data is freed, so the nodeChanged(nullptr) this raises
    // arrives while every node still holds its data.
    setCurrentItem(nullptr);
    clearSelection();
    // The iterator visits nodes at every depth, and each node's data is freed before clear()
    // deletes the items.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        ClearNode(*it);
    clear();
}

void TQORTreeView::ClearNode(QTreeWidgetItem *node)
{
    if (TQORTreeNode *owned = asNode(node))
        owned->TakeData().reset();
}

void TQORTreeView::SelectNode(QTreeWidgetItem *node)
{
    // With m_selecting set, the currentItemChanged lambda stays silent, so the explicit emit below
    // is the only nodeChanged, even when setCurrentItem changed nothing.
    m_selecting = true;
    setCurrentItem(node);
    m_selecting = false;
    emit nodeChanged(node);
}
