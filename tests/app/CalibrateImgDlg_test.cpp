/*
 * Drives the calibration dialog the way a user would: simulated mouse drags on its image viewer,
 * then a typed dimension, a unit and a click on OK. The checks cover the measured segment, the
 * size labels, the state of the OK button, the recorded warning and error messages, and the scale
 * the dialog writes through the pointer it was given. Only a dimension above zero, together with a
 * segment, produces a scale and closes the dialog. ScaleOf is also checked on its own as a pure
 * function.
 */
#include "CalibrateImgDlg.h"

#include "ImageViewer.h"
#include "StringTable.h"
#include "UserInterfaceRecorder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

class CalibrateImgDlgTest : public ::testing::Test
{
protected:
    // Every test starts with the dialog shown and the viewer at zoom 100, so a drag across N
    // widget pixels covers N picture pixels, as the 200-pixel width in the first test shows.
    CalibrateImgDlgTest()
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        dialog.ImageViewer1->SetBitmap(picture);
        dialog.resize(700, 560);
        dialog.show();
        dialog.ImageViewer1->SetZoom(100.0);
    }

    // The move to the midpoint gives the viewer motion while the button is held, before the last
    // move and the release.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(dialog.ImageViewer1, Qt::LeftButton, {}, from);
        QTest::mouseMove(dialog.ImageViewer1, (from + to) / 2);
        QTest::mouseMove(dialog.ImageViewer1, to);
        QTest::mouseRelease(dialog.ImageViewer1, Qt::LeftButton, {}, to);
    }
    // Unit index 0 is feet and index 1 is metres, as the scales expected by the tests show.
    void ok(const QString &dimension, int unit)
    {
        dialog.edtDimension->setText(dimension);
        dialog.cbUoM->setCurrentIndex(unit);
        dialog.btnOK->click();
    }

    // Members are built in the order they are declared, so the recorder exists before the dialog
    // and is destroyed after it, and it captures every message box the dialog raises.
    tw::test::ScopedUserInterfaceRecorder ui;
    // Starts at -1 so a test can tell whether the dialog wrote a scale at all.
    float scale = -1.0f;
    TCalibrateImgDlg dialog{nullptr, &scale};
};

TEST_F(CalibrateImgDlgTest, ADiagonalDragMeasuresItsLongerSideInFeet)
{
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    drag(QPoint(20, 30), QPoint(220, 35));
    // A drag 200 across and 5 down keeps only its longer side, so the segment stays on row 30 and
    // the height reads 0.
    EXPECT_EQ(dialog.Segment(), QLine(20, 30, 220, 30));
    EXPECT_EQ(dialog.lblWidth->text(), QStringLiteral("200"));
    EXPECT_EQ(dialog.lblHeight->text(), QStringLiteral("0"));
    ASSERT_TRUE(dialog.btnOK->isEnabled());
    ok(QStringLiteral("10"), 0);
    // 10 feet over 200 pixels gives 0.05 feet per pixel.
    EXPECT_EQ(scale, 0.05f);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CalibrateImgDlgTest, MetresAreTurnedIntoFeet)
{
    // 2 across and 100 down keeps the vertical side, so the length is 100.
    drag(QPoint(50, 20), QPoint(52, 120));
    EXPECT_EQ(dialog.SegmentLength(), 100);
    ok(QStringLiteral("3"), 1);
    // The expected value is the single-precision result of the dialog's metre-to-foot conversion
    // for 3 metres over 100 pixels.
    EXPECT_EQ(scale, 0.0984250009f);
}

TEST_F(CalibrateImgDlgTest, TheSegmentIsMeasuredInPicturePixelsAtAnyZoom)
{
    // At zoom 50 each widget pixel spans two picture pixels, so a 100-pixel drag measures 200.
    dialog.ImageViewer1->SetZoom(50.0);
    drag(QPoint(10, 10), QPoint(110, 10));
    EXPECT_EQ(dialog.SegmentLength(), 200);
    EXPECT_EQ(dialog.lblWidth->text(), QStringLiteral("200"));
}

TEST_F(CalibrateImgDlgTest, ADimensionNotAboveZeroOrNotANumberKeepsTheDialogOpen)
{
    drag(QPoint(20, 30), QPoint(220, 35));
    // These parse as numbers but are not above zero, so each raises one warning.
    for (const QString &text : {QStringLiteral("0"), QStringLiteral("-2")}) {
        ui->messages.clear();
        ok(text, 0);
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text, LoadStr(1110));
        EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtWarning);
    }
    // Text that is not a finite number, including inf and nan, raises an error message instead of
    // a warning.
    for (const QString &text : {QStringLiteral("ten"), QStringLiteral("inf"), QStringLiteral("nan")}) {
        ui->messages.clear();
        ok(text, 0);
        ASSERT_EQ(ui->messages.size(), 1u) << text.toStdString();
        EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
    }
    // A rejected OK leaves the scale untouched and keeps the dialog open.
    EXPECT_EQ(scale, -1.0f);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CalibrateImgDlgTest, APressAloneOrClearLeavesOKDisabled)
{
    // A click without movement leaves a segment of length zero, which is not enough to enable OK.
    QTest::mouseClick(dialog.ImageViewer1, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(dialog.SegmentLength(), 0);
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    drag(QPoint(20, 30), QPoint(220, 35));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.btnClear->click();
    EXPECT_FALSE(dialog.Segment());
    EXPECT_FALSE(dialog.btnOK->isEnabled());
}

TEST(CalibrateImgDlgScale, ScaleIsSinglePrecisionFeetPerPixel)
{
    // ScaleOf takes the dimension, whether it is in metres, and the length in pixels, and gives a
    // single-precision value in feet per pixel.
    EXPECT_EQ(TCalibrateImgDlg::ScaleOf(10, false, 200), 0.05f);
    EXPECT_EQ(TCalibrateImgDlg::ScaleOf(3, true, 100), 0.0984250009f);
    // A zero dimension, a zero length or NaN each give a result that tests false.
    EXPECT_FALSE(TCalibrateImgDlg::ScaleOf(0, false, 100));
    EXPECT_FALSE(TCalibrateImgDlg::ScaleOf(5, false, 0));
    EXPECT_FALSE(TCalibrateImgDlg::ScaleOf(std::nan(""), false, 100));
}

} // namespace
