/*
 * Checks that loading each edit tab's built-in desktop layout shows, docks and places the ten tool
 * windows of kOriginal as that table gives them. SetUp makes one floating window per table row,
 * each test loads a layout through LoadDesktop and then compares every window, or the tab host it
 * is docked in, against the table. A row's left value is a distance from the work area's right
 * edge, turned into an x coordinate by leftOf. The same source builds both the one-screen and the
 * two-screen test, and the screen-bound expectations switch on TW_TWO_SCREENS.
 */
#include "ToolWindowTest.h"

#include "DesktopIni.h"
#include "Desktops.h"
#include "TabHostForm.h"

#include <QGuiApplication>
#include <QScreen>

#include <map>

// Compiled into the one-screen and the two-screen test programs under different names.
#ifdef TW_TWO_SCREENS
#define LAYOUTS BuiltInLayoutsOnTwoScreens
#else
#define LAYOUTS BuiltInLayoutsOnOneScreen
#endif

namespace {

// One window's expected placement: height, top and width in pixels, and left as a distance back
// from the right edge of the work area, which leftOf converts.
struct Row
{
    const char *name;
    int height, left, top, width;
};

// Resource 2002; the other two differ only in the rows patched below.
const Row kOriginal[] = {
    {"toolWndColorPreview", 350, 1331, 272, 319}, {"toolWndZonepic", 244, 399, 120, 389},
    {"toolWndAlbums", 325, 400, 368, 391},        {"toolWndHistory", 177, 1296, 133, 292},
    {"toolWndColor", 339, 1296, 347, 291},        {"toolWndTools", 148, 1799, 255, 54},
    {"toolWndMyColors", 325, 1727, 268, 365},     {"toolWndHarmonies", 325, 400, 368, 391},
    {"toolWndIndustry", 325, 400, 368, 391},      {"PixelSelectorDlg", 245, 1737, 126, 312},
};

class LAYOUTS : public ToolWindowTest
{
protected:
    // Every window starts at (10, 10) sized 120 x 90, which matches no table row, so a window the
    // layout failed to place fails expectPlaced.
    void SetUp() override
    {
        ToolWindowTest::SetUp();
        for (const Row &row : kOriginal)
            windows[row.name] = makeWindow(row.name, QRect(10, 10, 120, 90));
    }

    // The left edge a layout's distance from the work area's right edge gives here.
    static int leftOf(int distance)
    {
        const int width = QGuiApplication::primaryScreen()->availableGeometry().width();
        // Clamped at zero: on a 1280-wide work area a distance of 399 gives 881, but 1331 gives
        // -51 and so 0.
        return std::max(width - distance, 0);
    }

    void expectPlaced(const Row &row)
    {
        SCOPED_TRACE(row.name);
        const TDockingForm *window = windows.at(row.name);
        // A docked window's own position is relative to its host, so the host's geometry is what
        // the layout placed.
        const QWidget *placed = window->IsDocked() ? static_cast<const QWidget *>(window->HostDockSite()) : window;
        // A rolled-up host is only a caption high (see ColorizeShowsTheLibraryHostRolledUp), so
        // its restore height is compared with the table instead.
        const int height = window->IsDocked() && window->HostDockSite()->Minimized()
                               ? window->HostDockSite()->RestoreHeight()
                               : placed->height();
        EXPECT_EQ(QRect(placed->x(), placed->y(), placed->width(), height),
                  QRect(leftOf(row.left), row.top, row.width, row.height));
    }

    // Names come out in kOriginal order, so the expected lists in the tests must follow the
    // table's order.
    QStringList shownWindows() const
    {
        QStringList shown;
        for (const Row &row : kOriginal) {
            if (windows.at(row.name)->GetAvailable())
                shown.append(row.name);
        }
        return shown;
    }

    // Keyed by window name; the fixture's TearDown deletes the windows, not this map.
    std::map<QString, TDockingForm *> windows;
};

TEST_F(LAYOUTS, ScreensAreTheConfiguredOnes)
{
#ifdef TW_TWO_SCREENS
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    // The second screen starts at x = 1280, just past the primary work area's right edge, which
    // AWindowWithoutLeftStartsAtTheRightEdgeOfTheWorkArea relies on.
    EXPECT_EQ(QGuiApplication::screens().at(1)->geometry(), QRect(1280, 0, 1680, 1050));
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
#else
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
#endif
}

TEST_F(LAYOUTS, OriginalHidesEveryWindowAndDocksTheTwoLibraryWindows)
{
    LoadDesktop(DesktopFileForEditTab(0));
    EXPECT_TRUE(shownWindows().isEmpty());
    TTabHostForm *host = windows["toolWndHarmonies"]->HostDockSite();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->objectName(), QStringLiteral("TabHostForm"));
    // The order of the docked windows is part of the expectation: Harmonies is the first tab,
    // Industry the second.
    EXPECT_EQ(host->DockedWindows(),
              (QList<TBaseToolWindowForm *>{windows["toolWndHarmonies"], windows["toolWndIndustry"]}));
    EXPECT_FALSE(host->IsShown());
    EXPECT_FALSE(host->Minimized());
    for (const Row &row : kOriginal)
        expectPlaced(row);
}

