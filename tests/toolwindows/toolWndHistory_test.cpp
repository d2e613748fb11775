/*
 * Tests the colour history in two layers: the bare list, and the tool window that shows it. The
 * list keeps the newest colour first and trims to a limit it is given on each add. A colour added
 * again moves up and keeps its caption. The window mirrors the list as rows in a graphic view,
 * each with a one-pixel bitmap, and stores its display style in the registry when it closes. Copy,
 * drag and double-click all carry the entry's own caption, and double-click applies it to the
 * selected area only under certain conditions. The fixture installs fresh global options before
 * each window is built.
 */
#include "toolWndHistory.h"

#include "ColorHistoryList.h"
#include "ColorManager.h"
#include "ColorPreview.h"
#include "NullCurrentColor.h"
#include "DragColorObject.h"
#include "FakePictureHost.h"
#include "GraphicView.h"
#include "Options.h"
#include "QORAreas.h"
#include "Registry.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "toolWndZonepic.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include <memory>

namespace {

using tw::test::FakePictureHost;

// Gives the code a screen colour derives to, so tests can tell a derived caption from an exact one
// they set.
QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

// Gives a distinct colour per index: the low byte is red, the next byte is green, and blue is 77
// plus the higher bits. For example, nth(300) is (44, 1, 77).
TColor nth(int i)
{
    return TColor::fromRgb(i & 0xFF, (i >> 8) & 0xFF, 77 + (i >> 16));
}

// The preview and colour windows as the history sees them.
class RecordingPreview : public TColorPreview
{
public:
    // Records every colour and code pushed to the preview, so a test can check what a double-click
    // showed.
    void SetPreviewColor(TColor color) override { colors.push_back(color); }
    void SetPreviewCode(const QString &code) override { codes << code; }
    void ShowNoTexture() override {}
    std::vector<TColor> colors;
    QStringList codes;
};

// Records each sync request with its views, so a test can count how many applications reached the
// colour window.
class RecordingCurrentColor : public tw::test::TNullCurrentColor
{
public:
    void SyncViews(TColor color, TSyncViews views) override { synced.emplace_back(color, views); }
    std::vector<std::pair<TColor, TSyncViews>> synced;
};

class HistoryWindowTest : public tw::test::TempHomeTest
{
protected:
    // The global Options pointer is saved and replaced before the window is built, so the window
    // reads the fresh options and per-test changes do not leak.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        previous = Options;
        options = std::make_unique<TOptions>();
        Options = options.get();
        owner = std::make_unique<QWidget>();
        window = new TtoolWndHistory(owner.get());
    }
    void TearDown() override
    {
        // The window is deleted before its owner; otherwise the owner would delete it as a child
        // and this pointer would then be deleted twice. Deleting the window also writes the
        // display mode while the fresh options are still installed.
        delete window;
        owner.reset();
        Options = previous;
        options.reset();
        TempHomeTest::TearDown();
    }
    QStringList captions() const
    {
        QStringList result;
        for (int i = 0; i < window->Count(); ++i)
            result << window->CaptionAt(i);
        return result;
    }
    void select(int i)
    {
        // UpdateActions is called after selecting because action enabling, such as Copy, only
        // follows the selection once it runs.
        window->GraphicView1->SetSelected(&window->GraphicView1->Items().GetItem(i));
        window->UpdateActions();
    }

    tw::test::ScopedUserInterfaceRecorder recorder;
    std::unique_ptr<TOptions> options;
    TOptions *previous = nullptr;
    std::unique_ptr<QWidget> owner;
    TtoolWndHistory *window = nullptr;
};

// Returns -100 when the group cannot be opened without creating it, and -200 when the value is
// absent, so a failed expectation shows which case occurred.
int readDisplayMode()
{
    TRegistry registry;
    if (!registry.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\HistoryTools"), false))
        return -100;
    return registry.ReadInteger(QStringLiteral("DisplayMode")).value_or(-200);
}

// A missing mode deletes the value but writes another one, so the group exists without
// DisplayMode. The flush makes the value visible to the next window.
void writeDisplayMode(std::optional<int> mode)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\HistoryTools"), true));
    if (mode)
        registry.WriteInteger(QStringLiteral("DisplayMode"), *mode);
    else {
        registry.DeleteValue(QStringLiteral("DisplayMode"));
        registry.WriteString(QStringLiteral("Other"), QStringLiteral("x"));
    }
    ASSERT_TRUE(registry.Flush());
}

} // namespace

// 33 adds at limit 32 drop nth(0). A new colour at limit 10 gives 33 entries, keeps 10 and drops
// 23, so the oldest kept is nth(24).
TEST(ColorHistoryListTest, KeepsTheNewestUpToTheLimit)
{
    TColorHistoryList list;
    for (int i = 0; i < 33; ++i)
        list.AddColor(nth(i), 32);
    ASSERT_EQ(list.Count(), 32);
    EXPECT_EQ(list.At(0).color, nth(32));
    EXPECT_EQ(list.At(31).color, nth(1));
    // The limit is read at each add: a smaller one drops the oldest at the next new colour.
    const TColorHistoryList::Change change = list.AddColor(nth(40), 10);
    EXPECT_EQ(change.dropped, 23);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.At(9).color, nth(24));
}

