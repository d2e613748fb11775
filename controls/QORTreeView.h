#pragma once

#include <QTreeWidget>
#include <QtGlobal>

#include <concepts>
#include <memory>
#include <optional>

// What a tree node owns: an object of the window that fills the tree, standing for one
// record. Its record id is what a saved selection path is made of.
class TTreeNodeData
{
public:
    virtual ~TTreeNodeData() = default;
    virtual quint32 RecordId() const = 0;
};

// The record id of a plain integer node value is the value itself. A window that hangs
// an object of its own on the nodes gives that type a RecordIdOf overload beside it.
inline quint32 RecordIdOf(qint32 id) noexcept
{
    return static_cast<quint32>(id);
}

template <class T>
concept TreeNodeValue = requires(const T &value) {
    { RecordIdOf(value) } -> std::convertible_to<quint32>;
};

template <TreeNodeValue T>
class TOwnedNodeData final : public TTreeNodeData
{
public:
    explicit TOwnedNodeData(std::unique_ptr<T> value)
        : m_value(std::move(value))
    {
    }
    quint32 RecordId() const override { return RecordIdOf(*m_value); }
    T *Value() const noexcept { return m_value.get(); }

private:
    std::unique_ptr<T> m_value;
};

// A node of a TQORTreeView: owns its data object, so the object is freed exactly once,
// by ClearNode or with the node, however the node goes.
class TQORTreeNode : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 0x51;

    TQORTreeNode();
    ~TQORTreeNode() override;

    TTreeNodeData *Data() const noexcept { return m_data.get(); }
    void SetData(std::unique_ptr<TTreeNodeData> data);
    std::unique_ptr<TTreeNodeData> TakeData();

private:
    std::unique_ptr<TTreeNodeData> m_data;
};

// A tree view whose nodes own their data objects.
class TQORTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TQORTreeView(QWidget *parent = nullptr);
    ~TQORTreeView() override;

    // A new node (last child of parent, or a new top-level node without one).
    TQORTreeNode *AddNode(QTreeWidgetItem *parent, const QString &text);

    template <TreeNodeValue T>
    static void SetNodeData(QTreeWidgetItem *node, std::unique_ptr<T> value)
    {
        setNodeDataObject(node, std::make_unique<TOwnedNodeData<T>>(std::move(value)));
    }
    static void SetNodeData(QTreeWidgetItem *node, qint32 id)
    {
        SetNodeData(node, std::make_unique<qint32>(id));
    }

    // The node's data object, none for a node without data or of another type.
    template <TreeNodeValue T>
    static T *NodeData(const QTreeWidgetItem *node)
    {
        auto *owned = dynamic_cast<TOwnedNodeData<T> *>(NodeDataObject(node));
        return owned ? owned->Value() : nullptr;
    }
    static TTreeNodeData *NodeDataObject(const QTreeWidgetItem *node);
    static std::optional<quint32> NodeRecordId(const QTreeWidgetItem *node);

    // Frees the data of a node and of all nodes below it, keeping the nodes; without a
    // node, frees every node's data and deletes every node.
    void Clear(QTreeWidgetItem *node = nullptr);
    // Frees the node's data object, when it has one.
    static void ClearNode(QTreeWidgetItem *node);

    // Makes the node current and raises nodeChanged for it once, even when it already
    // was current (a restored selection must reach the window's change handler).
    void SelectNode(QTreeWidgetItem *node);

signals:
    // The current node changed (the tree's change event).
    void nodeChanged(QTreeWidgetItem *node);

private:
    static void setNodeDataObject(QTreeWidgetItem *node, std::unique_ptr<TTreeNodeData> data);

    bool m_selecting = false;
};
