/*
 * Tests the grid that shows an item model's records as colour cards. SwatchLayout places the
 * cards. TDBColorScheme reads the description and QOR fields by name, decodes each code into a
 * colour, and keeps an identifier per drawn card with its rectangle, record and hint. Clicks and
 * keys move the selection model's current index, the pointer sets the hint, and a drag payload
 * built by the start-drag callback goes to the drag runner. The fixture uses a QStandardItemModel
 * with Id, ColorName and QOR columns and a 200 by 140 grid with no frame.
 */
#include "CSDataLink.h"
#include "ColorManager.h"
#include "DBColorScheme.h"
#include "DragColorObject.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QSet>
#include <QTest>

using namespace DBColorSchemeMath;

namespace {

QRect gdi(int l, int t, int r, int b)
{
    // Converts an exclusive right and bottom edge into QRect's inclusive one.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// A pointer move with no button held (QTest moves the real cursor for those).
void hover(QWidget &widget, QPoint pos)
{
    // Sent straight to the widget, so no cursor moves and no button is held.
    QMouseEvent move(QEvent::MouseMove, pos, widget.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

// A client-side list of colours with a description and a code column, and a grid on it.
class DBColorSchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("ColorName"), QStringLiteral("QOR")});
        grid.setFrameStyle(QFrame::NoFrame);
        grid.resize(200, 140);
        // The column is ColorName, so field names are matched ignoring case.
        grid.SetDescriptionFieldName(QStringLiteral("colorname")); // any case
        grid.SetQORFieldName(QStringLiteral("QOR"));
        grid.SetDataSource(&model, &selection);
    }

    void add(const QString &name, const QString &code)
    {
        // Id is the row's position when it is added.
        model.appendRow({new QStandardItem(QString::number(model.rowCount())), new QStandardItem(name),
                         new QStandardItem(code)});
    }

    void addColors(int n)
    {
        for (int i = 0; i < n; ++i)
            add(QStringLiteral("Colour %1").arg(i), codeOf(TColor::fromRgb(20 * i, 100, 200)));
    }

    int current() const { return selection.currentIndex().isValid() ? selection.currentIndex().row() : -1; }

    QStandardItemModel model;
    QItemSelectionModel selection{&model};
    TDBColorScheme grid;
};

} // namespace