TEST(ColorHistoryListTest, AnEntryIsItsScreenColourWithTheCodeOfItsBytes)
{
    TColorHistoryList list;
    list.AddColor(TColor::fromRgb(10, 20, 30), 32);
    QString code;
    TColorManager::RGBtoQOR(10, 20, 30, code, true);
    EXPECT_EQ(list.At(0).caption, code);
    // An exact code from a chart stays; the same screen colour with another code is the
    // same entry and keeps the caption it has.
    list.SetNewestCaption(QStringLiteral("AAAA-BBBB-CCCC"));
    list.AddColor(TColor::fromRgb(1, 2, 3), 32);
    const TColorHistoryList::Change change = list.AddColor(TColor::fromRgb(10, 20, 30), 32);
    // After (1,2,3) was added, the earlier colour sat at index 1, and the re-add reports that
    // position.
    EXPECT_EQ(change.movedFrom, 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0).caption, QStringLiteral("AAAA-BBBB-CCCC"));
}

// Red is i & 0xFF and green is i >> 8, at most 127 here, so all 32767 colours are distinct and
// none is merged.
TEST(ColorHistoryListTest, HoldsThirtyTwoThousandEntriesAsColourAndCaption)
{
    TColorHistoryList list;
    for (int i = 0; i < 32767; ++i)
        list.AddColor(TColor::fromRgb(i & 0xFF, i >> 8, 0), 32767);
    EXPECT_EQ(list.Count(), 32767);
    EXPECT_EQ(list.At(0).color, TColor::fromRgb(32766 & 0xFF, 32766 >> 8, 0));
    static_assert(sizeof(TColorHistoryList::Entry) <= 32, "an entry is a colour and a caption");
}

// The constructor registers the window as the global history window.
TEST_F(HistoryWindowTest, IsTheOneHistoryWindow)
{
    EXPECT_EQ(toolWndHistory, window);
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndHistory"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Color History"));
    EXPECT_EQ(window->HelpContext(), 1133);
    EXPECT_TRUE(window->GraphicView1->MultiSelect());
    EXPECT_EQ(window->GraphicView1->DragMode(), TGraphicView::dmAutomatic);
}

// With default options the window keeps 32 entries, and each row's caption and single pixel match
// the list entry at the same index.
TEST_F(HistoryWindowTest, ThirtyThreeColoursLeaveTheThirtyTwoNewestFirst)
{
    for (int i = 0; i < 33; ++i)
        window->AddColor(nth(i));
    ASSERT_EQ(window->Count(), 32);
    ASSERT_EQ(window->GraphicView1->Items().Count(), 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(window->ColorAt(i), nth(32 - i));
        EXPECT_EQ(window->GraphicView1->Items().GetItem(i).Caption(), window->CaptionAt(i));
        EXPECT_EQ(window->GraphicView1->Items().GetItem(i).Bitmap().pixel(0, 0), nth(32 - i).toQRgb());
    }
}

TEST_F(HistoryWindowTest, ReAddingMovesTheEntryUpWithItsCaption)
{
    window->AddColor(nth(1));
    window->SetNewestCaption(QStringLiteral("1111-2222-3333"));
    window->AddColor(nth(2));
    window->AddColor(nth(3));
    window->AddColor(nth(1));
    ASSERT_EQ(window->Count(), 3);
    EXPECT_EQ(window->ColorAt(0), nth(1));
    EXPECT_EQ(window->CaptionAt(0), QStringLiteral("1111-2222-3333"));
    EXPECT_EQ(window->GraphicView1->Items().GetItem(0).Caption(), QStringLiteral("1111-2222-3333"));
    EXPECT_EQ(window->ColorAt(1), nth(3));
}

// Each row bitmap is 4 bytes, that is one 32-bit pixel, however many entries exist.
TEST_F(HistoryWindowTest, EveryEntryHoldsOnePixelWhateverTheCount)
{
    options->MaxHistoryColors = 32767;
    for (int i = 0; i < 32767; ++i)
        window->AddColor(nth(i));
    qsizetype bytes = 0;
    const TGraphicItems &items = window->GraphicView1->Items();
    for (qsizetype i = 0; i < items.Count(); ++i)
        bytes += items.GetItem(i).Bitmap().sizeInBytes();
    EXPECT_EQ(items.Count(), 32767);
    EXPECT_EQ(bytes, 32767 * 4);
}

