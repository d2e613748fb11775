/*
 * Tests for TMaterialListModel, which holds a list of material items (each with a caption, an
 * indent and an id) and is refilled with SetItems. Find returns the first row, in list order,
 * whose id matches, and -1 when there is none; an indent of -1 accepts either kind. Attach binds a
 * combo box, which then shows each caption indented along with the item's id and roles. Both tests
 * fill the model from one shared sample.
 */
#include "MaterialListModel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>

namespace {

// Each item is read here as caption, indent (0 for an industry, 1 for a material), an empty field
// and the id, which is the order the combo's roles bear out below.
QList<TMaterialItem> sample()
{
    // An industry and a material may share an id; an id may come twice.
    return {{QStringLiteral("Brick"), 0, {}, 7},   {QStringLiteral("Red brick"), 1, {}, 70},
            {QStringLiteral("Stucco"), 0, {}, 70}, {QStringLiteral("Smooth"), 1, {}, 80},
            {QStringLiteral("Stone"), 0, {}, 9},   {QStringLiteral("Smooth again"), 1, {}, 80}};
}

TEST(MaterialListModel, FindsTheFirstItemOfAnIdInListOrder)
{
    TMaterialListModel model(4);
    model.SetItems(sample());
    // Worked example: id 70 with indent -1 gives row 1, because "Red brick" comes before "Stucco".
    // Asking for an indent that the id never has gives -1 even when the id exists.
    const struct
    {
        int id;
        int indent;
        int row;
    } cases[] = {
        {7, 0, 0},   {7, 1, -1}, {7, -1, 0},  // an industry only
        {70, 1, 1},  {70, 0, 2}, {70, -1, 1}, // both kinds: any kind gives the earlier
        {80, 1, 3},  {80, -1, 3},             // twice: the first
        {12, -1, -1}, {12, 0, -1},            // none
    };
    for (const auto &c : cases)
        EXPECT_EQ(model.Find(c.id, c.indent), c.row) << c.id << " " << c.indent;
    // An empty list clears the model, so a lookup that matched before now finds nothing.
    model.SetItems({});
    EXPECT_EQ(model.Find(7, -1), -1);
}

TEST(MaterialListModel, AComboShowsTheItemsIndentedWithTheirIds)
{
    TMaterialListModel model(4);
    QComboBox combo;
    model.Attach(combo);
    // SetItems is expected to send no rowsInserted, yet the combo still fills, so the items must
    // reach the view without row-by-row insertion.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.SetItems(sample());
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(combo.count(), 6);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Brick"));
    // With the model built with 4, an indent-1 item is shown behind four spaces.
    EXPECT_EQ(combo.itemText(1), QStringLiteral("    Red brick"));
    // Row 3 is "Smooth": its plain data is the id, and the two custom roles give back the indent
    // and the bare caption without its spaces.
    EXPECT_EQ(combo.itemData(3).toInt(), 80);
    EXPECT_EQ(combo.itemData(3, TMaterialListModel::IndentRole).toInt(), 1);
    EXPECT_EQ(combo.itemData(3, TMaterialListModel::CaptionRole).toString(), QStringLiteral("Smooth"));
}

} // namespace
