/*
 * Builds, orders and paints the library tree's nodes, and provides small helpers for library
 * windows. Nodes are added singly through AddLibraryNode, or in bulk through AddSortedChildren.
 * The bulk path builds detached items sorted without regard to case, possibly away from the GUI
 * thread, and inserts them in one call. PlaceSorted later moves an edited node back into that
 * order. Both add paths share the icons cached in the two mutable members. TTreeReload brackets a
 * refill with painting off and a wait cursor, and the free functions set up the copy shortcut and
 * a library window's client layout.
 */
#include "LibraryTree.h"

#include "AwayFromGui.h"
#include "StringTable.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TLibraryTree::TLibraryTree(QWidget *parent, std::function<QString()> emptyText)
    : TQORTreeView(parent)
    , m_emptyText(std::move(emptyText))
{
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(false);
}

// Any image value other than 0 gets the leaf icon: 1 and 2 both map to SP_FileIcon.
QIcon TLibraryTree::NodeImage(int image) const
{
    // Looked up once: the style builds a new icon at each request.
    QIcon &icon = image == 0 ? m_folderImage : m_leafImage;
    if (icon.isNull())
        icon = style()->standardIcon(image == 0 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    return icon;
}

TQORTreeNode *TLibraryTree::AddLibraryNode(QTreeWidgetItem *parent, const QString &text, std::optional<qint32> id,
                                           bool hasChildren, int image)
{
    TQORTreeNode *node = AddNode(parent, text);
    if (id)
        SetNodeData(node, *id);
    node->setIcon(0, NodeImage(image));
    // ShowIndicator draws an expander before any child exists, so a node whose children are not
    // yet added can still be opened. The other policy shows none until a child appears.
    node->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return node;
}

void TLibraryTree::AddSortedChildren(QTreeWidgetItem *parent, QList<std::pair<QString, qint64>> rows,
                                     bool hasChildren, int image)
{
    // Made first and inserted in one step: a node inserted alone costs the view's model
    // a notice and its bookkeeping, seconds for a level of a hundred thousand rows.
    QList<QTreeWidgetItem *> nodes;
    const QIcon icon = NodeImage(image);
    const auto indicator = hasChildren ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless;
    // Nodes outside a tree are plain data: a large level is sorted and made away from
    // the GUI thread, what the user does meanwhile coming once it is in the tree.
    const auto make = [&] {
        // A stable sort keeps rows whose texts differ only in case, such as "Red" and "red", in
        // their incoming order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
        std::vector<std::unique_ptr<TQORTreeNode>> made;
        made.reserve(size_t(rows.size()));
        for (const auto &[text, id] : rows) {
            auto node = std::make_unique<TQORTreeNode>();
            node->setText(0, text);
            // The node data holds a qint32, so the qint64 id is narrowed here.
            SetNodeData(node.get(), qint32(id));
            node->setIcon(0, icon);
            node->setChildIndicatorPolicy(indicator);
            made.push_back(std::move(node));
        }
        nodes.reserve(qsizetype(made.size()));
        // Until this point the unique_ptrs free the nodes if building throws. After release, the
        // list holds them until the insertion below gives them to the tree.
        for (auto &node : made)
            nodes.append(node.release());
    };
    // For example, 5000 rows exceed 4096 and are built through runHoldingInput, while exactly 4096
    // rows are built inline.
    if (rows.size() > awayFromGuiRows)
        runHoldingInput(make);
    else
        make();
    if (parent)
        parent->addChildren(nodes);
    else
        addTopLevelItems(nodes);
    // A parent whose level came back empty loses its expander, so MayHaveChildren then answers
    // false for it.
    if (parent && rows.isEmpty())
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TLibraryTree::PlaceSorted(QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    if (!parent)
        return;
    // `to` counts the siblings, other than the node, whose text sorts at or before its own. That
    // count is the node's index once it is taken out. For example, with "a", "c", "b" and the node
    // "b" at index 2, only "a" counts, so to = 1 and the node moves up one place. Equal texts are
    // counted, so the node lands after them.
    const int from = parent->indexOfChild(node);
    int to = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (i != from && QString::compare(parent->child(i)->text(0), node->text(0), Qt::CaseInsensitive) <= 0)
            ++to;
    }
    if (to == from)
        return;
    // Taking the node out drops the expanded state of it and its descendants. Those nodes are
    // gathered first and expanded again after reinsertion.
    QList<QTreeWidgetItem *> expanded;
    const std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *n) {
        if (n->isExpanded())
            expanded << n;
        for (int i = 0; i < n->childCount(); ++i)
            collect(n->child(i));
    };
    collect(node);
    QTreeWidgetItem *current = currentItem();
    // With signals blocked, neither the move nor restoring the current item emits change notices
    // to the window's handlers.
    const QSignalBlocker block(this);
    parent->takeChild(from);
    parent->insertChild(to, node);
    for (QTreeWidgetItem *n : expanded)
        n->setExpanded(true);
    setCurrentItem(current);
}