TEST_F(HistoryWindowTest, DisplayModeIsReadAtStartAndWrittenAtExit)
{
    // No key: small list, written at exit.
    EXPECT_EQ(window->GraphicView1->Style(), dsSmallList);
    EXPECT_TRUE(window->SmallList1->isChecked());
    delete window;
    window = nullptr;
    // The stored integer equals the style's value, so small list reads back as 3 and each row
    // below compares the registry with the style directly.
    EXPECT_EQ(readDisplayMode(), 3);

    struct Row
    {
        std::optional<int> stored;
        int style;
    };
    // The group without the value, or a value outside the styles, leaves the designed text style.
    for (const Row &row : {Row{std::nullopt, dsText}, Row{2, dsLargeThumbnails}, Row{4, dsLargeList},
                           Row{5, dsText}, Row{-1, dsText}}) {
        writeDisplayMode(row.stored);
        window = new TtoolWndHistory(owner.get());
        EXPECT_EQ(window->GraphicView1->Style(), row.style) << row.stored.value_or(-99);
        delete window;
        window = nullptr;
        EXPECT_EQ(readDisplayMode(), row.style);
    }
    window = new TtoolWndHistory(owner.get());
    // Triggering the menu action sets the style and moves the radio check to the new entry.
    window->LargeThumbnail1->trigger();
    EXPECT_EQ(window->GraphicView1->Style(), dsLargeThumbnails);
    EXPECT_TRUE(window->LargeThumbnail1->isChecked());
    EXPECT_FALSE(window->LargeList1->isChecked());
}

TEST_F(HistoryWindowTest, CopyAndDragCarryTheCaptions)
{
    window->AddColor(nth(1));
    window->AddColor(nth(2));
    const QString chartCode = codeOf(TColor::fromRgb(9, 9, 9));
    window->SetNewestCaption(chartCode);
    window->UpdateActions();
    // Copy stays disabled with nothing selected; after select(1) it copies the caption of the
    // older entry, nth(1).
    EXPECT_FALSE(window->EditCopy1->isEnabled());
    select(1);
    ASSERT_TRUE(window->EditCopy1->isEnabled());
    window->EditCopy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->CaptionAt(1));

    // With rows 0 and 1 selected, the drag carries both in row order. The newest row's name and
    // code are its chart caption, and it has no material name.
    window->GraphicView1->Items().GetItem(0).SetSelected(true);
    std::unique_ptr<TDragColorObject> payload(window->GraphicView1StartDrag());
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->Colors().size(), 2u);
    EXPECT_EQ(payload->Colors()[0].Name, chartCode);
    EXPECT_EQ(payload->Colors()[0].Code, chartCode);
    EXPECT_TRUE(payload->Colors()[0].MaterialName.isEmpty());
    EXPECT_EQ(payload->Colors()[1].Code, window->CaptionAt(1));
}

TEST_F(HistoryWindowTest, DoubleClickAppliesTheEntrysOwnCodeToTheSelectedArea)
{
    FakePictureHost host;
    host.mode = TPictureHost::emColorize;
    TtoolWndZonepic areas(owner.get(), host);
    areas.SetAreas(host.areas());
    TQORArea &area = host.areas()->Add();
    area.BuildArea(QRegion(2, 2, 10, 10), true);
    areas.RefreshAreaList();
    areas.ZonepicAreaList1->SetSelected(&areas.ZonepicAreaList1->Items().GetItem(0));
    RecordingPreview preview;
    RecordingCurrentColor current;
    window->SetAreasWindow(&areas);
    window->SetColorPreview(&preview);
    window->SetCurrentColorRole(&current);
    int recorded = 0;
    QObject::connect(&areas, &TtoolWndZonepic::ColorRecorded, [&] { ++recorded; });

    // An exact code the entry holds, not the one its colour derives to.
    const QString chartCode = codeOf(TColor::fromRgb(201, 100, 50));
    window->AddColor(TColor::fromRgb(200, 100, 50));
    window->SetNewestCaption(chartCode);
    select(0);

    struct Row
    {
        bool autoApply;
        TPictureHost::TEditMode mode;
        bool locked;
        bool applied;
    };
    // Only the last row, with auto-apply on, Colorize mode and an unlocked area, applies the code.
    // The preview shows the code in every case.
    for (const Row &row : {Row{false, TPictureHost::emColorize, false, false},
                           Row{true, TPictureHost::emPrepare, false, false},
                           Row{true, TPictureHost::emColorize, true, false},
                           Row{true, TPictureHost::emColorize, false, true}}) {
        options->AutoApply = row.autoApply;
        host.mode = row.mode;
        area.SetLocked(row.locked);
        area.SetQOR(QString());
        preview.codes.clear();
        current.synced.clear();
        window->GraphicView1DblClick();
        EXPECT_EQ(preview.codes, QStringList{chartCode});
        EXPECT_EQ(area.GetQOR(), row.applied ? chartCode : QString());
        EXPECT_EQ(current.synced.size(), row.applied ? 1u : 0u);
    }
    // The one application requested a sync of all views.
    EXPECT_EQ(current.synced.at(0).second, TSyncViews(TSyncView::svAll));
    // Applying from the history does not enter the history again.
    EXPECT_EQ(recorded, 0);
    // The history flag stays set and the history still holds its single entry.
    EXPECT_TRUE(areas.AddToHistory());
    EXPECT_EQ(window->Count(), 1);
}
