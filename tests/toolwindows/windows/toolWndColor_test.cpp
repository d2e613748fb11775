/*
 * Tests for the colour palette tool window and for the nearest-colour helpers it uses. The fixture
 * puts a fresh TOptions in place of the global Options and builds history, preview and areas
 * windows under one owner widget. open() can write a three-industry cache, then creates the colour
 * window and wires it to those windows. restart() recreates the window without rewriting the
 * cache, so saved state is read back. Tests drive the window through its combo box, picker clicks
 * and direct calls, then check the area, history, preview, registry and recorded message dialogs.
 */
#include "toolWndColor.h"

#include "BitmapColorPicker.h"
#include "ColorManager.h"
#include "ColorSelector.h"
#include "ColorWheel.h"
#include "CoordinateFrame.h"
#include "D3DSphere.h"
#include "Desktops.h"
#include "FakePictureHost.h"
#include "GradientFrame.h"
#include "MaterialFixture.h"
#include "NearestColor.h"
#include "Options.h"
#include "QORAreas.h"
#include "QORComboBoxEx.h"
#include "Registry.h"
#include "SphereFrame.h"
#include "StringTable.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "dmMain.h"
#include "toolWndColorPreview.h"
#include "toolWndHistory.h"
#include "toolWndZonepic.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <memory>

using namespace tw::test;

namespace {

// Converts a colour to its chart code with TColorManager, so tests can compare history captions,
// preview text and area codes with the code made from that colour.
QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

// A picture of 16 x 16 blocks, each of its own colour.
QImage blocks(int w, int h, int side)
{
    // Each square of side pixels takes its colour from its block column and row. With side 16,
    // pixel (40, 20) is block (2, 1), which gives red 26, green 17 and blue 21. With side 1, each
    // pixel is its own block.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x / side) * 13 % 256, (y / side) * 17 % 256, ((x / side) + (y / side)) * 7 % 256));
    }
    return image;
}

// A grey ramp along x: column x has the value x.
QImage ramp(int w, int h)
{
    // Values wrap past 255, so only widths up to 256 give distinct greys; the ramps used here are
    // 64 and 40 wide.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, x % 256, x % 256));
    }
    return image;
}

std::vector<IndustryRow> libraries()
{
    // Three industries with ids 7, 8 and 9. Only material 71 has its first flag set, and the tests
    // show Brick resolving to 71 while Stucco stays itself. Slate has a null picture.
    return {{7, QStringLiteral("Brick"),
             {{70, QStringLiteral("Red brick"), false, false, ramp(64, 32)},
              {71, QStringLiteral("Brick full"), true, true, blocks(64, 64, 16)}}},
            {8, QStringLiteral("Stucco"), {{80, QStringLiteral("Smooth"), false, true, ramp(40, 30)}}},
            {9, QStringLiteral("Stone"), {{90, QStringLiteral("Slate"), false, false, {}}}}};
}

class ColorWindowTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The previous global is kept so TearDown can restore it; tests change options->AutoApply
        // freely.
        previous = Options;
        options = std::make_unique<TOptions>();
        Options = options.get();
        // The path ends in a slash because file names such as Industries.cds are appended
        // directly.
        dataPath = tempPath(QStringLiteral("data")) + QLatin1Char('/');
        QDir().mkpath(dataPath);
        owner = std::make_unique<QWidget>();
        history = new TtoolWndHistory(owner.get());
        preview = new TtoolWndColorPreview(owner.get(), dataPath);
        areas = new TtoolWndZonepic(owner.get(), host);
        areas->SetAreas(host.areas());
    }
    void TearDown() override
    {
        // The colour window goes first, because it was given the history, preview and areas
        // windows and the areas window holds it as its current colour role.
        delete window;
        delete areas;
        delete preview;
        delete history;
        owner.reset();
        Options = previous;
        options.reset();
        TempHomeTest::TearDown();
    }
    void open(bool withCache = true)
    {
        // Without a cache, the first-run offer appears unless an earlier open already wrote the
        // file.
        if (withCache)
            writeIndustriesCache(dataPath + QStringLiteral("Industries.cds"), libraries());
        window = new TtoolWndColor(owner.get(), host, dataPath);
        window->SetColorHistory(history);
        window->SetColorPreview(preview);
        window->SetAreasWindow(areas);
        areas->SetCurrentColorRole(window);
        window->ReloadMaterials();
    }
    void restart()
    {
        // Nulling the pointer keeps TearDown from deleting it again if open fails before
        // reassigning it. The cache from the first open is still on disk, so no offer appears.
        delete window;
        window = nullptr;
        open(false);
    }
    TQORArea &addSelectedArea(bool locked = false)
    {
        // Adds a 10 by 10 region at (2, 2) and selects it both in the host and as item 0 of the
        // areas list. Item 0 is the new area only when the list held no other area, which is why
        // one test clears the areas first.
        TQORArea &area = host.areas()->Add();
        area.BuildArea(QRegion(2, 2, 10, 10), true);
        area.SetLocked(locked);
        areas->RefreshAreaList();
        host.SelectArea(&area);
        areas->ZonepicAreaList1->SetSelected(&areas->ZonepicAreaList1->Items().GetItem(0));
        return area;
    }
    void choose(int index)
    {
        // The click handler is called directly after setting the index, standing in for a user's
        // choice.
        window->cbExMaterials->setCurrentIndex(index);
        window->cbExMaterialsClick();
    }
    int indexOf(const QString &caption) const
    {
        for (int i = 0; i < window->cbExMaterials->count(); ++i) {
            // The trimmed caption is compared, so padding in the item text does not matter; -1
            // means no item matched.
            if (window->cbExMaterials->itemText(i).trimmed() == caption)
                return i;
        }
        return -1;
    }

    // Records each message dialog and answers it from the queued answers.
    ScopedUserInterfaceRecorder recorder;
    FakePictureHost host;
    std::unique_ptr<TOptions> options;
    TOptions *previous = nullptr;
    QString dataPath;
    std::unique_ptr<QWidget> owner;
    TtoolWndHistory *history = nullptr;
    TtoolWndColorPreview *preview = nullptr;
    TtoolWndZonepic *areas = nullptr;
    TtoolWndColor *window = nullptr;
};

} // namespace

TEST(NearestColorTest, ControlPixelsShowTheirTexel)
{
    struct Row
    {
        QSize picture;
        QRect drawing;
    };
    for (const Row &row : {Row{{40, 30}, {2, 2, 250, 200}}, Row{{256, 256}, {2, 2, 180, 140}},
                           Row{{256, 256}, {0, 0, 256, 256}}, Row{{3, 7}, {5, 5, 1, 1}}}) {
        for (int x = 0; x < row.picture.width(); x += 3) {
            for (int y = 0; y < row.picture.height(); y += 3) {
                // Every control pixel must lie inside the drawing rectangle. When the picture is
                // enlarged, mapping the pixel's centre back must land on the same texel. For a
                // 40-wide picture drawn 250 wide at left 2, texel 3 accepts c.x from 21 to 26; c.x
                // 21 gives 19.5 * 40 / 250 = 3.12, which truncates to 3. The 3 by 7 picture in a 1
                // by 1 rectangle is shrunk, so only containment is checked there.
                const QPoint c = NearestColor::ControlPixel({x, y}, row.picture, row.drawing);
                EXPECT_TRUE(row.drawing.contains(c)) << x << "," << y;
                if (row.drawing.width() >= row.picture.width()) {
                    // Enlarged: the pixel's centre samples exactly that texel.
                    EXPECT_EQ(int((c.x() - row.drawing.left() + 0.5) * row.picture.width() / row.drawing.width()), x);
                    EXPECT_EQ(int((c.y() - row.drawing.top() + 0.5) * row.picture.height() / row.drawing.height()),
                              y);
                }
            }
        }
    }
}

TEST_F(ColorWindowTest, IsTheOneColourWindowAndOwnsTheDataModule)
{
    open();
    EXPECT_EQ(toolWndColor, window);
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndColor"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Color Palette"));
    EXPECT_EQ(window->HelpContext(), 1140);
    EXPECT_EQ(window->minimumSize(), QSize(293, 344));
    EXPECT_FALSE(window->IsDockable());
    EXPECT_FALSE(window->AcceptsClients());
    ASSERT_NE(dmMain, nullptr);
    // The data module is a child of the window, and deleting the window clears the global pointer.
    EXPECT_EQ(dmMain->parent(), window);
    EXPECT_TRUE(window->sbSelection->isHidden());
    delete window;
    window = nullptr;
    EXPECT_EQ(dmMain, nullptr);
}

