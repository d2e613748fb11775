/*
 * Drives the paint-calculator dialog through its number edits, unit and surface radio buttons and
 * source combo, checking the figures it shows. The fixture sets the default locale to US English,
 * so numbers are formatted as in the expected texts, and restores the C locale afterwards. Its
 * host is a 300 x 200 picture to which a test may add areas before the dialog is built. A scale of
 * -1 is what the tests pass for a picture without a scale.
 */
#include "PaintCalcuWzd.h"

#include "FakePictureHost.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

class PaintCalcuWzdTest : public testing::Test
{
protected:
    PaintCalcuWzdTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~PaintCalcuWzdTest() override { QLocale::setDefault(QLocale::c()); }

    void typeWall(TPaintCalcuWzd &dialog, const char *w, const char *h)
    {
        // Each edit is cleared first so the typed digits are not appended to its starting text.
        dialog.edtW1->clear();
        QTest::keyClicks(dialog.edtW1, QLatin1String(w));
        dialog.edtH1->clear();
        QTest::keyClicks(dialog.edtH1, QLatin1String(h));
    }

    FakePictureHost host{QSize(300, 200)};
};

TEST_F(PaintCalcuWzdTest, NumberEditsTakeDigitsOnly)
{
    double scale = -1;
    TPaintCalcuWzd dialog(nullptr, &scale, &host);
    QTest::keyClicks(dialog.edtW1, QStringLiteral("a"));
    // A letter is refused, leaving the edit's starting 0.
    EXPECT_EQ(dialog.edtW1->text(), QStringLiteral("0"));
    dialog.edtH1->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("12a"));
    dialog.edtH1->paste();
    // A pasted text containing any non-digit is refused as a whole, so the cleared edit stays
    // empty.
    EXPECT_EQ(dialog.edtH1->text(), QString());
    // An empty edit counts as 0.
    QTest::keyClicks(dialog.edtW1, QStringLiteral("5"));
    // Width becomes 05 while height is empty and counts as 0, so the total area is 0.
    EXPECT_EQ(dialog.edtTotalArea->text(), QStringLiteral("0"));
}

TEST_F(PaintCalcuWzdTest, AWallAndADoorGiveThePaintInGallonsAndInLitres)
{
    double scale = -1;
    TPaintCalcuWzd dialog(nullptr, &scale, &host);
    typeWall(dialog, "10", "8");
    QTest::keyClicks(dialog.edtSingleDoors, QStringLiteral("1"));
    // The door edit starts at 0 and the key is appended.
    EXPECT_EQ(dialog.edtSingleDoors->text(), QStringLiteral("01"));
    // 10 x 8 = 80 sq ft; one single door takes 20, leaving 60, and 0.15 gallons means 400 sq ft
    // per gallon for the default surface.
    EXPECT_EQ(dialog.edtTotalArea->text(), QStringLiteral("80"));
    EXPECT_EQ(dialog.edtNotPainted->text(), QStringLiteral("20"));
    EXPECT_EQ(dialog.edtPaintingArea->text(), QStringLiteral("60"));
    EXPECT_EQ(dialog.edtPaintRequired->text(), QStringLiteral("0.15"));
    EXPECT_FLOAT_EQ(dialog.PaintAmount, 0.15f);

    dialog.rbMetric->click();
    // In metric the door counts 2 sq. m. and the labels switch to square metres and litres.
    EXPECT_EQ(dialog.edtNotPainted->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.edtPaintingArea->text(), QStringLiteral("79"));
    EXPECT_EQ(dialog.edtPaintRequired->text(), QStringLiteral("8.00"));
    EXPECT_EQ(dialog.lblSingleDoors->text(), QStringLiteral("@ 2 sq. m."));
    EXPECT_EQ(dialog.lblSmooth->text(), QStringLiteral("9 sq. m./litres"));
    EXPECT_EQ(dialog.lblCustom->text(), QStringLiteral("sq. m./litres"));

    dialog.rbFeet->click();
    // Back in feet, the door's label and the coverage labels return to square feet and gallons.
    EXPECT_EQ(dialog.lblSingleDoors->text(), QStringLiteral("@ 20 sq. ft."));
    EXPECT_EQ(dialog.lblHeavy->text(), QStringLiteral("100 sq. ft./gallons"));

    EXPECT_FALSE(dialog.edtCustom->isEnabled());
    dialog.rbCustom->click();
    EXPECT_TRUE(dialog.edtCustom->isEnabled());
    // The custom coverage edit is enabled only with the custom surface; while it is empty the
    // paint comes out 0.00.
    EXPECT_EQ(dialog.edtPaintRequired->text(), QStringLiteral("0.00"));
}

