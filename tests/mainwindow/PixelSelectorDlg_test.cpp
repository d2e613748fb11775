/*
 * Tests the colour grabber dialog against a fake screen whose pixel colours encode their own
 * coordinates, so every expected colour and read rectangle can be worked out by hand. The fixture
 * hands the fake to the dialog but keeps shared handles to its pointer position, read log and
 * failure switch. This lets tests move the pointer, inspect reads and force failed grabs after the
 * dialog owns the fake. Calling Timer1Timer directly runs one grab-and-magnify cycle. A second,
 * parameterised suite opens the grabber from the View menu, sometimes after loading a stored
 * layout that is far too small, and checks where every control settles.
 */
#include "PixelSelectorDlg.h"

#include "Desktops.h"
#include "MainWindowFixture.h"
#include "frmImage.h"

#include "ColorManager.h"
#include "ScreenReader.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

// A 400 x 300 screen whose pixel (x, y) is (x, y, 77); records what is read.
class FakeScreen : public TScreenReader
{
public:
    QPoint cursorPos() const override { return *pointer; }
    QImage grab(const QRect &rect) const override
    {
        // The rectangle is logged before the failure check, so a failed grab still counts as one
        // read.
        reads->push_back(rect);
        if (*broken)
            return QImage();
        // Red is the screen x and green the screen y, both masked to 8 bits; green wraps for y of
        // 256 and above. For example, a rectangle at (30, 20) gives (30, 20, 77) at its first
        // pixel.
        QImage image(rect.size(), QImage::Format_RGB32);
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x)
                image.setPixel(x, y, qRgb((rect.x() + x) & 0xFF, (rect.y() + y) & 0xFF, 77));
        }
        return image;
    }

    // Held through shared pointers so the fixture's copies stay valid after the fake is moved into
    // the dialog. The pointer starts at the centre of the 400 x 300 screen.
    std::shared_ptr<QPoint> pointer = std::make_shared<QPoint>(200, 150);
    std::shared_ptr<std::vector<QRect>> reads = std::make_shared<std::vector<QRect>>();
    std::shared_ptr<bool> broken = std::make_shared<bool>(false);
};

