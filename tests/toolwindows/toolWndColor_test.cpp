/*
 * Tests the colour palette tool window with gtest and QtTest, plus the nearest-colour math it
 * relies on. The fixture installs fresh global options under a temporary home and builds a
 * history, a preview and an areas window under one owner widget. It then writes a materials cache
 * into a data folder and creates the palette wired to those three windows. Helpers build test
 * pictures (coloured blocks, a grey ramp), a small industry and material library, and a check that
 * every visible caption gets the room its text needs. A recorder member collects message boxes and
 * replays queued answers, so a test expecting a question must push its answer before the call that
 * asks.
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
#include "TinyButton.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "dmMain.h"
#include "frmColorConvert.h"
#include "toolWndColorPreview.h"
#include "toolWndHistory.h"
#include "toolWndZonepic.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace tw::test;

namespace {

// Gives the code text that TColorManager::TColortoQOR writes for a colour. History captions, the
// preview's code and an area's code are compared against it, always with the third argument true.
QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

// A picture of 16 x 16 blocks, each of its own colour.
QImage blocks(int w, int h, int side)
{
    // Format_RGB32 keeps every pixel opaque, so pixel() returns 0xFF in the alpha byte, matching
    // the values the tests OR with 0xFF000000.
    QImage image(w, h, QImage::Format_RGB32);
    // Example with side 16: every pixel with x in 16..31 and y in 32..47 is block (1, 2), coloured
    // red 13, green 34, blue (1 + 2) * 7 = 21. With side 1 every pixel is its own block.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x / side) * 13 % 256, (y / side) * 17 % 256, ((x / side) + (y / side)) * 7 % 256));
    }
    return image;
}

// A grey ramp along x: column x has the value x.
QImage ramp(int w, int h)
{
    // For widths up to 256, which every caller here uses, column x holds grey x. ramp(100, 4)
    // holds greys 0 to 99.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, x % 256, x % 256));
    }
    return image;
}

// Three industries with ids 7, 8 and 9. The tests treat material 71 as Brick's full material and
// 80 as the default. Combo order puts 71 before 80, so 80 is the last material flagged default.
// Stone's one material, 90, has an empty picture.
std::vector<IndustryRow> libraries()
{
    return {{7, QStringLiteral("Brick"),
             {{70, QStringLiteral("Red brick"), false, false, ramp(64, 32)},
              {71, QStringLiteral("Brick full"), true, true, blocks(64, 64, 16)}}},
            {8, QStringLiteral("Stucco"), {{80, QStringLiteral("Smooth"), false, true, ramp(40, 30)}}},
            {9, QStringLiteral("Stone"), {{90, QStringLiteral("Slate"), false, false, {}}}}};
}

// The part of `w` that shows in its window: its rectangle, in its own pixels, clipped
// by every parent's; empty when hidden.
QRect visibleRect(const QWidget *w)
{
    // A hidden widget gets an empty rectangle, which contains no point and has zero width.
    if (!w->isVisible())
        return {};
    QRect r = w->rect();
    QPoint offset;
    // Climbs to the window, adding each ancestor's position to offset so that every parent's
    // rectangle, shifted by -offset, is in w's own coordinates. Example: a 60-wide w at (10, 5) in
    // a 50-wide parent at (0, 0) is clipped to x 0..39.
    for (const QWidget *p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        offset += p->pos();
        r &= p->parentWidget()->rect().translated(-offset);
    }
    return r;
}

// Every visible caption under `root` (labels, buttons, group titles, combo items, tabs)
// has the room its text needs, inside what its window shows.
void expectReadable(QWidget *root)
{
    // findChildren searches recursively, so captions on every nested page are checked; the root
    // itself is not.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        QString text;
        QSize need;
        const QFontMetrics fm = w->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Word-wrapped, empty and rich-text labels (text starting with '<') are skipped, since
            // one line's advance of their text is not the width they draw.
            if (label->wordWrap() || label->text().isEmpty() || label->text().startsWith(QLatin1Char('<')))
                continue;
            text = label->text();
            need = QSize(fm.horizontalAdvance(text), fm.height());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            text = button->text();
            // A button's need is its size hint, which counts its frame as well as its text, so it
            // must be shown at least as large as it asks to be.
            need = button->sizeHint();
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            text = group->title();
            need = QSize(fm.horizontalAdvance(text) + 8, fm.height());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            text = combo->currentText();
            // A combo needs the width of its widest item, not just of the current one; the current
            // text only labels a failure.
            for (int i = 0; i < combo->count(); ++i)
                need = need.expandedTo(QSize(fm.horizontalAdvance(combo->itemText(i)), fm.height()));
        } else if (auto *bar = qobject_cast<QToolBar *>(w)) {
            // No command is pushed into the overflow menu.
            for (QAction *action : bar->actions()) {
                if (action->isVisible() && !action->isSeparator())
                    EXPECT_TRUE(bar->widgetForAction(action)->isVisible()) << action->text().toStdString();
            }
            continue;
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            // Each tab must lie wholly inside the shown part of the bar and be at least 4 pixels
            // wider than its text.
            const QRect shown = visibleRect(tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect tab = tabs->tabRect(i);
                EXPECT_TRUE(shown.contains(tab)) << tabs->tabText(i).toStdString();
                EXPECT_GE(tab.width(), fm.horizontalAdvance(tabs->tabText(i)) + 4) << tabs->tabText(i).toStdString();
            }
            continue;
        } else {
            continue;
        }
        // The shared check for labels, buttons, group boxes and combos: the shown width covers the
        // need.
        const QRect shown = visibleRect(w);
        EXPECT_GE(shown.width(), need.width()) << text.toStdString();
        // The height need is capped at one line of the font, so a button whose hint is taller
        // passes as long as one line of text fits.
        EXPECT_GE(shown.height(), std::min(need.height(), fm.height())) << text.toStdString();
    }
}

// Fixture that builds the palette's companion windows in SetUp; each test calls open() itself,
// optionally without a cache.
class ColorWindowTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Options is a global pointer. It is saved here and restored in TearDown, so a test's
        // changes such as AutoApply stay inside that test.
        previous = Options;
        options = std::make_unique<TOptions>();
        Options = options.get();
        // Ends with '/' because callers append bare file names to it.
        dataPath = tempPath(QStringLiteral("data")) + QLatin1Char('/');
        QDir().mkpath(dataPath);
        owner = std::make_unique<QWidget>();
        history = new TtoolWndHistory(owner.get());
        preview = new TtoolWndColorPreview(owner.get(), dataPath);
        // The areas window and, later, the palette share the same fake picture host, so areas
        // added through the host show up in both.
        areas = new TtoolWndZonepic(owner.get(), host);
        areas->SetAreas(host.areas());
    }
    void TearDown() override
    {
        // The palette goes first, before the history, preview and areas windows it was given.
        // Deleting a child detaches it from its Qt parent, so owner.reset() does not delete them a
        // second time. delete on nullptr does nothing when open() never ran.
        delete window;
        delete areas;
        delete preview;
        delete history;
        owner.reset();
        // Restored before the owned options are destroyed, so the global never points at a freed
        // object.
        Options = previous;
        options.reset();
        TempHomeTest::TearDown();
    }
    // With withCache false no cache exists, and the window asks its first-run question during this
    // call; such tests queue an answer before calling. ReloadMaterials runs only after the
    // history, preview and areas are wired in.
    void open(bool withCache = true)
    {
        if (withCache)
            writeIndustriesCache(dataPath + QStringLiteral("Industries.cds"), libraries());
        window = new TtoolWndColor(owner.get(), host, dataPath);
        window->SetColorHistory(history);
        window->SetColorPreview(preview);
        window->SetAreasWindow(areas);
        areas->SetCurrentColorRole(window);
        window->ReloadMaterials();
    }
    // Reopens without writing a cache, so the new window reads whatever the previous one left, and
    // anything it restores must come from persisted settings.
    void restart()
    {
        delete window;
        window = nullptr;
        open(false);
    }
    // Shown at the size it opens with; not sizeable, it is never larger.
    void showAtItsSize()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_EQ(window->size(), QSize(293, 344));
    }
    void clickTab(int index)
    {
        // Clicks the centre of the tab so the switch goes through the tab bar's mouse handling,
        // then asserts that the page stack followed.
        QTest::mouseClick(window->tabsMain, Qt::LeftButton, {}, window->tabsMain->tabRect(index).center());
        ASSERT_EQ(window->pgcMain->currentIndex(), index);
    }
    // What the window shows at a point of one of its controls.
    QRgb shownAt(const QImage &shot, const QWidget *control, QPoint p) const
    {
        // mapTo turns control coordinates into window ones; forcing the alpha byte to 0xFF lets
        // the result compare with toQRgb() values.
        return shot.pixel(control->mapTo(window, p)) | 0xFF000000u;
    }
    // Renders the window as it currently paints, in the same opaque format as the test pictures.
    QImage shot() const { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Adds a 10 x 10 area at (2, 2) to the host, refreshes the list, selects the area in the host
    // and marks the list's first item selected.
    TQORArea &addSelectedArea(bool locked = false)
    {
        TQORArea &area = host.areas()->Add();
        area.BuildArea(QRegion(2, 2, 10, 10), true);
        area.SetLocked(locked);
        areas->RefreshAreaList();
        host.SelectArea(&area);
        areas->ZonepicAreaList1->SetSelected(&areas->ZonepicAreaList1->Items().GetItem(0));
        return area;
    }
    // After setting the index, the click handler is called directly, so the test drives the same
    // path as a pick from the list.
    void choose(int index)
    {
        window->cbExMaterials->setCurrentIndex(index);
        window->cbExMaterialsClick();
    }
    // Item texts are trimmed, so leading indentation on material rows does not stop a match.
    // Returns -1 when no item matches.
    int indexOf(const QString &caption) const
    {
        for (int i = 0; i < window->cbExMaterials->count(); ++i) {
            if (window->cbExMaterials->itemText(i).trimmed() == caption)
                return i;
        }
        return -1;
    }

    // Records every message box and answers each from its queue of answers.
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

// Each picture is sampled at every third texel. The control pixel must lie inside the drawing.
// When drawn at least as large as the picture, the pixel's centre maps back to the texel. Example:
// a 40 x 30 picture drawn 250 wide from x 2 sends texel column 3 to some x in 21..26. The 1 x 1
// drawing can only pass with (5, 5) for every texel.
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

TEST(NearestColorTest, DarkerAndLighterWalkTheNearestTexelsRow)
{
    // Greys 0 to 99 along x, so a colour one step darker or lighter lies ten columns to the left
    // or right.
    const QImage texture = ramp(100, 4);
    struct Row
    {
        TColor color;
        std::optional<TColor> darker, lighter;
    };
    const auto grey = [](int v) { return TColor::fromRgb(v, v, v); };
    for (const Row &row : {// On the texture, 10 columns either way.
                           Row{grey(50), grey(40), grey(60)},
                           // Less than 10 columns from the left edge: the colour itself.
                           Row{grey(5), grey(5), grey(15)},
                           // Less than 10 from the right edge (98 is the last searched column).
                           Row{grey(95), grey(85), grey(95)},
                           // Not on the texture: the nearest texel (51 by the weighted distance)
                           // is tested first and differs.
                           Row{TColor::fromRgb(50, 52, 50), grey(51), grey(51)},
                           // Far from every texel: the nearest is still a texel of the texture,
                           // never a stale position; lighter cannot step right of column 98 and
                           // keeps the colour itself.
                           Row{TColor::fromRgb(255, 0, 255), grey(98), TColor::fromRgb(255, 0, 255)}}) {
        EXPECT_EQ(NearestColor::FindDarker(texture, row.color), row.darker) << row.color.value();
        EXPECT_EQ(NearestColor::FindLighter(texture, row.color), row.lighter) << row.color.value();
    }
    // An empty texture gives no darker colour at all.
    EXPECT_FALSE(NearestColor::FindDarker(QImage(), grey(5)));
    // A one-column texture gives no lighter colour.
    EXPECT_FALSE(NearestColor::FindLighter(ramp(1, 10), grey(5)));
    const std::optional<NearestColor::TTexel> far = NearestColor::FindNearest(texture, TColor::fromRgb(255, 0, 255));
    ASSERT_TRUE(far);
    // Magenta is farthest from every grey, yet the nearest texel is still reported as a real
    // position on row 0.
    EXPECT_EQ(far->position, QPoint(98, 0));
    EXPECT_EQ(far->color, grey(98));
}

TEST_F(ColorWindowTest, IsTheOneColourWindowAndOwnsTheDataModule)
{
    open();
    // The constructor makes the new window the one the global toolWndColor points at.
    EXPECT_EQ(toolWndColor, window);
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndColor"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Color Palette"));
    EXPECT_EQ(window->HelpContext(), 1140);
    EXPECT_EQ(window->minimumSize(), QSize(293, 344));
    EXPECT_FALSE(window->IsDockable());
    EXPECT_FALSE(window->AcceptsClients());
    ASSERT_NE(dmMain, nullptr);
    // The data module dmMain is created as the window's child, and the global is cleared when the
    // window is deleted.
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
    // Tabs 1, 2 and 3 come before 0 so that every row changes the page. Setting the tab bar to its
    // current index emits no change, so a first row of 0 would test nothing.
    for (const Row &row : {Row{1, 1142, true}, Row{2, 1143, false}, Row{3, 1145, false}, Row{0, 1141, true}}) {
        window->tabsMain->setCurrentIndex(row.tab);
        EXPECT_EQ(window->HelpContext(), row.help);
        EXPECT_EQ(window->GetDarkerColor->isVisible(), row.darken);
        EXPECT_EQ(window->GetLighterColor->isVisible(), row.darken);
        EXPECT_EQ(window->pgcMain->currentIndex(), row.tab);
    }
    EXPECT_EQ(window->pgcMain->widget(3), window->frmColorConvert1);
    EXPECT_EQ(window->tabsMain->tabText(3), QStringLiteral("Convert"));
}

// Rolled up and restored by its caption button, any number of times, the window is as
// large as it opened: the tabs stay where the user saw them.
TEST_F(ColorWindowTest, RollingUpAndRestoringKeepsTheWindowsSize)
{
    open();
    showAtItsSize();
    const QRect tabs = window->tabsMain->geometry();
    for (int round = 0; round < 3; ++round) {
        // Each round rolls up and restores. Three rounds catch a size that drifts a little more
        // each time.
        QTest::mouseClick(window->btnMinimize(), Qt::LeftButton);
        ASSERT_TRUE(window->Minimized());
        QTest::mouseClick(window->btnMinimize(), Qt::LeftButton);
        ASSERT_FALSE(window->Minimized());
        // Flushes posted layout events before the size and geometry are read.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(window->size(), QSize(293, 344)) << "after " << round + 1 << " roll-ups";
        EXPECT_EQ(window->minimumSize(), QSize(293, 344));
        EXPECT_EQ(window->tabsMain->geometry(), tabs);
    }
}

TEST_F(ColorWindowTest, WithoutACacheTheFirstRunOfferIsMadeAndNoLeavesItEmpty)
{
    // The question comes during open(), so No must be queued first.
    recorder->answers.push_back(mrNo);
    open(false);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1005));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(recorder->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
    EXPECT_EQ(window->cbExMaterials->count(), 0);
    // Answering No writes no cache; with an empty list no material is chosen and the id is -1.
    EXPECT_FALSE(QFile::exists(dataPath + QStringLiteral("Industries.cds")));
    EXPECT_EQ(window->GetSphereID(), -1);
}

TEST_F(ColorWindowTest, AnIndustryRowWritesItsFullMaterialOrItselfIntoTheArea)
{
    open();
    TQORArea &area = addSelectedArea();
    // host.modified counts changes made to the picture; each real write to the area adds one.
    const int modified = host.modified;
    // Brick has a full material (71), so choosing the industry moves the combo to that row and
    // writes 71.
    choose(indexOf(QStringLiteral("Brick")));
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
    // The choice is kept in the registry under ColorTools as LastSphere, which is where the
    // restarted window gets it from.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\ColorTools"), false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("LastSphere")), 80);

    // An industry without a full material comes back as itself, without asking, and
    // like a material it is not written into the selected area.
    choose(indexOf(QStringLiteral("Stone")));
    // The area is added after the choice, and its material is set to 70 so that an unwanted write
    // of 9 on restart would show.
    TQORArea &area = addSelectedArea();
    area.SetSphereID(70);
    restart();
    EXPECT_EQ(window->GetSphereID(), 9);
    EXPECT_EQ(window->cbExMaterials->currentText(), QStringLiteral("Stone"));
    EXPECT_EQ(area.GetSphereID(), 70);
    EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(ColorWindowTest, APickOnThePictureEntersTheHistoryOnceAndMovesTheOtherViews)
{
    // AutoApply is needed for the pick to reach the selected area.
    options->AutoApply = true;
    open();
    TQORArea &area = addSelectedArea();
    window->show();
    // Gives the gradient page room beyond the minimum, so the picture is drawn with a usable
    // drawing rectangle.
    window->resize(300, 400);
    window->tabsMain->setCurrentIndex(1);
    TBitmapColorPicker *picker = window->frmGradient1->BitmapColorPicker1;
    ASSERT_FALSE(picker->Picture().isNull());
    const QPoint wheelBefore = window->frmColorWheel1->ColorWheel1->MarkerPoint(0);
    // Seven right and three below the drawing's centre, so the selector visibly moves off its
    // first position.
    const QPoint at = picker->DrawingRect().center() + QPoint(7, 3);
    QTest::mouseClick(picker, Qt::LeftButton, {}, at);
    const TColor picked = picker->GetSelectedColor();
    EXPECT_EQ(picker->SelectorPoint(), at);
    ASSERT_EQ(history->Count(), 1);
    EXPECT_EQ(history->ColorAt(0), picked);
    EXPECT_EQ(history->CaptionAt(0), codeOf(picked));
    EXPECT_EQ(preview->CurrentCode(), codeOf(picked));
    EXPECT_EQ(window->CurrentColor(), picked);
    EXPECT_EQ(window->sphFrame1->Sphere1->GetCurrRGB(), picked);
    // Only movement is checked: the wheel's main marker must leave where it was before the pick.
    EXPECT_NE(window->frmColorWheel1->ColorWheel1->MarkerPoint(0), wheelBefore);
    EXPECT_EQ(area.GetQOR(), codeOf(picked));
}

TEST_F(ColorWindowTest, AnExactCodeReachesAnUnlockedAreaUnderAutomaticApply)
{
    open();
    // A chart code that does not come back from its own screen colour.
    QString chart;
    // These Luv values give a chart code that differs from the code of its own screen colour, so
    // the asserts show the exact code travels rather than being recomputed from the colour.
    TColorManager::LuvtoQOR(52.1234, 20.5678, 10.9012, chart);
    const TColor color = TColorManager::QORtoTColor(chart, true);
    ASSERT_NE(codeOf(color), chart);

    struct Row
    {
        bool autoApply, locked, applied;
    };
    for (const Row &row : {Row{true, false, true}, Row{true, true, false}, Row{false, false, false}}) {
        // Each row starts with a single fresh area, so an earlier row's write cannot satisfy a
        // later row.
        host.areas()->Clear();
        TQORArea &area = addSelectedArea(row.locked);
        options->AutoApply = row.autoApply;
        window->SetCurrentColor(color, chart, TSyncView::svAll);
        // Only an unlocked area under AutoApply receives the code; a locked area or AutoApply off
        // leaves it empty.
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
    // A 256 x 256 picture of 16-pixel blocks and a 40 x 30 picture where every pixel is its own
    // block.
    for (const QImage &picture : {blocks(256, 256, 16), blocks(40, 30, 1)}) {
        picker->SetPicture(picture);
        // Includes black and white, the extremes that are least likely to appear exactly in either
        // picture.
        for (const TColor color : {TColor::fromRgb(26, 34, 14), TColor::fromRgb(200, 10, 99), TColor::fromRgb(0, 0, 0),
                                   TColor::fromRgb(255, 255, 255)}) {
            // Only the gradient view is synced, so the picker alone is under test.
            window->SyncViews(color, TSyncView::svGradient);
            const std::optional<QPoint> texel = NearestColor::NearestPixel(picker->Picture(), color);
            ASSERT_TRUE(texel);
            // The picker must show exactly the colour of the texel that NearestPixel finds for the
            // synced colour.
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
    // A saved layout that places both windows on the same tab host; loading it must dock the
    // history but leave the palette floating and available.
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

TEST_F(ColorWindowTest, TheComboListsIndustriesWithTheirMaterials)
{
    open();
    QStringList captions;
    for (const TMaterialItem &item : window->MaterialItems())
        captions << QString(item.indent * 2, QLatin1Char(' ')) + item.caption;
    // Industries in the data module's order, by name; materials by their sort order.
    EXPECT_EQ(captions, (QStringList{"Brick", "  Red brick", "  Brick full", "Stone", "  Slate", "Stucco", "  Smooth"}));
    // The last material flagged default in combo order.
    EXPECT_EQ(window->DefaultSphereID(), 80);
    EXPECT_EQ(window->GetMaterialName(71), QStringLiteral("Brick full"));
    EXPECT_EQ(window->GetMaterialName(8), QStringLiteral("Stucco"));
    EXPECT_TRUE(window->GetMaterialName(1234).isEmpty());
    // Nothing chosen before: the first item, an industry, gives way to its full material.
    EXPECT_EQ(window->GetSphereID(), 71);
    EXPECT_EQ(window->sbSelection->currentMessage(), QStringLiteral("Display: Brick full, Brick."));
    // The sphere's texture is the picture enlarged four times.
    EXPECT_EQ(window->sphFrame1->Sphere1->GetBMP().pixel(100, 100), blocks(64, 64, 16).pixel(25, 25));
    // Pixel (25, 25) is block (1, 1): red 13, green 17, blue 14. A black sphere texture therefore
    // cannot pass the check above.
    EXPECT_NE(blocks(64, 64, 16).pixel(25, 25), qRgb(0, 0, 0));
    // A new area takes the default material.
    TQORArea &area = addSelectedArea();
    // Both the new area and item 0 are deselected, and the host is put in prepare mode before the
    // new-area action runs.
    area.SetSelected(false);
    host.areas()->GetItem(0).SetSelected(false);
    host.mode = TPictureHost::emPrepare;
    areas->NewZonepic1->trigger();
    EXPECT_EQ(host.areas()->GetItem(host.areas()->Count() - 1).GetSphereID(), 80);
}

TEST_F(ColorWindowTest, ACacheOfManyIndustriesIsListedInOneStepWhenThePaletteShows)
{
    // A combo filled item by item pays an insertion and its notices per item: seconds on
    // the GUI thread for a cache of a few hundred thousand industries.
    constexpr int kIndustries = 10000;
    std::vector<IndustryRow> many;
    many.reserve(kIndustries);
    for (int i = 1; i <= kIndustries; ++i)
        many.push_back({i, QStringLiteral("Industry %1").arg(i, 5, 10, QLatin1Char('0')), {}});
    many.back().materials = {{900001, QStringLiteral("Last material"), false, false, ramp(8, 8)}};
    writeIndustriesCache(dataPath + QStringLiteral("Industries.cds"), many);
    // Created without open(), so ReloadMaterials is not called here; the list is filled when the
    // window shows.
    window = new TtoolWndColor(owner.get(), host, dataPath);
    const QAbstractItemModel *items = window->cbExMaterials->model();
    // The spies are attached before showing. Filling in one step means one model reset and no row
    // insertions.
    QSignalSpy inserted(items, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(items, &QAbstractItemModel::modelReset);
    showAtItsSize();
    // QTRY_COMPARE keeps the event loop running until the count holds: 10000 industries plus the
    // one material, 10001 rows.
    QTRY_COMPARE(window->cbExMaterials->count(), kIndustries + 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 1);
    // Index 9999 is the last industry; its material is the row at 10000.
    EXPECT_EQ(window->cbExMaterials->itemText(kIndustries - 1), QStringLiteral("Industry 10000"));
    // The last material is found among them all, as an area's material is when selected.
    window->SelectMaterial(900001);
    EXPECT_EQ(window->cbExMaterials->currentIndex(), kIndustries);
    EXPECT_EQ(window->GetMaterialName(900001), QStringLiteral("Last material"));
    // An industry id resolves to the industry's name; here industry id 10000 resolves to "Industry
    // 10000".
    EXPECT_EQ(window->GetMaterialName(kIndustries), QStringLiteral("Industry 10000"));
}

TEST_F(ColorWindowTest, DarkerOnBlackSaysTheColourDoesNotExist)
{
    open();
    // An all-black texture has no darker texel than black.
    window->sphFrame1->Sphere1->SetMaterialBMP(filled(64, 64, qRgb(0, 0, 0)));
    window->SetCurrentColor(TColor::fromRgb(0, 0, 0));
    window->GetDarkerColor->trigger();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1074));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtWarning);

    // On a ramp as wide as the sphere's texture a darker colour is ten columns to the
    // left and becomes current.
    window->sphFrame1->Sphere1->SetMaterialBMP(ramp(256, 8));
    window->SetCurrentColor(TColor::fromRgb(60, 60, 60));
    window->GetDarkerColor->trigger();
    EXPECT_EQ(window->CurrentColor(), TColor::fromRgb(50, 50, 50));
    window->GetLighterColor->trigger();
    EXPECT_EQ(window->CurrentColor(), TColor::fromRgb(60, 60, 60));
    // Index 0 holds the colour the lighter step returned to.
    EXPECT_EQ(history->CaptionAt(0), codeOf(TColor::fromRgb(60, 60, 60)));
}

TEST_F(ColorWindowTest, TheConvertPageMakesTheTypedColourCurrentAndMovesEveryView)
{
    options->AutoApply = true;
    open();
    TQORArea &area = addSelectedArea();
    window->show();
    window->resize(300, 400);
    window->tabsMain->setCurrentIndex(3);
    const QPoint wheelBefore = window->frmColorWheel1->ColorWheel1->MarkerPoint(0);
    TfrmColorConvert *convert = window->frmColorConvert1;
    convert->edtHTML->setFocus();
    convert->edtHTML->selectAll();
    // Typed text replaces the selection, so the field holds only the six hex digits.
    QTest::keyClicks(convert->edtHTML, QStringLiteral("336699"));
    const TColor typed = TColor::fromRgb(0x33, 0x66, 0x99);
    ASSERT_EQ(convert->GetResultColor(), typed);
    // Typing alone makes nothing current; only Apply does.
    EXPECT_TRUE(history->Count() == 0);
    QTest::mouseClick(convert->btnApply, Qt::LeftButton);
    EXPECT_EQ(window->CurrentColor(), typed);
    ASSERT_EQ(history->Count(), 1);
    EXPECT_EQ(history->ColorAt(0), typed);
    // The caption is the convert page's own result text, not a code recomputed from the colour.
    EXPECT_EQ(history->CaptionAt(0), convert->edtResult->text());
    EXPECT_EQ(preview->CurrentCode(), convert->edtResult->text());
    EXPECT_EQ(area.GetQOR(), convert->edtResult->text());
    // All three views follow.
    EXPECT_EQ(window->sphFrame1->Sphere1->GetCurrRGB(), typed);
    TBitmapColorPicker *picker = window->frmGradient1->BitmapColorPicker1;
    const std::optional<QPoint> texel = NearestColor::NearestPixel(picker->Picture(), typed);
    ASSERT_TRUE(texel);
    EXPECT_EQ(picker->GetSelectedColor().toQRgb(), picker->Picture().pixel(*texel) | 0xFF000000u);
    EXPECT_NE(window->frmColorWheel1->ColorWheel1->MarkerPoint(0), wheelBefore);
}

TEST_F(ColorWindowTest, AMissingMaterialOrIndustryAsksToUpdate)
{
    open();
    const QString cache = dataPath + QStringLiteral("Industries.cds");
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The cache bytes are kept to prove later that an update that fails leaves the file as it was.
    const QByteArray saved = file.readAll();
    file.close();
    const int shown = window->GetSphereID();

    struct Row
    {
        int id;
        bool searchIndustries;
        int message;
    };
    // An unknown id 1234, searched with and without industries, gives a different question each
    // time. Answering No leaves the shown material unchanged.
    for (const Row &row : {Row{1234, true, 1009}, Row{1234, false, 1008}}) {
        recorder->messages.clear();
        recorder->answers.push_back(mrNo);
        window->LoadMaterial(row.id, row.searchIndustries);
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_EQ(recorder->messages[0].text, LoadStr(row.message));
        EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(recorder->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
        EXPECT_EQ(window->GetSphereID(), shown);
    }
    EXPECT_TRUE(LoadStr(1009).contains(QStringLiteral("specified industry. Your material libraries")));

    // Yes runs the update wizard; here it cannot reach the update database, says why
    // and ends without touching the cache.
    recorder->messages.clear();
    recorder->answers.push_back(mrYes);
    window->LoadMaterial(1234, true);
    // The question, then an error from the wizard that cannot reach the update database.
    ASSERT_EQ(recorder->messages.size(), 2u);
    EXPECT_EQ(recorder->messages[1].type, TMsgDlgType::mtError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    // Still 7 rows: Brick, Red brick, Brick full, Stone, Slate, Stucco and Smooth.
    EXPECT_EQ(window->cbExMaterials->count(), 7);
}

TEST_F(ColorWindowTest, TheCoordinatePageShowsTheWholeWheelAndEveryShadeAtTheWindowsSize)
{
    open();
    showAtItsSize();
    clickTab(2);
    TfrmColorWheel *page = window->frmColorWheel1;
    TColorWheel *wheel = page->ColorWheel1;
    TColorSelector *selector = page->ColorSelector1;
    // Reset: the relationship with the most rows of shades.
    QTest::mouseClick(page->Button1, Qt::LeftButton);
    ASSERT_EQ(selector->GetCount(), TColorSelector::kMaxRows);

    // Everything the wheel paints lies in what the window shows of it.
    const QRect wheelShown = visibleRect(wheel);
    const QImage painted = wheel->Render();
    // The bottom-right pixel is taken as the background. Every pixel of another colour must lie in
    // what the window shows of the wheel.
    const QRgb face = painted.pixel(painted.width() - 1, painted.height() - 1);
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (painted.pixel(x, y) != face)
                ASSERT_TRUE(wheelShown.contains(x, y)) << x << "," << y;
        }
    }
    // The main marker goes round the whole wheel under the pointer, the lower half too.
    for (const int angle : {90, 135, 180, 45, 300, 0}) {
        const QPoint from = wheel->MarkerPoint(0);
        // The marker is dragged from where it currently is to the point at radius 33 and the given
        // angle.
        const QPoint to = ColorWheelMath::PointAt(33, angle);
        ASSERT_TRUE(wheelShown.contains(from)) << angle;
        ASSERT_TRUE(wheelShown.contains(to)) << angle;
        QTest::mousePress(wheel, Qt::LeftButton, {}, from);
        QTest::mouseMove(wheel, to);
        QTest::mouseRelease(wheel, Qt::LeftButton, {}, to);
        // The difference is wrapped into -180..180 before comparing. Example: Alfa 359 at angle 0
        // gives fmod(899, 360) - 180 = -1, within 3 degrees.
        EXPECT_NEAR(std::fmod(wheel->Alfa() + 360.0 - angle + 180.0, 360.0) - 180.0, 0.0, 3.0) << angle;
        EXPECT_EQ(selector->BaseColor(0), ColorWheelMath::HueColor(wheel->Alfa())) << angle;
    }

    // Every cell shows, and a click on it makes the colour shown there current.
    const QRect selectorShown = visibleRect(selector);
    for (int row = 0; row < TColorSelector::kMaxRows; ++row) {
        for (int column = 0; column < TColorSelector::kColumns; ++column)
            ASSERT_TRUE(selectorShown.contains(ColorSelectorMath::CellRect(column, row))) << column << "," << row;
    }
    // Two corners of the last row, the far end of the first row, and one inner cell.
    for (const QPoint cell : {QPoint(18, 5), QPoint(0, 5), QPoint(18, 0), QPoint(11, 3)}) {
        const QPoint at = ColorSelectorMath::CellRect(cell.x(), cell.y()).center();
        // The colour is read from a screen grab before the click, so the test compares what the
        // user saw with what becomes current.
        const QRgb shown = shownAt(shot(), selector, at);
        QTest::mouseClick(selector, Qt::LeftButton, {}, at);
        EXPECT_EQ(window->CurrentColor().toQRgb(), shown) << cell.x() << "," << cell.y();
        EXPECT_EQ(history->ColorAt(0).toQRgb(), shown);
    }
}

TEST_F(ColorWindowTest, EveryCaptionIsReadableAtTheWindowsSize)
{
    open();
    showAtItsSize();
    for (int tab : {0, 1, 2, 3}) {
        SCOPED_TRACE(tab);
        // Each page is reached through its tab, so captions are checked in the layout that a
        // user's click produces.
        clickTab(tab);
        expectReadable(window);
    }
    // The magnifier's row and bar words too.
    clickTab(0);
    // Zooming in shows extra controls in the magnifier row; they are checked, then checked gone
    // after zooming out.
    window->sphFrame1->ZoomInAction->trigger();
    ASSERT_TRUE(window->sphFrame1->btnZoomOut->isVisible());
    expectReadable(window);
    window->sphFrame1->ZoomOutAction->trigger();
    EXPECT_FALSE(window->sphFrame1->btnZoomOut->isVisible());
    expectReadable(window);
}

TEST_F(ColorWindowTest, WithoutAPictureTheGradientPagePicksNothing)
{
    options->AutoApply = true;
    // No cache and the answer No leave the picker without a picture.
    recorder->answers.push_back(mrNo);
    open(false);
    TQORArea &area = addSelectedArea();
    showAtItsSize();
    clickTab(1);
    TBitmapColorPicker *picker = window->frmGradient1->BitmapColorPicker1;
    ASSERT_TRUE(picker->Picture().isNull());
    const TColor before = window->CurrentColor();
    // The centre and two points near opposite corners; none of them may pick a colour.
    for (const QPoint at : {picker->rect().center(), QPoint(3, 3), picker->rect().bottomRight() - QPoint(3, 3)})
        QTest::mouseClick(picker, Qt::LeftButton, {}, at);
    EXPECT_EQ(window->CurrentColor(), before);
    EXPECT_EQ(history->Count(), 0);
    EXPECT_TRUE(area.GetQOR().isEmpty());
    // The preview still shows that no colour has been chosen.
    EXPECT_TRUE(preview->NoColorYet());
}

TEST_F(ColorWindowTest, APageShownAfterASyncShowsTheColourItWasMovedTo)
{
    open();
    showAtItsSize();
    // The first action: a pick on the sphere, the gradient page never shown.
    TD3DSphere *sphere = window->sphFrame1->Sphere1;
    const int half = sphere->SphereSize() / 2;
    // A point 17 right of and 9 above the sphere's centre, inside the sphere.
    const QPoint at(half + 17, half - 9);
    const QRgb onSphere = shownAt(shot(), sphere, at);
    QTest::mouseClick(sphere, Qt::LeftButton, {}, at);
    const TColor picked = window->CurrentColor();
    ASSERT_EQ(picked.toQRgb(), onSphere);

    clickTab(1);
    TBitmapColorPicker *picker = window->frmGradient1->BitmapColorPicker1;
    EXPECT_EQ(picker->GetSelectedColor(), picked);
    // The gradient page, never shown before the pick, must paint its selector on the picked colour
    // when it first appears.
    EXPECT_EQ(shownAt(shot(), picker, picker->SelectorPoint()), picked.toQRgb());

    // A pick on the picture while the sphere's page is hidden, then a roll-up and restore
    // that lays the pages out again: the sphere shows the colour at its centre.
    const QPoint on = picker->DrawingRect().topLeft() + QPoint(40, 30);
    QTest::mouseClick(picker, Qt::LeftButton, {}, on);
    const TColor gradient = window->CurrentColor();
    ASSERT_EQ(gradient.toQRgb(), shownAt(shot(), picker, on));
    // Rolls up and restores, which lays the pages out again while the sphere's page is hidden.
    window->btnMinimizeClick();
    window->btnMinimizeClick();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(window->height(), 344);
    clickTab(0);
    const QImage frame = shot();
    const int centre = sphere->SphereSize() / 2;
    EXPECT_EQ(sphere->MarkerPoint(), QPoint(centre, centre));
    // The marker frames the centre pixel, which shows the colour.
    EXPECT_EQ(shownAt(frame, sphere, QPoint(centre, centre)), gradient.toQRgb());
    // Clicking the marked centre must pick the same colour again.
    QTest::mouseClick(sphere, Qt::LeftButton, {}, QPoint(centre, centre));
    EXPECT_EQ(window->CurrentColor(), gradient);
}

TEST_F(ColorWindowTest, TheFirstRunOfferIsMadeOnceARunAndYesWithoutTheServiceSaysWhy)
{
    recorder->answers.push_back(mrNo);
    open(false);
    // The chip opens the libraries too, and both windows do so each time they show.
    preview->LoadTextures();
    window->ReloadMaterials();
    preview->LoadTextures();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1005));

    // The next run asks again; Yes with no colour-library service to give the update
    // database's settings says so, and the libraries stay empty.
    recorder->messages.clear();
    recorder->answers.push_back(mrYes);
    restart();
    preview->LoadTextures();
    // The restarted window asks again; Yes then ends in an error.
    ASSERT_EQ(recorder->messages.size(), 2u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1005));
    EXPECT_EQ(recorder->messages[1].type, TMsgDlgType::mtError);
    const QString why = LoadStr(1095)
                        + QStringLiteral("\n\nThe colour-library service did not give the update database's settings: ");
    EXPECT_TRUE(recorder->messages[1].text.startsWith(why)) << recorder->messages[1].text.toStdString();
    // The service's own reason follows the fixed text, so the message must be longer than that
    // text.
    EXPECT_GT(recorder->messages[1].text.size(), why.size());
    EXPECT_FALSE(QFile::exists(dataPath + QStringLiteral("Industries.cds")));
    EXPECT_EQ(window->cbExMaterials->count(), 0);
}