TEST(DBColorSchemeMath, LayoutsAt200By140)
{
    struct Case
    {
        int n;
        std::vector<QRect> rects;
    };
    // One card fills the grid inside a 5-pixel margin, and two sit side by side with a 5-pixel
    // gap. Three put one card across the top and two below, four add one across the bottom, and
    // five put two rows of two under the top card. Seven or more stack, each 5 pixels further in
    // on both sides and 20 lower.
    const std::vector<Case> cases = {
        {1, {gdi(5, 5, 195, 135)}},
        {2, {gdi(5, 5, 97, 135), gdi(102, 5, 194, 135)}},
        {3, {gdi(5, 5, 195, 67), gdi(5, 72, 97, 134), gdi(102, 72, 194, 134)}},
        {4, {gdi(5, 5, 195, 42), gdi(5, 48, 97, 88), gdi(102, 48, 194, 88), gdi(5, 93, 195, 133)}},
        {5,
         {gdi(5, 5, 195, 42), gdi(5, 48, 98, 88), gdi(103, 48, 196, 88), gdi(5, 93, 98, 133), gdi(103, 93, 196, 133)}},
        {7,
         {gdi(5, 5, 195, 135), gdi(10, 25, 190, 135), gdi(15, 45, 185, 135), gdi(20, 65, 180, 135),
          gdi(25, 85, 175, 135), gdi(30, 105, 170, 135), gdi(35, 125, 165, 135)}},
        {0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SwatchLayout(200, 140, c.n, 14), c.rects) << c.n;
    // Cards stop where no room is left.
    EXPECT_EQ(SwatchLayout(200, 140, 40, 14).size(), 7u);
}

TEST(DBColorSchemeMath, HintsAndColours)
{
    // An empty name or code shows as N/A; the two parts are joined by a newline followed by a
    // carriage return.
    EXPECT_EQ(TDBColorScheme::BuildHintString(QString(), QStringLiteral("AAAA-BBBB-CCCC")),
              QStringLiteral("Name: N/A\n\rQOR: AAAA-BBBB-CCCC"));
    EXPECT_EQ(TDBColorScheme::BuildHintString(QStringLiteral("Sky"), QString()), QStringLiteral("Name: Sky\n\rQOR: N/A"));
    TColor color;
    bool outOfGamut = true;
    // ProcessColor decodes the code and reports whether the colour is out of gamut: one made from
    // RGB is in, a vivid Luv one is out.
    ASSERT_TRUE(TDBColorScheme::ProcessColor(codeOf(TColor::fromRgb(10, 120, 230)), color, outOfGamut));
    EXPECT_EQ(color, TColor::fromRgb(10, 120, 230));
    EXPECT_FALSE(outOfGamut);
    QString vivid;
    TColorManager::LuvtoQOR(60, 175, -120, vivid);
    ASSERT_TRUE(TDBColorScheme::ProcessColor(vivid, color, outOfGamut));
    EXPECT_TRUE(outOfGamut);
    for (const QString &bad : {QString(), QStringLiteral("not a code"), QStringLiteral("R3GF-4P4J-EFNM")})
        EXPECT_FALSE(TDBColorScheme::ProcessColor(bad, color, outOfGamut)) << bad.toStdString();
}

TEST_F(DBColorSchemeTest, EmptyListSaysSoAndAMissingFieldLeavesItBlank)
{
    const QImage empty = grid.Render();
    EXPECT_TRUE(grid.Identifiers().empty());
    const QRgb base = grid.palette().color(QPalette::Base).rgb();
    int inked = 0;
    for (int x = 40; x < 160; ++x)
        inked += empty.pixel(x, 70) != base || empty.pixel(x, 66) != base;
    EXPECT_GT(inked, 0); // the text, centred

    addColors(3);
    grid.Render();
    EXPECT_EQ(grid.Identifiers().size(), 3u);
    EXPECT_EQ(grid.RowCount(), 3);
    // A field the model lacks leaves the grid blank, with no cards, even with three records.
    grid.SetDescriptionFieldName(QStringLiteral("Nonexistent"));
    const QImage blank = grid.Render();
    EXPECT_TRUE(grid.Identifiers().empty());
    EXPECT_EQ(blank.pixel(100, 30), base);
}

TEST_F(DBColorSchemeTest, SwatchesInTheirColoursCurrentFramedUndecodableAsPlaceholder)
{
    add(QStringLiteral("Red"), codeOf(TColor::fromRgb(200, 30, 30)));
    add(QStringLiteral("Broken"), QStringLiteral("R3GF-4P4J-EFNM"));
    add(QStringLiteral("Empty"), QString());
    // Record 0 becomes current without being selected, so only the current frame is tested.
    selection.setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    const QImage image = grid.Render();
    ASSERT_EQ(grid.Identifiers().size(), 3u);
    EXPECT_EQ(image.pixel(150, 10), qRgb(200, 30, 30));
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));                                          // outline
    // The current card's frame lies outside its outline, here at (3, 3).
    EXPECT_EQ(image.pixel(3, 3), grid.palette().color(QPalette::Highlight).rgb());       // current frame
    // Cards whose codes are undecodable or empty are drawn as base-coloured placeholders.
    EXPECT_EQ(image.pixel(20, 125), grid.palette().color(QPalette::Base).rgb());         // placeholder
    EXPECT_EQ(image.pixel(150, 125), grid.palette().color(QPalette::Base).rgb());        // placeholder
    // (100, 80) lies in the gap between the two lower cards.
    EXPECT_EQ(image.pixel(100, 80), grid.palette().color(QPalette::Base).rgb());         // no frame: not current
    EXPECT_EQ(grid.Identifiers()[1].hint, QStringLiteral("Name: Broken\n\rQOR: R3GF-4P4J-EFNM"));
    EXPECT_EQ(current(), 0); // painting moved nothing
}

TEST_F(DBColorSchemeTest, ClickOnAStackedCardsStripSelectsThatCard)
{
    addColors(6);
    grid.Render();
    ASSERT_EQ(grid.Identifiers().size(), 6u);
    const QRect card2 = grid.Identifiers()[2].rect;
    const QRect card3 = grid.Identifiers()[3].rect;
    ASSERT_LT(card2.top(), card3.top());
    // The six tops are 5, 25, 45, 65, 85 and 105, so 2 below card 2's top is on its visible strip.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(100, card2.top() + 2));
    EXPECT_EQ(current(), 2);
    // (100, 130) is inside every card, and the last drawn wins; at x 7 only card 0 reaches, since
    // each later card starts 5 pixels further in.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(100, 130));
    EXPECT_EQ(current(), 5);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(7, 130)); // only the first card reaches here
    EXPECT_EQ(current(), 0);
}