void TLibraryTree::PlaceSortedLater(QTreeWidgetItem *node)
{
    // The persistent index follows the node through model changes. It turns invalid if the node is
    // deleted before the queued call runs, and the call then does nothing.
    const QPersistentModelIndex index(indexFromItem(node));
    // Queued, the move runs once control is back in the event loop, after the editor has finished
    // committing the text.
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            if (index.isValid())
                PlaceSorted(itemFromIndex(index));
        },
        Qt::QueuedConnection);
}

void TLibraryTree::SetPopupMenu(QMenu *menu)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, hence the mapping through viewport() rather
    // than the tree itself.
    connect(this, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint &pos) { menu->popup(viewport()->mapToGlobal(pos)); });
}

void TLibraryTree::ClearAll()
{
    const QSignalBlocker block(this);
    setCurrentItem(nullptr);
    Clear();
    // Repainting the viewport lets the empty-tree text appear straight away.
    viewport()->update();
}

int TLibraryTree::Level(const QTreeWidgetItem *node)
{
    int depth = 0;
    // Counts ancestors: a child of a child of a top-level node gives 2, and a null node gives 0.
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

bool TLibraryTree::MayHaveChildren(const QTreeWidgetItem *node)
{
    return node && (node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

void TLibraryTree::UpdateCollapseAction(QAction *action, const QTreeWidgetItem *node)
{
    action->setEnabled(MayHaveChildren(node));
    // Message 1031 is used for an expanded node and 1030 for a collapsed one; a null node also
    // gets 1030.
    action->setText(LoadStr(node && node->isExpanded() ? 1031 : 1030));
}

void TLibraryTree::paintEvent(QPaintEvent *event)
{
    TQORTreeView::paintEvent(event);
    // The text is drawn only when there are no top-level nodes and a text source was given.
    if (topLevelItemCount() > 0 || !m_emptyText)
        return;
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    const QString text = m_emptyText();
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter;
    // Measuring against the client width with zero height makes word wrap break at that width,
    // with the rectangle growing downward. For example, a 100-pixel text in a 300-pixel client is
    // shifted to x = 100, and in a 301-pixel client to 201 / 2 = 100.
    const QRect measured = p.fontMetrics().boundingRect(QRect(0, 0, client.width(), 0), flags, text);
    // Halves rounded toward zero.
    const QRect placed = measured.translated((client.width() - measured.width()) / 2 - measured.left(),
                                             (client.height() - measured.height()) / 2 - measured.top());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(placed, flags, text);
}

void TLibraryTree::mousePressEvent(QMouseEvent *event)
{
    // A press on empty space skips the base handler, clearing the selection and passing null to
    // SelectNode instead.
    if (!itemAt(event->position().toPoint())) {
        clearSelection();
        SelectNode(nullptr);
        return;
    }
    TQORTreeView::mousePressEvent(event);
}

TTreeReload::TTreeReload(QWidget *tree)
    : m_tree(tree)
{
    // The destructor undoes both steps, so painting resumes and the cursor is restored when the
    // object leaves scope, even on an exception.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_tree->setUpdatesEnabled(false);
}

TTreeReload::~TTreeReload()
{
    m_tree->setUpdatesEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

void SetCopyCodeShortcut(QAction *action)
{
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

QSplitter *BuildLibraryClient(QWidget *client, QToolBar *toolBar)
{
    auto *layout = new QVBoxLayout(client);
    // No margins and no spacing keep the toolbar flush with the splitter below it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(toolBar);
    auto *splitter = new QSplitter(Qt::Vertical, client);
    // A stretch of 1 gives the splitter all the extra height.
    layout->addWidget(splitter, 1);
    return splitter;
}
