/*
 * Tests TDesktopSwitcher with ten hidden tool windows. SwitchDesktop changes mode (1 and 2 here),
 * saves the layout of the mode it leaves, and loads the one it enters. TogglePalettes hides all
 * windows and saves, then shows them again with the given mode's layout. The layout files are read
 * back from DesktopFolder through TDesktopIni, and which windows are shown is taken from
 * GetAvailable.
 */
#include "ToolWindowTest.h"

#include "DesktopIni.h"
#include "DesktopSwitcher.h"
#include "Desktops.h"

#include <QDir>
#include <QFile>

#include <map>

namespace {

// The order here is the order shown() reports in, so the expected lists below follow it.
const char *const kWindows[] = {"toolWndColorPreview", "toolWndZonepic",  "toolWndAlbums",
                                "toolWndHistory",      "toolWndColor",    "toolWndTools",
                                "toolWndMyColors",     "toolWndHarmonies", "toolWndIndustry",
                                "PixelSelectorDlg"};

class DesktopSwitcherTest : public ToolWindowTest
{
protected:
    void SetUp() override
    {
        ToolWindowTest::SetUp();
        for (const char *name : kWindows)
            windows[name] = makeWindow(QLatin1String(name), QRect(10, 10, 120, 90), false);
    }

    // Names of the windows whose GetAvailable is true, in kWindows order.
    QStringList shown() const
    {
        QStringList names;
        for (const char *name : kWindows) {
            if (windows.at(name)->GetAvailable())
                names.append(QLatin1String(name));
        }
        return names;
    }

    static QString file(const QString &name) { return QDir(DesktopFolder()).filePath(name); }

    static int savedTop(const QString &name, const QString &section)
    {
        // ReadFile throws on a missing file, so the -1 default covers only a missing key in a file
        // that exists.
        return TDesktopIni::ReadFile(file(name)).ReadInteger(section, QStringLiteral("Top"), -1);
    }

    static bool savedVisible(const QString &name, const QString &section)
    {
        return TDesktopIni::ReadFile(file(name)).ReadBool(section, QStringLiteral("Visible"), false);
    }

    std::map<QString, TDockingForm *> windows;
    TDesktopSwitcher switcher;
};

// In kWindows order, to compare equal with shown().
const QStringList kPrepareWindows{QStringLiteral("toolWndZonepic"), QStringLiteral("toolWndTools")};
const QStringList kColorizeWindows{QStringLiteral("toolWndZonepic"), QStringLiteral("toolWndAlbums"),
                                   QStringLiteral("toolWndHarmonies"), QStringLiteral("toolWndIndustry")};

TEST_F(DesktopSwitcherTest, PrepareShowsOnlyTheAreasWindowAndTheToolbox)
{
    switcher.SwitchDesktop(1);
    EXPECT_EQ(shown(), kPrepareWindows);
    EXPECT_EQ(switcher.DesktopMode(), 1);
    // The first switch creates the mode's file in the desktop folder.
    EXPECT_TRUE(QFile::exists(file(PrepareDesktopFile)));
}

TEST_F(DesktopSwitcherTest, TheStartUpLayoutIsNotSavedButLaterOnesAre)
{
    switcher.SwitchDesktop(1);
    // The first switch saves nothing for the layout it leaves.
    EXPECT_FALSE(QFile::exists(file(OriginalDesktopFile)));
    windows.at("toolWndZonepic")->move(40, 321);
    // Leaving Prepare saves its layout, with the window at Top 321.
    switcher.SwitchDesktop(2);
    EXPECT_EQ(shown(), kColorizeWindows);
    EXPECT_EQ(savedTop(PrepareDesktopFile, QStringLiteral("toolWndZonepic")), 321);

    // Back in Prepare the window is where it was left.
    switcher.SwitchDesktop(1);
    EXPECT_EQ(windows.at("toolWndZonepic")->y(), 321);
    // The same mode again changes nothing.
    windows.at("toolWndZonepic")->move(40, 400);
    switcher.SwitchDesktop(1);
    EXPECT_EQ(windows.at("toolWndZonepic")->y(), 400);
}

TEST_F(DesktopSwitcherTest, HidingSavesAndShowingLoadsTheLayoutOfTheModeCurrentThen)
{
    switcher.SwitchDesktop(1);
    windows.at("toolWndTools")->move(40, 222);
    // Hiding saves the current Prepare layout, with Tools at Top 222.
    switcher.TogglePalettes(1, owner());
    EXPECT_TRUE(switcher.PalettesHidden());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(savedTop(PrepareDesktopFile, QStringLiteral("toolWndTools")), 222);

    // The main window switched to Colorize meanwhile without loading a layout.
    switcher.TogglePalettes(2, owner());
    EXPECT_FALSE(switcher.PalettesHidden());
    EXPECT_EQ(shown(), kColorizeWindows);
    EXPECT_EQ(switcher.DesktopMode(), 2);
    EXPECT_FALSE(switcher.FirstDesktopSwitch());
    // Showing saved nothing over the Prepare layout.
    EXPECT_EQ(savedTop(PrepareDesktopFile, QStringLiteral("toolWndTools")), 222);

    // And the next switch saves the Colorize layout.
    windows.at("toolWndAlbums")->move(40, 333);
    // Leaving Colorize now saves its layout, with Albums at Top 333.
    switcher.SwitchDesktop(1);
    EXPECT_EQ(savedTop(ColorizeDesktopFile, QStringLiteral("toolWndAlbums")), 333);
    EXPECT_EQ(shown(), kPrepareWindows);
}

// Windows hidden only by TogglePalettes are saved as visible; a window the user hid while the
// palettes were shown is saved as not visible.
TEST_F(DesktopSwitcherTest, ClosingWithThePalettesHiddenKeepsTheModesLayout)
{
    switcher.SwitchDesktop(1);
    switcher.TogglePalettes(1, owner());
    // The palettes are hidden at this point, yet both Prepare windows are written as visible.
    switcher.SaveOnClose();
    EXPECT_TRUE(savedVisible(PrepareDesktopFile, QStringLiteral("toolWndZonepic")));
    EXPECT_TRUE(savedVisible(PrepareDesktopFile, QStringLiteral("toolWndTools")));

    switcher.TogglePalettes(1, owner());
    // Hidden by hand, with the palettes shown, so the save records it as not visible.
    windows.at("toolWndTools")->hide();
    switcher.SaveOnClose();
    EXPECT_TRUE(savedVisible(PrepareDesktopFile, QStringLiteral("toolWndZonepic")));
    EXPECT_FALSE(savedVisible(PrepareDesktopFile, QStringLiteral("toolWndTools")));
}

} // namespace
