/*
 * Tests saving and loading window layouts on a single 1680 by 1050 screen. SaveDesktop writes one
 * section per tool window, named "window@host" for docked ones, and stores Left as the distance
 * from the screen's right edge: a window at x 384 is saved as 1680 - 384 = 1296. LoadDesktop first
 * removes the existing hosts, then rebuilds them from the file, clamps each window's bounds to
 * stay usable, and sets DesktopLoading while tree views reload. The file tests cover damaged and
 * crafted files, and the three built-in layouts written from resources 2002 to 2004.
 */
#include "ToolWindowTest.h"

#include "TestFiles.h"
#include "DesktopIni.h"
#include "Desktops.h"
#include "Exception.h"
#include "QORTreeView.h"
#include "TabHostForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {

// Picks the tab hosts out of the list of all tool windows.
QList<TTabHostForm *> hosts()
{
    QList<TTabHostForm *> found;
    for (TBaseToolWindowForm *window : TBaseToolWindowForm::GetToolWindowList()) {
        if (auto *host = qobject_cast<TTabHostForm *>(window))
            found.append(host);
    }
    return found;
}

// Sees DesktopLoading while the loader fills its tree.
class ProbeWindow : public TDockingForm
{
public:
    ProbeWindow(QWidget *owner, const QString &name)
        : TDockingForm(owner, name, QSize(200, 150))
        , tree(new TQORTreeView(ClientArea()))
    {
    }
    TQORTreeView *ReloadableTree() const override { return tree; }
    // Records the DesktopLoading flag each time the loader reloads this window's tree.
    void ReloadTree() override { loadingSeen.append(DesktopLoading); }

    TQORTreeView *tree;
    QList<bool> loadingSeen;
};

class Desktops : public ToolWindowTest
{
protected:
    // The arrangement of the save test, on the 1680-pixel screen.
    void arrange()
    {
        // Made in this order, which is the section order the save test expects.
        history = makeWindow("toolWndHistory", QRect(384, 133, 292, 177));
        color = makeWindow("toolWndColor", QRect(1280, 347, 291, 339));
        albums = makeWindow("toolWndAlbums", QRect(10, 10, 391, 325));
        tools = makeWindow("toolWndTools", QRect(0, 255, 54, 148));
        // Docks albums onto color, making a host that holds color then albums.
        ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(albums, color));
        // Resized to 160 before rolling up, so the save can show that Height stays 148.
        tools->resize(54, 160);
        tools->SetMinimized(true);
    }

    TDockingForm *history = nullptr;
    TDockingForm *color = nullptr;
    TDockingForm *albums = nullptr;
    TDockingForm *tools = nullptr;
};

TEST_F(Desktops, TheTestScreenIsTheConfiguredOne)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    // Every position below depends on this size.
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1680, 1050));
}

TEST_F(Desktops, SavingWritesOneSectionPerWindowWithTheHostsPlaceForDockedOnes)
{
    arrange();
    const QString path = tempPath("Colorize.dst");
    // Pre-existing content must be replaced, not merged: no [stale] section appears in the output.
    tw::test::writeFile(path, "[stale]\r\nLeft=1\r\n");
    SaveDesktop(path);
    // Left is the distance from the right edge: 1680 - 384 = 1296 for History, and 1680 - 1280 =
    // 400 for the docked windows, which are saved with their host's geometry.
    const QByteArray floating = "[toolWndHistory]\r\nMinimized=0\r\nHeight=177\r\nLeft=1296\r\nTop=133\r\nWidth=292\r\nVisible=1\r\n";
    const QByteArray docked = "ParentVisible=1\r\nParentMinimized=0\r\nHeight=339\r\nLeft=400\r\nTop=347\r\nWidth=291\r\nVisible=1\r\n";
    // A rolled-up window is saved with its designed height.
    const QByteArray rolledUp = "[toolWndTools]\r\nMinimized=1\r\nHeight=148\r\nLeft=1680\r\nTop=255\r\nWidth=54\r\nVisible=1\r\n";
    EXPECT_EQ(tw::test::readFile(path), floating + "[toolWndColor@TabHostForm]\r\n" + docked + "[toolWndAlbums@TabHostForm]\r\n"
                                 + docked + rolledUp);

    // A rolled-up host is saved with its height to restore.
    color->HostDockSite()->SetMinimized(true);
    SaveDesktop(path);
    const TDesktopIni ini = TDesktopIni::ReadFile(path);
    EXPECT_EQ(ini.ReadInteger("toolWndAlbums@TabHostForm", "ParentMinimized", -1), 1);
    EXPECT_EQ(ini.ReadInteger("toolWndAlbums@TabHostForm", "Height", -1), 339);
}