// The rows whose values were read.
class TReadRows : public QIdentityProxyModel
{
public:
    QVariant data(const QModelIndex &index, int role) const override
    {
        rows.insert(index.row());
        return QIdentityProxyModel::data(index, role);
    }
    // data() is const, so the set of read rows must be mutable.
    mutable QSet<int> rows;
};

TEST_F(DBColorSchemeTest, APaintReadsOnlyTheRecordsItDraws)
{
    addColors(3000);
    TReadRows reads;
    reads.setSourceModel(&model);
    QItemSelectionModel readSelection(&reads);
    grid.SetDataSource(&reads, &readSelection);
    grid.Render();
    const std::size_t drawn = grid.Identifiers().size();
    ASSERT_GE(drawn, 6u);
    ASSERT_LT(drawn, 20u);
    EXPECT_EQ(grid.RowCount(), 3000);
    // Only rows 0 to drawn - 1 are read, while RowCount still reports all 3000.
    EXPECT_EQ(std::size_t(reads.rows.size()), drawn);
    EXPECT_EQ(*std::max_element(reads.rows.begin(), reads.rows.end()), int(drawn) - 1);
    // The stack as before: the last card drawn is the last that fits.
    EXPECT_EQ(grid.Identifiers().back().record, int(drawn) - 1);
    EXPECT_EQ(grid.Identifiers().back().hint.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Name: Colour %1").arg(drawn - 1));
}

TEST_F(DBColorSchemeTest, KeysMoveTheCurrentRecord)
{
    addColors(5);
    grid.Render();
    struct Case
    {
        Qt::Key key;
        int expected;
    };
    // Up and Left step back, Down and Right forward, and Home and End jump to the ends; a step
    // past either end keeps the current record.
    for (const Case &c : {Case{Qt::Key_End, 4}, Case{Qt::Key_Right, 4}, Case{Qt::Key_Left, 3}, Case{Qt::Key_Up, 2},
                          Case{Qt::Key_Down, 3}, Case{Qt::Key_Home, 0}, Case{Qt::Key_Up, 0}}) {
        QTest::keyClick(&grid, c.key);
        EXPECT_EQ(current(), c.expected) << c.key;
    }
}

TEST_F(DBColorSchemeTest, HintsFollowThePointerAndDragsCarryAPayload)
{
    add(QString(), codeOf(TColor::fromRgb(1, 2, 3)));
    add(QStringLiteral("Two"), codeOf(TColor::fromRgb(90, 2, 3)));
    grid.Render();
    hover(grid, QPoint(30, 30));
    EXPECT_EQ(grid.Hint(), TDBColorScheme::BuildHintString(QString(), codeOf(TColor::fromRgb(1, 2, 3))));
    EXPECT_TRUE(grid.Hint().startsWith(QStringLiteral("Name: N/A\n\rQOR: ")));
    hover(grid, QPoint(150, 30));
    EXPECT_TRUE(grid.Hint().startsWith(QStringLiteral("Name: Two")));

    grid.SetDragMode(TDBColorScheme::dmAutomatic);
    int runs = 0;
    // The runner owns the payload and deletes it.
    grid.SetDragRunner([&runs](TDragColorObject *payload) {
        ++runs;
        delete payload;
    });
    grid.SetOnStartDrag([this](TDBColorScheme &) {
        auto *payload = new TDragColorObject;
        // The payload is built from the current record's name and code at the moment the drag
        // starts.
        payload->AddColor(model.index(current(), 1).data().toString(), model.index(current(), 2).data().toString(),
                          QString());
        return payload;
    });
    const int t = QApplication::startDragDistance();
    // The press makes card 1 current; the drag starts only after a move of the full start-drag
    // distance, not one pixel less.
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(150, 30));
    QTest::mouseMove(&grid, QPoint(150, 30 + t - 1));
    EXPECT_EQ(runs, 0);
    QTest::mouseMove(&grid, QPoint(150, 30 + t));
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(150, 30 + t));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(current(), 1);
}

TEST_F(DBColorSchemeTest, ModelChangesReachTheGrid)
{
    addColors(2);
    EXPECT_EQ(grid.RowCount(), 2);
    model.removeRow(0);
    EXPECT_EQ(grid.RowCount(), 1);
    // Clearing the data source drops the row count to 0 and deactivates the link.
    grid.SetDataSource(nullptr, nullptr);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_FALSE(grid.DataLink().Active());
}