TEST_F(PaintCalcuWzdTest, PictureAreasAreTickedAndAUnitSwitchClearsTheTicks)
{
    host.addRectArea(QStringLiteral("Area 1"), QRect(10, 10, 200, 100), false);
    // 0.05 passed through float, as the picture-scale dialog stores it.
    double scale = double(0.05f);
    TPaintCalcuWzd dialog(nullptr, &scale, &host);
    EXPECT_TRUE(dialog.pnlSource->isVisibleTo(&dialog));
    dialog.cbSource->setCurrentIndex(1);
    EXPECT_TRUE(dialog.pnlAreas->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.pnlCustom->isVisibleTo(&dialog));
    ASSERT_EQ(dialog.lbAreas->count(), 1);
    // 200 x 100 pixels at 0.05 ft each: 20000 x 0.0025 = 50 sq ft, plus fifteen percent is 57.5,
    // shown as 57.
    EXPECT_EQ(dialog.lbAreas->item(0)->text(), QStringLiteral("Area 1 (57 sq. ft.)"));
    dialog.lbAreas->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.edtTotalArea->text(), QStringLiteral("57"));
    // 57 / 400 = 0.1425, shown as 0.14.
    EXPECT_EQ(dialog.edtPaintRequired->text(), QStringLiteral("0.14"));

    dialog.rbMetric->click();
    ASSERT_EQ(dialog.lbAreas->count(), 1);
    EXPECT_EQ(dialog.lbAreas->item(0)->text(), QStringLiteral("Area 1 (5 sq. m.)"));
    // Switching units rebuilds the list in square metres and clears the tick.
    EXPECT_EQ(dialog.lbAreas->item(0)->checkState(), Qt::Unchecked);
    dialog.lbAreas->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.edtTotalArea->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.edtPaintRequired->text(), QStringLiteral("1.00"));
}

TEST_F(PaintCalcuWzdTest, PictureAreasWithoutAScaleKeepTheResultsAndAskForTheScale)
{
    host.addRectArea(QStringLiteral("Area 1"), QRect(10, 10, 200, 100), false);
    double scale = -1;
    TPaintCalcuWzd dialog(nullptr, &scale, &host);
    typeWall(dialog, "10", "8");
    ASSERT_EQ(dialog.edtTotalArea->text(), QStringLiteral("80"));
    dialog.cbSource->setCurrentIndex(1);
    EXPECT_TRUE(dialog.pnlAreasStep1->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.pnlAreas->isVisibleTo(&dialog));
    // Without a scale the areas page first asks for one, and the figures from the typed wall stay:
    // 80 sq ft with no door, 80 / 400 = 0.20 gallons.
    EXPECT_EQ(dialog.edtTotalArea->text(), QStringLiteral("80"));
    EXPECT_EQ(dialog.edtPaintRequired->text(), QStringLiteral("0.20"));
}

TEST_F(PaintCalcuWzdTest, TheSourceIsOfferedOnlyWhenThePictureHasAreas)
{
    double scale = -1;
    TPaintCalcuWzd dialog(nullptr, &scale, &host);
    // The host has no areas here, so no source choice is offered.
    EXPECT_FALSE(dialog.pnlSource->isVisibleTo(&dialog));
}

} // namespace
