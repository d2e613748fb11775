/*
 * Checks that, once the system colour resolver is installed, system colour indices resolve to
 * active or disabled roles of the application palette, and that indices with no role are left
 * unresolved and make RGB conversion throw.
 */
#include "SystemColors.h"

#include "ColorManager.h"
#include "ColorManagerException.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

namespace {

TEST(SystemColors, ResolveThroughThePalette)
{
    // The resolver must be installed before any conversion, or system colours would have nothing
    // to resolve through.
    InstallSystemColorResolver();
    const QPalette palette = QGuiApplication::palette();
    struct Case
    {
        int index;
        QColor expected;
    };
    const Case cases[] = {
        {5, palette.color(QPalette::Active, QPalette::Base)},
        {8, palette.color(QPalette::Active, QPalette::Text)},
        {13, palette.color(QPalette::Active, QPalette::Highlight)},
        {15, palette.color(QPalette::Active, QPalette::Button)},
        {17, palette.color(QPalette::Disabled, QPalette::Text)},
    };
    for (const Case &c : cases) {
        // The channels start at -1, so a conversion that left them untouched gives an invalid
        // colour rather than a match.
        int r = -1, g = -1, b = -1;
        TColorManager::TColortoRGB(TColor::systemColor(c.index), r, g, b);
        EXPECT_EQ(QColor(r, g, b), c.expected) << c.index;
    }
    // A system colour converts to a code like the colour it stands for.
    QString viaSystem, viaColour;
    TColorManager::TColortoQOR(TColor::systemColor(15), viaSystem, true);
    TColorManager::TColortoQOR(TColor::fromQRgb(palette.color(QPalette::Button).rgb()), viaColour, true);
    EXPECT_EQ(viaSystem, viaColour);
}

TEST(SystemColors, UnknownIndicesStayUnresolved)
{
    InstallSystemColorResolver();
    for (int index : {25, 31, 1000}) {
        // An index with no palette role comes back as the same system colour, not as a concrete
        // one.
        EXPECT_EQ(SystemColorFromPalette(index), TColor::systemColor(index));
        int r, g, b;
        // With nothing to resolve to, conversion to RGB must throw rather than yield a colour.
        EXPECT_THROW(TColorManager::TColortoRGB(TColor::systemColor(index), r, g, b), EColorManagerException);
    }
}

} // namespace