TEST_F(ColorWindowTest, PagesSetTheHelpAndTheDarkenButtons)
{
    open();
    struct Row
    {
        int tab, help;
        bool darken;
    };
    // The second page has its own help context and is the only page here without the darker and
    // lighter buttons.
    for (const Row &row : {Row{1, 1142, true}, Row{2, 1143, false}, Row{0, 1141, true}}) {
        window->tabsMain->setCurrentIndex(row.tab);
        EXPECT_EQ(window->HelpContext(), row.help);
        EXPECT_EQ(window->GetDarkerColor->isVisible(), row.darken);
        EXPECT_EQ(window->GetLighterColor->isVisible(), row.darken);
    }
}

TEST_F(ColorWindowTest, RestoringTheRolledUpWindowAsksForItsFullHeight)
{
    open();
    window->btnMinimizeClick();
    EXPECT_TRUE(window->Minimized());
    window->btnMinimizeClick();
    EXPECT_FALSE(window->Minimized());
    // After restoring from the rolled-up state, the minimum height is 363, not the 344 set at
    // open.
    EXPECT_EQ(window->minimumSize(), QSize(293, 363));
}

TEST_F(ColorWindowTest, WithoutACacheTheFirstRunOfferIsMadeAndNoLeavesItEmpty)
{
    // The queued No answers the first-run offer. No cache file is then written, the list is empty
    // and no material is chosen (id -1).
    recorder->answers.push_back(mrNo);
    open(false);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1005));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(recorder->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
    EXPECT_EQ(window->cbExMaterials->count(), 0);
    EXPECT_FALSE(QFile::exists(dataPath + QStringLiteral("Industries.cds")));
    EXPECT_EQ(window->GetSphereID(), -1);
}

