/*
 * Tests for TPixelSelectorDlg, driven through a fake screen reader instead of the real screen. On
 * each Timer1Timer call the dialog grabs a rectangle centred on the pointer, sized by the slider,
 * and draws it magnified into a fixed 138x119 image with an optional crosshair. The dropper button
 * picks colours while it is held, the copy action puts the QOR code on the clipboard, and Apply
 * hands the picked colour to a hook.
 */
#include "PixelSelectorDlg.h"

#include "ColorManager.h"
#include "ScreenReader.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <vector>

namespace {

// A 400 x 300 screen whose pixel (x, y) is (x, y, 77); records what is read.
class FakeScreen : public TScreenReader
{
public:
    // The pointer, the log of reads and the failure flag are held through shared pointers, so the
    // fixture can still steer and inspect them after the dialog takes ownership of the fake.
    QPoint cursorPos() const override { return *pointer; }
    QImage grab(const QRect &rect) const override
    {
        reads->push_back(rect);
        // An empty image stands for a failed screen read.
        if (*broken)
            return QImage();
        QImage image(rect.size(), QImage::Format_RGB32);
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x)
                image.setPixel(x, y, qRgb((rect.x() + x) & 0xFF, (rect.y() + y) & 0xFF, 77));
        }
        return image;
    }

    std::shared_ptr<QPoint> pointer = std::make_shared<QPoint>(200, 150);
    std::shared_ptr<std::vector<QRect>> reads = std::make_shared<std::vector<QRect>>();
    std::shared_ptr<bool> broken = std::make_shared<bool>(false);
};

class PixelSelectorTest : public ::testing::Test
{
protected:
    PixelSelectorTest()
    {
        // The shared pointers are copied out before the fake is moved into the dialog, because the
        // fake cannot be reached afterwards.
        auto fake = std::make_unique<FakeScreen>();
        pointer = fake->pointer;
        reads = fake->reads;
        broken = fake->broken;
        dialog = std::make_unique<TPixelSelectorDlg>(nullptr, std::move(fake));
    }

    std::shared_ptr<QPoint> pointer;
    std::shared_ptr<std::vector<QRect>> reads;
    std::shared_ptr<bool> broken;
    std::unique_ptr<TPixelSelectorDlg> dialog;
};

TEST_F(PixelSelectorTest, TheSliderSetsTheSourceAroundThePointer)
{
    EXPECT_EQ(dialog->objectName(), QStringLiteral("PixelSelectorDlg"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Color Grabber"));
    EXPECT_EQ(dialog->Slider->value(), 4);
    // Source sizes for slider positions 1 to 4. For example, position 4 reads 16x14, starting at
    // (200-8, 150-7) = (192, 143).
    const QSize sizes[] = {{68, 58}, {34, 28}, {22, 18}, {16, 14}};
    for (int p = 1; p <= 4; ++p) {
        dialog->Slider->setValue(p);
        reads->clear();
        dialog->Timer1Timer();
        ASSERT_EQ(reads->size(), 1u);
        EXPECT_EQ(reads->front().size(), sizes[p - 1]) << p;
        const QSize size = sizes[p - 1];
        EXPECT_EQ(reads->front(), QRect(QPoint(200 - size.width() / 2, 150 - size.height() / 2), size));
        // The magnified image keeps one size at every zoom.
        EXPECT_EQ(dialog->Magnified().size(), QSize(138, 119));
    }
}

TEST_F(PixelSelectorTest, TheCrosshairLeavesOutItsEndPixels)
{
    // At the default slider value the crosshair runs along row 59 over columns 35..102 and along
    // column 69 over rows 30..87, leaving out the pixel at each end.
    dialog->Timer1Timer();
    const QImage &image = dialog->Magnified();
    const QRgb black = qRgb(0, 0, 0);
    for (int x = 35; x <= 102; ++x)
        ASSERT_EQ(image.pixel(x, 59), black) << x;
    EXPECT_NE(image.pixel(34, 59), black);
    EXPECT_NE(image.pixel(103, 59), black);
    for (int y = 30; y <= 87; ++y)
        ASSERT_EQ(image.pixel(69, y), black) << y;
    EXPECT_NE(image.pixel(69, 29), black);
    EXPECT_NE(image.pixel(69, 88), black);

    // Without the crosshair, and after a failed read the last picture stays.
    dialog->cbSrediste->setChecked(false);
    dialog->Timer1Timer();
    EXPECT_NE(dialog->Magnified().pixel(69, 59), black);
    const QImage last = dialog->Magnified();
    *broken = true;
    dialog->Timer1Timer();
    EXPECT_EQ(dialog->Magnified(), last);
}

TEST_F(PixelSelectorTest, TheDropperPicksThePixelAboveLeftOfThePointerWhileHeld)
{
    // The caption starts as string 1076 and changes while the button is held down.
    EXPECT_EQ(dialog->SpeedButtonDropper->text(), LoadStr(1076));
    dialog->show();
    QTest::mousePress(dialog->SpeedButtonDropper, Qt::LeftButton);
    EXPECT_TRUE(dialog->FDropperDown);
    EXPECT_TRUE(dialog->FPicking);
    EXPECT_EQ(dialog->SpeedButtonDropper->text(), QStringLiteral("Release When Ready"));
    *pointer = QPoint(31, 21);
    QTest::mouseMove(dialog->SpeedButtonDropper, QPoint(5, 5));
    // The pointer at (31, 21) picks the colour of pixel (30, 20), one pixel up and one to the
    // left.
    EXPECT_EQ(dialog->PickedColor(), TColor::fromRgb(30, 20, 77));
    QString code;
    TColorManager::TColortoQOR(TColor::fromRgb(30, 20, 77), code, true);
    EXPECT_EQ(dialog->lblQOR->text(), code);

    QTest::mouseRelease(dialog->SpeedButtonDropper, Qt::LeftButton);
    EXPECT_FALSE(dialog->FDropperDown);
    EXPECT_FALSE(dialog->FPicking);
    EXPECT_EQ(dialog->SpeedButtonDropper->text(), QStringLiteral("Press and Hold"));
    *pointer = QPoint(60, 60);
    // After release, moving the pointer no longer changes the picked colour.
    QTest::mouseMove(dialog->SpeedButtonDropper, QPoint(6, 6));
    EXPECT_EQ(dialog->PickedColor(), TColor::fromRgb(30, 20, 77));

    dialog->EditCopy1->trigger();
    // Copy puts the picked colour's QOR code on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
}

TEST_F(PixelSelectorTest, ApplyWaitsForItsHookAndHandsOverThePickedColour)
{
    // Apply starts disabled. It is enabled once a hook and a picked colour have been given, and
    // clicking it passes that colour to the hook.
    EXPECT_FALSE(dialog->ButtonSetColor->isEnabled());
    TColor applied(0);
    dialog->SetApplyColor([&applied](TColor color) { applied = color; });
    dialog->SetPickedColor(TColor::fromRgb(1, 2, 3));
    ASSERT_TRUE(dialog->ButtonSetColor->isEnabled());
    dialog->ButtonSetColor->click();
    EXPECT_EQ(applied, TColor::fromRgb(1, 2, 3));
}

} // namespace
