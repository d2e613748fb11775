#pragma once

#include "QORTreeView.h"

#include <QApplication>
#include <QStringList>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace tw::test {

// Shows a colour-library window and lets it fill its tree.
inline void showAndLoad(QWidget *window)
{
    window->resize(300, 500);
    window->show();
    QApplication::processEvents();
    QApplication::processEvents();
}

// The texts of a node's children (of the top-level nodes without a node), in order.
inline QStringList childTexts(const QTreeWidget *tree, const QTreeWidgetItem *parent)
{
    QStringList list;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        list << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
    return list;
}

// The child with that text; a test failure when there is none.
inline QTreeWidgetItem *childNode(const QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text)
{
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *n = parent ? parent->child(i) : tree->topLevelItem(i);
        if (n->text(0) == text)
            return n;
    }
    ADD_FAILURE() << "no node " << text.toStdString();
    return nullptr;
}

// Expands the path from the top down and selects its last node.
inline QTreeWidgetItem *selectPath(TQORTreeView *tree, const QStringList &path)
{
    QTreeWidgetItem *node = nullptr;
    for (const QString &text : path) {
        if (node)
            node->setExpanded(true);
        node = childNode(tree, node, text);
        if (!node)
            return nullptr;
    }
    tree->SelectNode(node);
    return node;
}

} // namespace tw::test