TEST_F(LAYOUTS, PrepareShowsTheAreasAndTheToolPaletteOnly)
{
    LoadDesktop(DesktopFileForEditTab(1));
    EXPECT_EQ(shownWindows(), (QStringList{"toolWndZonepic", "toolWndTools"}));
    // Each row is copied, so patching the Tools row for this layout leaves kOriginal unchanged for
    // the other tests.
    for (Row row : kOriginal) {
        if (QByteArray(row.name) == "toolWndTools") {
            row.left = 460;
            row.top = 120;
        }
        expectPlaced(row);
    }
}

TEST_F(LAYOUTS, ColorizeShowsTheLibraryHostRolledUp)
{
    LoadDesktop(DesktopFileForEditTab(2));
    EXPECT_EQ(shownWindows(), (QStringList{"toolWndZonepic", "toolWndAlbums", "toolWndHarmonies", "toolWndIndustry"}));
    TTabHostForm *host = windows["toolWndIndustry"]->HostDockSite();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(host->Minimized());
    EXPECT_EQ(host->height(), TBaseToolWindowForm::CaptionHeight());
    for (Row row : kOriginal) {
        if (QByteArray(row.name) == "toolWndAlbums")
            row = {"toolWndAlbums", 319, 399, 404, 391};
        expectPlaced(row);
    }
    host->SetMinimized(false);
    EXPECT_EQ(host->height(), 325);
}

TEST_F(LAYOUTS, AWindowWithoutLeftStartsAtTheRightEdgeOfTheWorkArea)
{
    const QString path = tempPath("noleft.dst");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A section with Top, Width and Height but no Left, in CRLF lines like a saved desktop file.
    file.write("[toolWndHistory]\r\nTop=100\r\nWidth=200\r\nHeight=150\r\n");
    file.close();
    LoadDesktop(path);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
#ifdef TW_TWO_SCREENS
    // The right edge of the primary work area is the left edge of the second screen.
    EXPECT_EQ(windows["toolWndHistory"]->pos(), QPoint(area.right() + 1, 100));
#else
    // Off every screen: pulled back until its title bar can be grabbed.
    EXPECT_EQ(windows["toolWndHistory"]->pos(), QPoint(area.right() + 1 - 40, 100));
#endif
}

#ifdef TW_TWO_SCREENS
// With the main window on the second screen, the layout's distances are taken from that
// screen's work area: the palettes open beside the main window, and saved there, the
// layout keeps its distances.
TEST_F(LAYOUTS, ThePalettesArePlacedOnTheScreenOfTheMainWindow)
{
    // x = 1400 lies on the second screen, which begins at 1280; the assertion below ensures the
    // owner's centre really is there before the layout is read.
    owner()->move(1400, 100);
    const QRect area = QGuiApplication::screens().at(1)->availableGeometry();
    ASSERT_EQ(QGuiApplication::screenAt(owner()->frameGeometry().center()), QGuiApplication::screens().at(1));
    LoadDesktop(DesktopFileForEditTab(2));
    for (const Row &row : kOriginal) {
        SCOPED_TRACE(row.name);
        const TDockingForm *window = windows.at(row.name);
        const QWidget *placed = window->IsDocked() ? static_cast<const QWidget *>(window->HostDockSite()) : window;
        // Albums takes 399 in this layout, as the patched row in
        // ColorizeShowsTheLibraryHostRolledUp also shows.
        const int distance = QByteArray(row.name) == "toolWndAlbums" ? 399 : row.left;
        EXPECT_EQ(placed->x(), area.right() + 1 - distance);
    }
    EXPECT_TRUE(QGuiApplication::screens().at(1)->geometry().contains(windows["toolWndZonepic"]->geometry()));

    const QString path = tempPath("Colorize.dst");
    SaveDesktop(path);
    const TDesktopIni saved = TDesktopIni::ReadFile(path);
    // Saving converts positions back into distances from the same work area, so the loaded values
    // 399 and 1331 come back unchanged.
    EXPECT_EQ(saved.ReadInteger("toolWndZonepic", "Left", -1), 399);
    EXPECT_EQ(saved.ReadInteger("toolWndColorPreview", "Left", -1), 1331);
}
#endif

} // namespace