TEST_F(Desktops, LoadingASavedLayoutBringsTheArrangementBack)
{
    arrange();
    const QString path = tempPath("Prepare.dst");
    SaveDesktop(path);

    color->HostDockSite()->move(5, 5);
    // Floats albums out of the host, so the load has to dock it again.
    albums->CMFloat(QRect(700, 700, 10, 10));
    tools->SetMinimized(false);
    history->hide();
    LoadDesktop(path);
    // Lets pending deletions and geometry changes run before the checks.
    flushEvents();

    TTabHostForm *host = color->HostDockSite();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->objectName(), QStringLiteral("TabHostForm"));
    EXPECT_EQ(host->DockedWindows(), (QList<TBaseToolWindowForm *>{color, albums}));
    EXPECT_EQ(host->geometry(), QRect(1280, 347, 291, 339));
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(history->geometry(), QRect(384, 133, 292, 177));
    EXPECT_TRUE(history->isVisible());
    // The window comes back rolled up, and unrolling gives back its saved 148.
    EXPECT_TRUE(tools->Minimized());
    tools->SetMinimized(false);
    EXPECT_EQ(tools->height(), 148);
    // The host is rebuilt once, not added alongside the old one.
    EXPECT_EQ(hosts().size(), 1);
}

// A tab host's tabs come back from its layout in their order, not in the order the
// windows were made in.
TEST_F(Desktops, ATabHostsTabsComeBackInTheirOrder)
{
    history = makeWindow("toolWndHistory", QRect(100, 100, 292, 177));
    color = makeWindow("toolWndColor", QRect(400, 100, 291, 339));
    albums = makeWindow("toolWndAlbums", QRect(800, 100, 391, 325));
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(history, albums));
    ASSERT_NE(albums->HostDockSite(), nullptr);
    // The second drop goes onto the host, so the host now holds three tabs.
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(color, albums->HostDockSite()));
    const QList<TBaseToolWindowForm *> tabs{albums, history, color};
    ASSERT_EQ(albums->HostDockSite()->DockedWindows(), tabs);
    const QString path = tempPath("Colorize.dst");
    SaveDesktop(path);

    for (int load = 0; load < 2; ++load) {
        LoadDesktop(path);
        flushEvents();
        ASSERT_NE(albums->HostDockSite(), nullptr);
        EXPECT_EQ(albums->HostDockSite()->DockedWindows(), tabs) << "load " << load;
        // Saving the loaded layout between loads checks that a save and reload keeps the order,
        // not just a single load.
        SaveDesktop(path); // as a mode switch does on the way back
    }
}

