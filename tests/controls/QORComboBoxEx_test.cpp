/*
 * Moves a combo box's floating tool window into another window's layout and out again, expecting
 * the chosen index 4 to survive both moves. Then removes items to see the current index step down
 * to 3, and clears the box to see it become -1.
 */
#include "QORComboBoxEx.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

TEST(QORComboBoxEx, KeepsItsItemWhenItsWindowMovesAndFollowsAShrinkingList)
{
    auto floating = std::make_unique<QWidget>(nullptr, Qt::Tool);
    auto *combo = new TQORComboBoxEx(floating.get());
    for (int i = 0; i < 6; ++i)
        combo->addItem(QStringLiteral("item %1").arg(i));
    combo->setCurrentIndex(4);
    floating->show();

    // Docking: the window becomes a page of another window, then floats again.
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(floating.get());
    host.show();
    EXPECT_EQ(combo->currentIndex(), 4);
    floating->setParent(nullptr, Qt::Tool);
    floating->show();
    EXPECT_EQ(combo->currentIndex(), 4);

    combo->removeItem(5);
    // Removing the current item 4, after item 5 is already gone, makes the new last item, 3,
    // current.
    combo->removeItem(4);
    EXPECT_EQ(combo->currentIndex(), 3);
    combo->clear();
    EXPECT_EQ(combo->currentIndex(), -1);
}

} // namespace
