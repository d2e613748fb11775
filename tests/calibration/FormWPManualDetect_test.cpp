/*
 * Shows the white-point detector for real and checks, by grabbing its painted pixels, that the
 * strip, the three squares, the marker and the label follow the selected column as QTest presses,
 * drags, clicks and keys reach it. Other tests check that the strip hides while dragging, that
 * selection stops outside the strip, and which inputs accept or reject the dialog.
 */
#include "FormWPManualDetect.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class WhitePointDetector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_form.show();
        // Grabbing needs a painted window, so the test waits until the form is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }

    QColor pixel(const QPoint &at) { return m_form.grab().toImage().pixelColor(at); }
    // A point on the given strip column, halfway down the strip.
    QPoint stripPoint(int column) const { return {m_form.StripRect().left() + column, m_form.StripRect().center().y()}; }
    QLabel *label() const { return m_form.findChild<QLabel *>(QStringLiteral("lblWhitePoint")); }

    void checkSquares(int column)
    {
        SCOPED_TRACE(column);
        const QColor black(Qt::black);
        EXPECT_EQ(pixel(m_form.MiddleSquareRect().center()), m_form.ColumnColor(column));
        // The side squares show the columns 50 to either side, and black when that would leave the
        // strip: column 50 has a black left square, column 449 a black right one.
        EXPECT_EQ(pixel(m_form.LeftSquareRect().center()), column > 50 ? m_form.ColumnColor(column - 50) : black);
        EXPECT_EQ(pixel(m_form.RightSquareRect().center()), column < 449 ? m_form.ColumnColor(column + 50) : black);
        EXPECT_EQ(pixel(m_form.MarkerRect().center()), m_form.ColumnColor(column));
        EXPECT_EQ(m_form.MarkerRect().left(), m_form.StripRect().left() + column);
        // The label sits 35 pixels left of the marker and is drawn in the selected column's
        // colour.
        EXPECT_EQ(label()->x(), m_form.MarkerRect().left() - 35);
        EXPECT_EQ(label()->palette().color(QPalette::WindowText), m_form.ColumnColor(column));
    }

    TFormWPManualDetect m_form;
};

TEST_F(WhitePointDetector, OpensOnColumn490At5000K)
{
    EXPECT_EQ(m_form.SelectedColumn(), 490);
    EXPECT_EQ(m_form.Temperature(), 5000);
    EXPECT_EQ(label()->text(), QStringLiteral("White point: 5000"));
    checkSquares(490);
    // The strip shows one colour per column.
    for (int column : {0, 250, 499})
        EXPECT_EQ(pixel(stripPoint(column)), m_form.ColumnColor(column));
    EXPECT_EQ(m_form.StripRect().width(), 500);
    EXPECT_EQ(m_form.MiddleSquareRect().center(), m_form.rect().center());
}

TEST_F(WhitePointDetector, DraggingAlongTheStripSnapsAndHidesIt)
{
    QTest::mousePress(&m_form, Qt::LeftButton, {}, stripPoint(105));
    // Pressing at column 105 gives 9300 K; moving one column on gives 7500 K, so temperatures step
    // between fixed values.
    EXPECT_EQ(m_form.Temperature(), 9300);
    EXPECT_EQ(label()->text(), QStringLiteral("White point: 9300"));
    // While the button is held the strip is painted black.
    EXPECT_EQ(pixel(stripPoint(300)), QColor(Qt::black));
    checkSquares(105);

    QTest::mouseMove(&m_form, stripPoint(106));
    EXPECT_EQ(m_form.SelectedColumn(), 106);
    EXPECT_EQ(m_form.Temperature(), 7500);

    // These columns sit on both sides of the 50-column edges, where a side square turns black.
    for (int column : {51, 50, 0, 448, 449, 499}) {
        QTest::mouseMove(&m_form, stripPoint(column));
        EXPECT_EQ(m_form.SelectedColumn(), column);
        checkSquares(column);
    }
    // Outside the strip the selection stays.
    QTest::mouseMove(&m_form, stripPoint(520));
    EXPECT_EQ(m_form.SelectedColumn(), 499);

    QTest::mouseRelease(&m_form, Qt::LeftButton, {}, stripPoint(520));
    // Releasing paints the strip again, and moving without a button changes nothing.
    EXPECT_EQ(pixel(stripPoint(300)), m_form.ColumnColor(300));
    QTest::mouseMove(&m_form, stripPoint(200));
    EXPECT_EQ(m_form.SelectedColumn(), 499);
}

TEST_F(WhitePointDetector, TheMiddleSquareAndOKCloseWithOK)
{
    QTest::mouseClick(&m_form, Qt::LeftButton, {}, stripPoint(200));
    // Clicking the middle square accepts the dialog with the column's temperature, 6500 K for
    // column 200.
    QTest::mouseClick(&m_form, Qt::LeftButton, {}, m_form.MiddleSquareRect().center());
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
    EXPECT_EQ(m_form.Temperature(), 6500);

    m_form.show();
    // The OK button also accepts, after the form is shown again.
    QTest::mouseClick(m_form.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
}

TEST_F(WhitePointDetector, EscapeCancels)
{
    QTest::keyClick(&m_form, Qt::Key_Escape);
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_form.result(), QDialog::Rejected);
}

} // namespace