TEST_F(Desktops, LoadingStartsFromNothingButTheFile)
{
    arrange();
    QPointer<TTabHostForm> old = color->HostDockSite();
    const QString path = tempPath("one.dst");
    // Only History is in the file; every other window must end up undocked and hidden.
    tw::test::writeFile(path, "[toolWndHistory]\r\nLeft=1000\r\nTop=50\r\nWidth=300\r\nHeight=200\r\nVisible=1\r\n");
    LoadDesktop(path);
    // The old host is off the list at once and freed when control returns.
    EXPECT_FALSE(TBaseToolWindowForm::GetToolWindowList().contains(old.data()));
    flushEvents();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(hosts().isEmpty());
    // Left 1000 becomes x = 1680 - 1000 = 680.
    EXPECT_EQ(history->geometry(), QRect(680, 50, 300, 200));
    EXPECT_TRUE(history->isVisible());
    for (TDockingForm *window : {color, albums, tools}) {
        EXPECT_FALSE(window->IsDocked());
        EXPECT_FALSE(window->IsShown());
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(Desktops, DesktopLoadingIsSetDuringALoadAndResetHoweverItEnds)
{
    // The probe's section is the only one in the file, so ReloadTree runs once during the load.
    auto *probe = new ProbeWindow(owner(), "toolWndIndustry");
    const QString path = tempPath("probe.dst");
    tw::test::writeFile(path, "[toolWndIndustry]\r\nVisible=1\r\n");
    LoadDesktop(path);
    EXPECT_EQ(probe->loadingSeen, QList<bool>{true});
    EXPECT_FALSE(DesktopLoading);

    probe->show();
    // A missing file throws before anything changes, so the probe stays visible.
    EXPECT_THROW(LoadDesktop(tempPath("missing.dst")), Exception);
    EXPECT_FALSE(DesktopLoading);
    EXPECT_TRUE(probe->isVisible()); // an unreadable file changes nothing

    // Ten bytes over the size limit, so reading fails.
    tw::test::writeFile(path, QByteArray(TDesktopIni::MaxFileSize + 10, '['));
    EXPECT_THROW(LoadDesktop(path), Exception);
    EXPECT_FALSE(DesktopLoading);
    EXPECT_TRUE(probe->isVisible());
}

// A damaged layout within the size limit is read in time linear in its length: it
// finishes, with each section, group and key found once. Of a repeated section or key
// (in another case for keys) the first wins.
TEST_F(Desktops, AHundredThousandSectionsOrKeysAreParsed)
{
    constexpr int count = 100000;
    struct Case
    {
        const char *name;
        const char *head;
        const char *each; // %1 is the number
        const char *repeated;
        qsizetype groups;
        qsizetype clients;
    };
    // Floating windows give one group with 100000 clients; "w@i" sections give 100000 hosts of one
    // client each; keys fill one section. Each case ends with a repeat of entry 7, which must lose
    // to the first, so its Top stays 0.
    const Case cases[] = {
        {"floating windows", "", "[w%1]\r\n", "[w7]\r\nTop=8\r\n", 1, count},
        {"one host each", "", "[w@%1]\n", "[w@7]\nTop=8\n", count, 1},
        {"keys of one section", "[w]\r\n", "k%1=0\r\n", "K7=8\r\n", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = c.head;
        for (int i = 0; i < count; ++i)
            text += QString::fromLatin1(c.each).arg(i).toLatin1();
        text += c.repeated;
        ASSERT_LE(text.size(), TDesktopIni::MaxFileSize);
        const QString path = tempPath("damaged.dst");
        tw::test::writeFile(path, text);
        TDesktopParseList list;
        ParseDesktopFile(list, path);
        ASSERT_EQ(list.size(), c.groups);
        EXPECT_EQ(list.first().Clients.size(), c.clients);
        // Entry 7 is in group 7 when each host has its own group, and is client 7 when all are in
        // one.
        EXPECT_EQ(list.at(c.groups == 1 ? 0 : 7).Clients.at(c.clients == 1 ? 0 : 7).Top, 0);
        // Only the keys case has a section named "w"; there, K7 matches k7 in another case and the
        // first value, 0, wins.
        EXPECT_EQ(TDesktopIni::ReadFile(path).ReadInteger("w", "K7", -1), *c.head ? 0 : -1);
    }
}

// Host sections without windows make no host, and a window named as a client of a host is docked.
// A group named after a tool window is not made a host, and a host listed as a client does not
// create the group it names.
TEST_F(Desktops, CraftedFilesCannotMakeHostsOutOfNothingOrOutOfToolWindows)
{
    makeWindow("toolWndHistory", QRect(100, 100, 200, 150));
    TDockingForm *colour = makeWindow("toolWndColor", QRect(400, 100, 200, 150));
    const QString path = tempPath("crafted.dst");
    tw::test::writeFile(path, "[ghost@TabHostForm]\r\nParentVisible=1\r\n"
                   "[phantom@TabHostForm]\r\nParentVisible=1\r\n"
                   "[toolWndColor@toolWndHistory]\r\nParentVisible=1\r\nLeft=1000\r\nTop=10\r\nWidth=250\r\nHeight=200\r\n"
                   "[toolWndHistory@TabHostForm_2]\r\nParentVisible=1\r\n"
                   "[TabHostForm_2@TabHostForm_3]\r\nParentVisible=1\r\n");
    LoadDesktop(path);
    flushEvents();
    ASSERT_EQ(hosts().size(), 1);
    // The single host is the one History was placed in.
    EXPECT_EQ(hosts().first()->objectName(), QStringLiteral("TabHostForm_2"));
    // A group named after a tool window floats.
    EXPECT_FALSE(colour->IsDocked());
    // Left 1000 becomes x 680, as for a floating window.
    EXPECT_EQ(colour->geometry(), QRect(680, 10, 250, 200));
    EXPECT_TRUE(colour->isVisible());
    EXPECT_EQ(TBaseToolWindowForm::FindWindowByName("toolWndHistory")->HostDockSite(), hosts().first());
}

TEST_F(Desktops, CraftedBoundsKeepAWindowUsable)
{
    struct Case
    {
        const char *values;
        QRect expected;
    };
    // The minimum height is the title bar's height, so it is read from the class.
    const int caption = TBaseToolWindowForm::CaptionHeight();
    const Case cases[] = {
        // Below its minimum size.
        {"Left=1000\r\nTop=10\r\nWidth=0\r\nHeight=-5", QRect(680, 10, 48, caption)},
        // Larger than the desktop.
        {"Left=1000\r\nTop=0\r\nWidth=2147483647\r\nHeight=2147483647", QRect(680, 0, 1680, 1050)},
        // Far off every screen: moved so that its title bar can be grabbed.
        {"Left=-2147483648\r\nTop=99999\r\nWidth=200\r\nHeight=100", QRect(1640, 1050 - caption, 200, 100)},
        {"Left=1000\r\nTop=-50\r\nWidth=200\r\nHeight=100", QRect(680, 0, 200, 100)},
        // Not numbers: the defaults (distance 0 puts the left edge at the right edge).
        {"Left=abc\r\nTop=x\r\nWidth=\r\nHeight=1e3", QRect(1640, 0, 150, 100)},
    };
    // One window is reloaded with each set of bounds in turn, and each time it must end up
    // visible.
    TDockingForm *window = makeWindow("toolWndHistory", QRect(100, 100, 200, 150));
    const QString path = tempPath("bounds.dst");
    for (const Case &c : cases) {
        tw::test::writeFile(path, QByteArray("[toolWndHistory]\r\n") + c.values + "\r\n");
        LoadDesktop(path);
        EXPECT_EQ(window->geometry(), c.expected) << c.values;
        EXPECT_TRUE(window->isVisible());
    }
}

// The three built-in layouts, byte for byte: ten sections in creation order, the two
// library windows docked in "TabHostForm", CRLF line ends and no blank lines.
TEST_F(Desktops, BuiltInLayoutsHoldTheirPublishedValues)
{
    // One section of an expected file.
    struct Row
    {
        const char *section;
        int minimized, height, left, top, width, visible; // minimized: ParentVisible, ParentMinimized when docked
    };
    const Row original[] = {
        {"toolWndColorPreview", 0, 350, 1331, 272, 319, 0},
        {"toolWndZonepic", 0, 244, 399, 120, 389, 0},
        {"toolWndAlbums", 0, 325, 400, 368, 391, 0},
        {"toolWndHistory", 0, 177, 1296, 133, 292, 0},
        {"toolWndColor", 0, 339, 1296, 347, 291, 0},
        {"toolWndTools", 0, 148, 1799, 255, 54, 0},
        {"toolWndMyColors", 0, 325, 1727, 268, 365, 0},
        {"toolWndHarmonies@TabHostForm", 0, 325, 400, 368, 391, 0},
        {"toolWndIndustry@TabHostForm", 0, 325, 400, 368, 391, 0},
        {"PixelSelectorDlg", 0, 245, 1737, 126, 312, 0},
    };
    // Builds the expected bytes: a docked section writes its minimized field as both ParentVisible
    // and ParentMinimized.
    const auto text = [](const std::vector<Row> &rows) {
        QByteArray out;
        for (const Row &r : rows) {
            out += QByteArray("[") + r.section + "]\r\n";
            if (QByteArray(r.section).contains('@'))
                out += "ParentVisible=" + QByteArray::number(r.minimized) + "\r\nParentMinimized="
                       + QByteArray::number(r.minimized) + "\r\n";
            else
                out += "Minimized=" + QByteArray::number(r.minimized) + "\r\n";
            out += "Height=" + QByteArray::number(r.height) + "\r\nLeft=" + QByteArray::number(r.left)
                   + "\r\nTop=" + QByteArray::number(r.top) + "\r\nWidth=" + QByteArray::number(r.width)
                   + "\r\nVisible=" + QByteArray::number(r.visible) + "\r\n";
        }
        return out;
    };
    std::vector<Row> prepare(std::begin(original), std::end(original));
    // Prepare differs from Original in showing Zonepic and in Tools' row.
    prepare[1].visible = 1;
    prepare[5] = {"toolWndTools", 0, 148, 460, 120, 54, 1};
    std::vector<Row> colorize(std::begin(original), std::end(original));
    // Colorize shows Zonepic, changes Albums' row, and shows the two docked library windows.
    colorize[1].visible = 1;
    colorize[2] = {"toolWndAlbums", 0, 319, 399, 404, 391, 1};
    colorize[7] = {"toolWndHarmonies@TabHostForm", 1, 325, 400, 368, 391, 1};
    colorize[8] = {"toolWndIndustry@TabHostForm", 1, 325, 400, 368, 391, 1};
    const std::vector<Row> expected[] = {{std::begin(original), std::end(original)}, prepare, colorize};
    for (int n = 0; n < 3; ++n) {
        // Resources 2002, 2003 and 2004 are Original, Prepare and Colorize.
        SCOPED_TRACE(2002 + n);
        QString path = tempPath(QStringLiteral("builtin%1.dst").arg(n));
        CreateDesktopFromResource(2002 + n, path);
        EXPECT_EQ(tw::test::readFile(path), text(expected[n]));
    }
}

TEST_F(Desktops, BuiltInLayoutsAreWrittenFromTheirResources)
{
    QString path = tempPath("layouts/temp.txt");
    // The path is passed by reference; its ".txt" suffix is replaced with ".dst", and the file is
    // written there.
    CreateDesktopFromResource(2002, path);
    EXPECT_EQ(path, tempPath("layouts/temp.dst"));
    const QByteArray written = tw::test::readFile(path);
    EXPECT_EQ(written, tw::test::readFile(QStringLiteral(TW_SOURCE_DIR "/resources/desktop/2002.dst")));
    EXPECT_TRUE(written.startsWith("[toolWndColorPreview]\r\nMinimized=0\r\nHeight=350\r\nLeft=1331\r\n"));

    QString missing = tempPath("x.dst");
    try {
        // There is no resource 2005, so the call throws and no file is made.
        CreateDesktopFromResource(2005, missing);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Resource 2005 not found"));
    }
    EXPECT_FALSE(QFile::exists(missing));

    // A mode's file is made from its resource once, then left as the user saved it.
    const QString prepare = DesktopFileForEditTab(1);
    EXPECT_EQ(QFileInfo(prepare).fileName(), QStringLiteral("Prepare.dst"));
    EXPECT_EQ(QFileInfo(prepare).absolutePath(), DesktopFolder());
    EXPECT_EQ(tw::test::readFile(prepare), tw::test::readFile(QStringLiteral(TW_SOURCE_DIR "/resources/desktop/2003.dst")));
    tw::test::writeFile(prepare, "[mine]\r\n");
    // Asking again leaves the user's content alone.
    EXPECT_EQ(tw::test::readFile(DesktopFileForEditTab(1)), QByteArray("[mine]\r\n"));
}

} // namespace