TEST_F(ColorWindowTest, AnIndustryRowWritesItsFullMaterialOrItselfIntoTheArea)
{
    open();
    TQORArea &area = addSelectedArea();
    const int modified = host.modified;
    choose(indexOf(QStringLiteral("Brick")));
    // The industry resolves to its full material 71, which is both selected in the list and
    // written to the area. That is one write, so the modified counter rises by one.
    EXPECT_EQ(window->GetSphereID(), 71);
    EXPECT_EQ(window->cbExMaterials->currentIndex(), indexOf(QStringLiteral("Brick full")));
    EXPECT_EQ(area.GetSphereID(), 71);
    EXPECT_EQ(host.modified, modified + 1);
    // Without a full material the industry stays chosen and its id is written.
    choose(indexOf(QStringLiteral("Stucco")));
    EXPECT_EQ(window->GetSphereID(), 8);
    EXPECT_EQ(area.GetSphereID(), 8);
    EXPECT_EQ(host.modified, modified + 2);
    // The same id again changes nothing.
    choose(indexOf(QStringLiteral("Stucco")));
    EXPECT_EQ(host.modified, modified + 2);
    // Selecting for an area never writes into it.
    window->SelectMaterial(70);
    EXPECT_EQ(window->GetSphereID(), 70);
    EXPECT_EQ(area.GetSphereID(), 8);
    EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(ColorWindowTest, TheLastChoiceSurvivesARestart)
{
    open();
    choose(indexOf(QStringLiteral("Smooth")));
    restart();
    EXPECT_EQ(window->GetSphereID(), 80);
    EXPECT_EQ(window->LastSphere(), 80);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\ColorTools"), false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("LastSphere")), 80);

    // An industry without a full material comes back as itself, without asking.
    choose(indexOf(QStringLiteral("Stone")));
    restart();
    EXPECT_EQ(window->GetSphereID(), 9);
    EXPECT_EQ(window->cbExMaterials->currentText(), QStringLiteral("Stone"));
    EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(ColorWindowTest, APickOnThePictureEntersTheHistoryOnceAndMovesTheOtherViews)
{
    // AutoApply is set before open so the pick also reaches the selected area.
    options->AutoApply = true;
    open();
    TQORArea &area = addSelectedArea();
    window->show();
    window->resize(300, 400);
    window->tabsMain->setCurrentIndex(1);
    TBitmapColorPicker *picker = window->frmGradient1->BitmapColorPicker1;
    ASSERT_FALSE(picker->Picture().isNull());
    const QPoint wheelBefore = window->frmColorWheel1->ColorWheel1->MarkerPoint(0);
    // The click is offset from the centre so it lands on a point other than where the selector
    // started.
    const QPoint at = picker->DrawingRect().center() + QPoint(7, 3);
    QTest::mouseClick(picker, Qt::LeftButton, {}, at);
    const TColor picked = picker->GetSelectedColor();
    EXPECT_EQ(picker->SelectorPoint(), at);
    // One click makes one history entry, captioned with the colour's own code.
    ASSERT_EQ(history->Count(), 1);
    EXPECT_EQ(history->ColorAt(0), picked);
    EXPECT_EQ(history->CaptionAt(0), codeOf(picked));
    EXPECT_EQ(preview->CurrentCode(), codeOf(picked));
    EXPECT_EQ(window->CurrentColor(), picked);
    EXPECT_EQ(window->sphFrame1->Sphere1->GetCurrRGB(), picked);
    EXPECT_NE(window->frmColorWheel1->ColorWheel1->MarkerPoint(0), wheelBefore);
    EXPECT_EQ(area.GetQOR(), codeOf(picked));
}

TEST_F(ColorWindowTest, AnExactCodeReachesAnUnlockedAreaUnderAutomaticApply)
{
    open();
    // A chart code that does not come back from its own screen colour.
    QString chart;
    // Builds a Luv chart code whose screen colour converts back to a different code, so the checks
    // can tell the exact code from one derived from the colour.
    TColorManager::LuvtoQOR(52.1234, 20.5678, 10.9012, chart);
    const TColor color = TColorManager::QORtoTColor(chart, true);
    ASSERT_NE(codeOf(color), chart);

    struct Row
    {
        bool autoApply, locked, applied;
    };
    // The code is applied only when AutoApply is on and the area is unlocked. History and preview
    // show the exact code in every row.
    for (const Row &row : {Row{true, false, true}, Row{true, true, false}, Row{false, false, false}}) {
        host.areas()->Clear();
        TQORArea &area = addSelectedArea(row.locked);
        options->AutoApply = row.autoApply;
        window->SetCurrentColor(color, chart, TSyncView::svAll);
        EXPECT_EQ(area.GetQOR(), row.applied ? chart : QString());
        EXPECT_EQ(history->CaptionAt(0), chart);
        EXPECT_EQ(preview->CurrentCode(), chart);
    }
    // Entered once for the three: the same colour each time.
    EXPECT_EQ(history->Count(), 1);
}

TEST_F(ColorWindowTest, SyncedPickerShowsTheNearestTexelsColour)
{
    open();
    window->show();
    window->resize(300, 400);
    window->tabsMain->setCurrentIndex(1);
    TBitmapColorPicker *picker = window->frmGradient1->BitmapColorPicker1;
    // The second picture uses one block per pixel, so every texel of the 40 by 30 picture has its
    // own colour.
    for (const QImage &picture : {blocks(256, 256, 16), blocks(40, 30, 1)}) {
        picker->SetPicture(picture);
        for (const TColor color : {TColor::fromRgb(26, 34, 14), TColor::fromRgb(200, 10, 99), TColor::fromRgb(0, 0, 0),
                                   TColor::fromRgb(255, 255, 255)}) {
            window->SyncViews(color, TSyncView::svGradient);
            const std::optional<QPoint> texel = NearestColor::NearestPixel(picker->Picture(), color);
            ASSERT_TRUE(texel);
            // The expected colour is the nearest texel's pixel with its alpha bits forced on, so
            // both sides compare as opaque RGB.
            EXPECT_EQ(picker->GetSelectedColor().toQRgb(), picker->Picture().pixel(*texel) | 0xFF000000u)
                << picture.width() << " " << color.value();
        }
    }
}

TEST_F(ColorWindowTest, ALayoutNeverDocksTheColourWindow)
{
    open();
    const QString path = tempPath(QStringLiteral("docked.dst"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Places the history and colour windows in the same tab host. Only the history window should
    // end up docked.
    file.write("[toolWndHistory@TabHostForm7]\r\nMinimized=0\r\nParentVisible=1\r\nParentMinimized=0\r\n"
               "Height=177\r\nLeft=1296\r\nTop=133\r\nWidth=292\r\nVisible=1\r\n"
               "[toolWndColor@TabHostForm7]\r\nMinimized=0\r\nParentVisible=1\r\nParentMinimized=0\r\n"
               "Height=370\r\nLeft=1296\r\nTop=347\r\nWidth=293\r\nVisible=1\r\n");
    file.close();
    LoadDesktop(path);
    EXPECT_TRUE(history->IsDocked());
    EXPECT_FALSE(window->IsDocked());
    EXPECT_TRUE(window->GetAvailable());
    // Nor does a drop onto another window.
    EXPECT_FALSE(TBaseToolWindowForm::DropToolWindow(window, preview));
    EXPECT_FALSE(window->IsDocked());
}