class PixelSelectorTest : public ::testing::Test
{
protected:
    PixelSelectorTest()
    {
        auto fake = std::make_unique<FakeScreen>();
        // Copied before std::move below, which leaves fake empty.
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
    // Source size for slider values 1 to 4, while the magnified picture stays 138 x 119 for each
    // of them.
    const QSize sizes[] = {{68, 58}, {34, 28}, {22, 18}, {16, 14}};
    for (int p = 1; p <= 4; ++p) {
        dialog->Slider->setValue(p);
        reads->clear();
        dialog->Timer1Timer();
        ASSERT_EQ(reads->size(), 1u);
        EXPECT_EQ(reads->front().size(), sizes[p - 1]) << p;
        const QSize size = sizes[p - 1];
        // The source is centred on the pointer: for value 1, 68 x 58 gives a top left of (200 -
        // 34, 150 - 29) = (166, 121).
        EXPECT_EQ(reads->front(), QRect(QPoint(200 - size.width() / 2, 150 - size.height() / 2), size));
        EXPECT_EQ(dialog->Magnified().size(), QSize(138, 119));
    }
}

TEST_F(PixelSelectorTest, TheCrosshairLeavesOutItsEndPixels)
{
    dialog->Timer1Timer();
    const QImage &image = dialog->Magnified();
    const QRgb black = qRgb(0, 0, 0);
    // Row 59 is black for the 68 pixels from 35 to 102 and column 69 for the 58 rows from 30 to
    // 87. The next pixel beyond each end is checked to be not black.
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
    EXPECT_EQ(dialog->SpeedButtonDropper->text(), LoadStr(1076));
    dialog->show();
    QTest::mousePress(dialog->SpeedButtonDropper, Qt::LeftButton);
    EXPECT_TRUE(dialog->FDropperDown);
    EXPECT_TRUE(dialog->FPicking);
    EXPECT_EQ(dialog->SpeedButtonDropper->text(), QStringLiteral("Release When Ready"));
    *pointer = QPoint(31, 21);
    // The move only triggers picking; the colour comes from the fake's cursor at (31, 21), which
    // yields the pixel one up and one left, (30, 20, 77).
    QTest::mouseMove(dialog->SpeedButtonDropper, QPoint(5, 5));
    EXPECT_EQ(dialog->PickedColor(), TColor::fromRgb(30, 20, 77));
    QString code;
    TColorManager::TColortoQOR(TColor::fromRgb(30, 20, 77), code, true);
    EXPECT_EQ(dialog->lblQOR->text(), code);

    QTest::mouseRelease(dialog->SpeedButtonDropper, Qt::LeftButton);
    EXPECT_FALSE(dialog->FDropperDown);
    EXPECT_FALSE(dialog->FPicking);
    EXPECT_EQ(dialog->SpeedButtonDropper->text(), QStringLiteral("Press and Hold"));
    *pointer = QPoint(60, 60);
    // Once the button is released, moving no longer changes the picked colour.
    QTest::mouseMove(dialog->SpeedButtonDropper, QPoint(6, 6));
    EXPECT_EQ(dialog->PickedColor(), TColor::fromRgb(30, 20, 77));

    dialog->EditCopy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
}

TEST_F(PixelSelectorTest, ApplyWaitsForItsHookAndHandsOverThePickedColour)
{
    // Disabled before an apply hook is set; after the hook and a picked colour it becomes enabled.
    EXPECT_FALSE(dialog->ButtonSetColor->isEnabled());
    TColor applied(0);
    dialog->SetApplyColor([&applied](TColor color) { applied = color; });
    dialog->SetPickedColor(TColor::fromRgb(1, 2, 3));
    ASSERT_TRUE(dialog->ButtonSetColor->isEnabled());
    dialog->ButtonSetColor->click();
    EXPECT_EQ(applied, TColor::fromRgb(1, 2, 3));
}

// The least size a layout gives a control: its minimum size where one is set (the
// magnifier's is fixed, whatever its picture and frame hint), else its hint.
QSize smallestSize(const QWidget *control)
{
    // A zero component means no minimum was set on that axis, so the hint for that axis is used.
    const QSize set = control->minimumSize(), hint = control->minimumSizeHint();
    return {set.width() > 0 ? set.width() : hint.width(), set.height() > 0 ? set.height() : hint.height()};
}

// The grabber as the View menu opens it: at the size of the layout, or larger where
// the layout's size would squeeze its controls.
class ColorGrabberLayoutTest : public MainWindowFixture, public ::testing::WithParamInterface<QSize>
{
};

TEST_P(ColorGrabberLayoutTest, OpensWithEveryControlWholeAndApart)
{
    makeMainWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Lets the first layout finish before a stored desktop resizes the window.
    QCoreApplication::sendPostedEvents(); // the first show's layout
    if (GetParam().isValid()) {
        const QString path = QDir(DesktopFolder()).filePath(QStringLiteral("small.dst"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Visible=0 leaves opening the grabber to the menu action below, at the stored size.
        file.write(QStringLiteral("[PixelSelectorDlg]\r\nMinimized=0\r\nHeight=%1\r\nLeft=900\r\nTop=100\r\n"
                                  "Width=%2\r\nVisible=0\r\n")
                       .arg(GetParam().height())
                       .arg(GetParam().width())
                       .toLatin1());
        file.close();
        LoadDesktop(path);
    }
    // Opening through the menu is what sets the global PixelSelectorDlg.
    window->ViewColorGrabber1->trigger();
    TPixelSelectorDlg *grabber = PixelSelectorDlg;
    ASSERT_TRUE(grabber);
    ASSERT_TRUE(grabber->isVisible());
    QCoreApplication::processEvents();
    // A colour gives lblQOR a code whose width the layout must make room for.
    grabber->SetPickedColor(TColor::fromRgb(40, 90, 160));
    EXPECT_FALSE(grabber->lblQOR->text().isEmpty());

    QToolButton *copy = nullptr;
    // The copy button is found through its default action.
    for (QToolButton *button : grabber->findChildren<QToolButton *>()) {
        if (button->defaultAction() == grabber->EditCopy1)
            copy = button;
    }
    ASSERT_TRUE(copy);
    const QList<QWidget *> controls = {grabber->SpeedButtonDropper, grabber->lblQOR, copy, grabber->PanelColorPreview,
                                       grabber->ButtonSetColor, grabber->Slider, grabber->Image1, grabber->cbSrediste};
    // The layout takes the code's width and the window's new size over a few turns of
    // the event loop; what is checked below is where it settles.
    static_cast<void>(QTest::qWaitFor([&] {
        return std::all_of(controls.begin(), controls.end(), [](const QWidget *control) {
            const QSize least = smallestSize(control);
            return control->width() >= least.width() && control->height() >= least.height();
        });
    }));
    QList<QRect> placed;
    for (QWidget *control : controls) {
        // Mapped into grabber coordinates so that rectangles of controls with different parents
        // can be compared.
        const QRect at(control->mapTo(grabber, QPoint()), control->size());
        placed.append(at);
        EXPECT_TRUE(control->isVisible()) << control->metaObject()->className();
        EXPECT_TRUE(grabber->rect().contains(at)) << control->metaObject()->className();
        EXPECT_GE(at.height(), smallestSize(control).height()) << control->metaObject()->className();
        EXPECT_GE(at.width(), smallestSize(control).width()) << control->metaObject()->className();
    }
    // Each pair is compared once, with j always after i.
    for (qsizetype i = 0; i < placed.size(); ++i) {
        for (qsizetype j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].intersects(placed[j])) << i << " overlaps " << j;
    }
    EXPECT_GE(grabber->PanelColorPreview->height(), 24);
}

// The built-in layout's size, and a stored layout far too small.
INSTANTIATE_TEST_SUITE_P(Layouts, ColorGrabberLayoutTest, ::testing::Values(QSize(), QSize(60, 40)));

} // namespace
