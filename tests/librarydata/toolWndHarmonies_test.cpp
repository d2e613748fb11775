/*
 * Tests TtoolWndHarmonies, a tool window whose tree lists industries, their companies and their
 * harmonies, with a properties page control and a swatch view (DBColorScheme1) of the selected
 * harmony's details. The fixture creates the window under an owner widget, gives it spies for the
 * current colour and the selected area, and uses the harmonies fixture data; most tests first show
 * the window so the tree gets filled. Selecting a tree node moves the window's own
 * TdmHarmoniesSchemes datasets, which the page control, swatches, actions and dialogs then read.
 * whenModal inspects modal dialogs that the window opens, and searchResult builds the one-row
 * result that GotoColor reads. The tests cover creation, download, tree contents, swatches,
 * preview, double click and drag, Ctrl+C when docked beside another window, redocking and colour
 * search.
 */
#include "ApplyColorsDlg.h"
#include "BaseToolWindowForm.h"
#include "ClientDataSet.h"
#include "CSDataLink.h"
#include "ColorManager.h"
#include "DBColorScheme.h"
#include "DragColorObject.h"
#include "HarmoniesFixture.h"
#include "CurrentColorSpy.h"
#include "SelectedAreaHost.h"
#include "LibraryTreeHelpers.h"
#include "StringTable.h"
#include "TabHostForm.h"
#include "UserInterfaceRecorder.h"
#include "dmHarmoniesSchemes.h"
#include "frmSearchHarmonies.h"
#include "toolWndHarmonies.h"
#include "toolWndIndustry.h"
#include "dmCCSchemes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using namespace tw;

// Runs `inspect` on the first modal dialog of type T that opens, then closes it.
template <class T>
void whenModal(std::function<void(T &)> inspect)
{
    // A zero-delay timer runs only once the event loop spins, which is when the modal dialog's own
    // loop runs, so whenModal must be called before the action that opens the dialog.
    QTimer::singleShot(0, [inspect] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Only a visible dialog of type T counts; hidden top-level widgets of that type are
            // skipped.
            if (auto *dialog = qobject_cast<T *>(w); dialog && dialog->isVisible()) {
                inspect(*dialog);
                // Rejected only if the inspection left it open, so that the dialog's exec returns
                // and the test goes on.
                if (dialog->isVisible())
                    dialog->reject();
                return;
            }
        }
        // Reached when no matching dialog was open at the first pass.
        ADD_FAILURE() << "no dialog";
    });
}

class toolWndHarmoniesTest : public test::HarmoniesTest
{
protected:
    void SetUp() override
    {
        HarmoniesTest::SetUp();
        owner = std::make_unique<QWidget>();
        // The owner widget is the window's parent; window is a QPointer, so it becomes null if a
        // test deletes the window itself.
        window = new TtoolWndHarmonies(owner.get(), module->connUCL, &currentColor, &host);
    }
    void TearDown() override
    {
        // Deleting through the QPointer does nothing when a test already deleted the window, and
        // it removes the window before the owner and the fixture's connection go.
        delete window.data();
        owner.reset();
        HarmoniesTest::TearDown();
    }
    QTreeWidgetItem *harmony(const QString &industry, const QString &company, const QString &name)
    {
        return test::selectPath(window->tvSchemes, {industry, company, name});
    }
    // The details of the window's own schemes module, which the swatches and dialogs read.
    TClientDataSet &details() const { return window->lcldmSchemes->cdsColorSchemeDetails; }
    void locate(const QString &colorName)
    {
        ASSERT_TRUE(details().Locate(QStringLiteral("ColorName"), colorName));
    }
    // Builds a one-row dataset with the four ID fields that GotoColor reads from a search result.
    static void searchResult(TClientDataSet &result, int category, int company, int scheme, int detail)
    {
        for (const char *field : {"CategoryID", "CompanyID", "SchemeID", "DetailID"})
            result.addField({QLatin1String(field), TFieldType::Integer});
        result.CreateDataSet();
        result.Append();
        result.setValue(QStringLiteral("CategoryID"), category);
        result.setValue(QStringLiteral("CompanyID"), company);
        result.setValue(QStringLiteral("SchemeID"), scheme);
        result.setValue(QStringLiteral("DetailID"), detail);
        result.Post();
    }

    std::unique_ptr<QWidget> owner;
    QPointer<TtoolWndHarmonies> window;
    test::TCurrentColorSpy currentColor;
    test::SelectedAreaHost host;
};

TEST_F(toolWndHarmoniesTest, TheWindowAndItsCommandsAsCreated)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndHarmonies"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Harmonies"));
    EXPECT_EQ(window->HelpContext(), 1191);
    // The window registers itself in the global toolWndHarmonies and clears it when destroyed.
    EXPECT_EQ(toolWndHarmonies, window.data());
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsEmpty);
    // The tree is empty until the window is shown.
    EXPECT_EQ(window->tvSchemes->topLevelItemCount(), 0); // filled on show
    EXPECT_EQ(window->DownloadHarmonies1->text(), QStringLiteral("Download Harmonies..."));
    EXPECT_EQ(window->DownloadHarmonies1->statusTip(), QStringLiteral("Download Industry Harmonies"));
    EXPECT_TRUE(window->DownloadHarmonies1->isEnabled());
    // A download wizard is set by default, so the download action has something to run.
    EXPECT_TRUE(window->lcldmSchemes->updateDialog); // the harmony download wizard
    EXPECT_EQ(window->SearchColor1->text(), QStringLiteral("&Search Color.."));
    EXPECT_TRUE(window->SearchColor1->isEnabled());
    EXPECT_EQ(window->Preview1->statusTip(), QStringLiteral("Apply Colors to Image..."));
    EXPECT_FALSE(window->Preview1->isEnabled());
    EXPECT_FALSE(window->Preview2->isEnabled());
    // The shortcut applies only inside the window and its children, which lets the Ctrl+C test
    // below tell two windows apart.
    EXPECT_EQ(window->CopyQOR1->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_EQ(window->DBColorScheme1->DragMode(), TDBColorScheme::dmAutomatic);
    delete window.data();
    EXPECT_EQ(toolWndHarmonies, nullptr);
}

TEST_F(toolWndHarmoniesTest, DownloadRunsTheWizardThenReloadsTheTree)
{
    test::showAndLoad(window);
    int shown = 0;
    // The wizard is replaced by a lambda that leaves what a download leaves: a new industry
    // "Decks" linked to company 11 and the industries closed.
    window->lcldmSchemes->updateDialog = [&](TdmHarmoniesSchemes &module) {
        ++shown;
        // What a download leaves: new rows and the industries closed.
        serviceSql(QStringLiteral("INSERT INTO CoreCats1 VALUES (5, 'Decks', '2024-01-01');"
                                  "INSERT INTO CoreLink1 VALUES (5, 11);"));
        module.SetSchemesActive(false);
        // Returns 1, which the window takes as a completed download.
        return 1;
    };
    window->DownloadHarmonies1->trigger();
    EXPECT_EQ(shown, 1);
    // The tree was reloaded after the wizard, so Decks appears in alphabetical place.
    EXPECT_EQ(test::childTexts(window->tvSchemes, nullptr), (QStringList{"Boats", "Decks", "Offices", "Walls"}));
}

TEST_F(toolWndHarmoniesTest, IndustriesWithCompaniesGetNodesAndHarmonieslessCompaniesLoseTheirExpander)
{
    test::showAndLoad(window);
    // "Nothing" has no companies; "Boats" has one, whose only harmony is deleted.
    EXPECT_EQ(test::childTexts(window->tvSchemes, nullptr), (QStringList{"Boats", "Offices", "Walls"}));
    QTreeWidgetItem *boats = test::childNode(window->tvSchemes, nullptr, QStringLiteral("Boats"));
    boats->setExpanded(true);
    QTreeWidgetItem *cedar = test::childNode(window->tvSchemes, boats, QStringLiteral("Cedar"));
    // Before expanding, the tree does not yet know whether Cedar has harmonies, so it shows an
    // expander.
    EXPECT_EQ(cedar->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    cedar->setExpanded(true);
    EXPECT_EQ(cedar->childCount(), 0);
    // Expanding finds none and drops the expander.
    EXPECT_EQ(cedar->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    QTreeWidgetItem *walls = test::childNode(window->tvSchemes, nullptr, QStringLiteral("Walls"));
    walls->setExpanded(true);
    EXPECT_EQ(test::childTexts(window->tvSchemes, walls), (QStringList{"Alder", "Birch"}));
    // The tree lists Alder's harmonies as Calm, Warm.
    for (const auto &[company, harmonies] : std::initializer_list<std::pair<const char *, QStringList>>{
             {"Alder", {"Calm", "Warm"}}, {"Birch", {"Bright"}}}) {
        QTreeWidgetItem *node = test::childNode(window->tvSchemes, walls, QLatin1String(company));
        node->setExpanded(true);
        EXPECT_EQ(test::childTexts(window->tvSchemes, node), harmonies) << company;
    }
}

TEST_F(toolWndHarmoniesTest, AHarmonyShowsItsColoursAsSwatchesAndABlankCodeShowsNoColour)
{
    test::showAndLoad(window);
    test::selectPath(window->tvSchemes, {QStringLiteral("Walls"), QStringLiteral("Alder")});
    // Selecting a company shows the company page with its name and phone.
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsCompany);
    EXPECT_EQ(window->lblCompanyName->text(), QStringLiteral("Alder"));
    EXPECT_EQ(window->lblPhone->text(), QStringLiteral("555"));

    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsColors);
    // Render paints the swatches and records a rectangle per detail record in Identifiers.
    const QImage swatches = window->DBColorScheme1->Render();
    const auto &ids = window->DBColorScheme1->Identifiers();
    ASSERT_EQ(ids.size(), 3u);
    // Samples the pixel 3 pixels in from the top-right corner of the record's swatch; an invalid
    // QColor means the record has no swatch.
    auto inside = [&](int record) {
        for (const auto &id : ids)
            if (id.record == record)
                return QColor(swatches.pixel(id.rect.right() - 3, id.rect.top() + 3));
        return QColor();
    };
    EXPECT_EQ(inside(0), QColor::fromRgb(TColorManager::QORtoTColor(dark, true).toQRgb())); // "Night"
    // Blank has no code, so its swatch shows the view's Base colour rather than a colour of its
    // own.
    EXPECT_EQ(inside(2), window->DBColorScheme1->palette().color(QPalette::Base));          // "Blank"
}

TEST_F(toolWndHarmoniesTest, PreviewHandsTheDialogTheHarmonyOrTheClickedColourAlone)
{
    test::showAndLoad(window);
    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    // Both preview actions need an image in the host, so they follow host.image on each
    // UpdateActions.
    host.image = false;
    window->UpdateActions();
    EXPECT_FALSE(window->Preview1->isEnabled());
    EXPECT_FALSE(window->Preview2->isEnabled());
    host.image = true;
    window->UpdateActions();
    EXPECT_TRUE(window->Preview1->isEnabled());
    EXPECT_TRUE(window->Preview2->isEnabled());

    locate(QStringLiteral("Sky"));
    QStringList handed;
    bool filteredMeanwhile = false;
    whenModal<TApplyColorsDlg>([&](TApplyColorsDlg &dialog) {
        for (int row = 0; row < dialog.cdsColorAssc->RecordCount(); ++row)
            handed << dialog.cdsColorAssc->valueAt(row, dialog.cdsColorAssc->fieldIndex(QStringLiteral("ColorName")))
                          .toString();
        // While the dialog is open the details are filtered to the clicked colour.
        filteredMeanwhile = details().Filtered();
    });
    // Preview2 hands over the clicked colour alone.
    window->Preview2->trigger();
    EXPECT_EQ(handed, QStringList{"Sky"});
    EXPECT_TRUE(filteredMeanwhile);
    // The swatches show the whole harmony again, still on the clicked colour.
    EXPECT_FALSE(details().Filtered());
    EXPECT_FALSE(details().ControlsDisabled());
    EXPECT_EQ(column(details(), QStringLiteral("ColorName")), (QStringList{"Night", "Sky", "Blank"}));
    EXPECT_EQ(details().value(QStringLiteral("ColorName")).toString(), QStringLiteral("Sky"));
    // Rendering again shows that the swatches cover all three records once more.
    window->DBColorScheme1->Render();
    EXPECT_EQ(window->DBColorScheme1->Identifiers().size(), 3u);

    handed.clear();
    whenModal<TApplyColorsDlg>([&](TApplyColorsDlg &dialog) {
        for (int row = 0; row < dialog.cdsColorAssc->RecordCount(); ++row)
            handed << dialog.cdsColorAssc->valueAt(row, dialog.cdsColorAssc->fieldIndex(QStringLiteral("ColorName")))
                          .toString();
    });
    // Preview1 hands over the whole harmony in its order.
    window->Preview1->trigger();
    EXPECT_EQ(handed, (QStringList{"Night", "Sky", "Blank"}));
}

// The code first, then "company: colour", whether the colour window applied the code
// already (automatic apply) or not.
TEST_F(toolWndHarmoniesTest, DoubleClickKeepsTheMaterialNameWithAutomaticApplyOnAndOff)
{
    test::showAndLoad(window);
    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    locate(QStringLiteral("Sky"));
    // The outcome must not depend on whether the colour window already applied the code to the
    // area itself.
    for (const bool autoApply : {false, true}) {
        SCOPED_TRACE(autoApply ? "automatic apply" : "no automatic apply");
        // The area starts each round with a different code and material name, so the round's
        // effects can be seen.
        host.area.SetQOR(dark);
        host.area.SetOriginalMaterialName(QStringLiteral("Before"));
        currentColor.autoApplyTo = autoApply ? &host.area : nullptr;
        window->DBColorScheme1DblClick();
        ASSERT_FALSE(currentColor.calls.empty());
        EXPECT_EQ(currentColor.calls.back().code, blue);
        EXPECT_EQ(currentColor.calls.back().views, TSyncViews(TSyncView::svAll));
        EXPECT_EQ(host.area.GetQOR(), blue);
        // The material name becomes "company: colour", here Alder and Sky.
        EXPECT_EQ(host.area.GetOriginalMaterialName(), QStringLiteral("Alder: Sky"));
    }
    currentColor.autoApplyTo = nullptr;

    // StartDrag returns a new object; the unique_ptr takes it.
    std::unique_ptr<TDragColorObject> payload(window->DBColorScheme1StartDrag());
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->Colors().size(), 1u);
    EXPECT_EQ(payload->Colors()[0].Name, QStringLiteral("Sky"));
    EXPECT_EQ(payload->Colors()[0].Code, blue);
    // The payload uses the code as the material name.
    EXPECT_EQ(payload->Colors()[0].MaterialName, blue);
    locate(QStringLiteral("Blank"));
    // Blank has no code, so no drag starts.
    EXPECT_EQ(window->DBColorScheme1StartDrag(), nullptr);
}

// Ctrl+C on the focused colour view copies its code, docked as tabs of one host or
// side by side in one window, where a window-wide shortcut of each would be ambiguous.
TEST_F(toolWndHarmoniesTest, CtrlCBesideTheIndustryWindowCopiesFromTheFocusedOne)
{
    // Seeds a Paint industry for TtoolWndIndustry with one colour whose code is dark, so each
    // window copies a different code.
    serviceSql(QStringLiteral("INSERT INTO CoreCats VALUES (1, 'Paint'); INSERT INTO Companies VALUES (20, 'Oak', '', '');"
                              "INSERT INTO CoreLink VALUES (1, 20); INSERT INTO Products VALUES (200, 20, 'Matt', 2000);"
                              "INSERT INTO Colors VALUES (1, 2000, '', '%1', 'Coal', 'S1', 1, 0);")
                   .arg(dark));
    QPointer<TtoolWndIndustry> industry = new TtoolWndIndustry(owner.get(), module->connUCL, &currentColor, &host);
    test::showAndLoad(window);
    test::showAndLoad(industry);
    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    test::selectPath(industry->tvSchemes, {QStringLiteral("Paint"), QStringLiteral("Oak"), QStringLiteral("Matt")});
    const struct
    {
        TColorLibraryWindow *window;
        QWidget *view;
        QString code;
    } cases[] = {{window, window->DBColorScheme1, blue}, {industry, industry->wwDBGrid1, dark}};
    auto copyFrom = [&](const auto &c) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        // Only the harmonies window needs Sky located; the industry window's single colour is
        // already current.
        if (c.window == window)
            locate(QStringLiteral("Sky"));
        c.view->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.view);
        // The clipboard is cleared first so that a stale code cannot pass the check.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(c.view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.code);
    };

    {
        QWidget beside;
        auto *layout = new QHBoxLayout(&beside);
        // First layout: both windows side by side inside one plain widget.
        for (QWidget *w : {static_cast<QWidget *>(window), static_cast<QWidget *>(industry)}) {
            w->setParent(&beside);
            layout->addWidget(w);
            w->show();
        }
        beside.show();
        beside.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&beside));
        for (const auto &c : cases)
            copyFrom(c);
        // The windows are given back to the owner as frameless tool windows before beside is
        // destroyed, since a QWidget deletes its children when it is destroyed.
        for (QWidget *w : {static_cast<QWidget *>(window), static_cast<QWidget *>(industry)})
            w->setParent(owner.get(), Qt::Tool | Qt::FramelessWindowHint);
    }

    // Second layout: docking puts both windows on tabs of one TTabHostForm.
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(window, industry));
    TTabHostForm *tabs = window->HostDockSite();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(industry->HostDockSite(), tabs);
    tabs->show();
    tabs->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tabs));
    for (const auto &c : cases) {
        QTabWidget *pages = tabs->PageControl1();
        // Brings forward the tab that holds the case's window, either directly or as an ancestor.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i) == c.window || pages->widget(i)->isAncestorOf(c.window))
                pages->setCurrentIndex(i);
        QApplication::processEvents();
        // The trees came back after the dock with their selections.
        ASSERT_TRUE(c.window->tvSchemes->currentItem());
        copyFrom(c);
    }
    // The industry window is deleted here; the harmonies window goes in TearDown.
    delete industry.data();
}

TEST_F(toolWndHarmoniesTest, EachRedockRestoresTheLatestSelection)
{
    test::showAndLoad(window);
    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    // Clearing empties the tree, and reloading must select the harmony that was current before.
    TBaseToolWindowForm::ClearIndustryHarmonyItems(window);
    EXPECT_EQ(window->tvSchemes->topLevelItemCount(), 0);
    TBaseToolWindowForm::ReloadIndustryHarmonyItems(window);
    ASSERT_TRUE(window->tvSchemes->currentItem());
    EXPECT_EQ(window->tvSchemes->currentItem()->text(0), QStringLiteral("Calm"));
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsColors);

    // A second cycle must restore the new selection, not the first one.
    harmony(QStringLiteral("Walls"), QStringLiteral("Birch"), QStringLiteral("Bright"));
    TBaseToolWindowForm::ClearIndustryHarmonyItems(window);
    TBaseToolWindowForm::ReloadIndustryHarmonyItems(window);
    ASSERT_TRUE(window->tvSchemes->currentItem());
    EXPECT_EQ(window->tvSchemes->currentItem()->text(0), QStringLiteral("Bright"));
    // The details follow the restored harmony, which holds Sun alone.
    EXPECT_EQ(column(details(), QStringLiteral("ColorName")), QStringList{"Sun"});
}

TEST_F(toolWndHarmoniesTest, GotoColorSeeksIndustriesAmongTopLevelNodesOnly)
{
    test::ScopedUserInterfaceRecorder recorder;
    test::showAndLoad(window);
    // Company 10 lies below "Offices" and is shown first, so a search through the whole
    // tree would take it for industry 10.
    harmony(QStringLiteral("Offices"), QStringLiteral("Alder"), QStringLiteral("Warm"));
    TClientDataSet result;
    // With the fixture data these IDs lead to Sky in Calm under Alder in Walls.
    searchResult(result, 10, 10, 500, 5001);
    window->GotoColor(nullptr, result);
    QTreeWidgetItem *current = window->tvSchemes->currentItem();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(0), QStringLiteral("Calm"));
    // Industry 10 was found among the top-level nodes, not at company 10 under Offices.
    EXPECT_EQ(current->parent()->parent()->text(0), QStringLiteral("Walls"));
    EXPECT_EQ(details().value(QStringLiteral("ColorName")).toString(), QStringLiteral("Sky"));
    // The swatch view's active record is 1, Sky's 0-based place in Night, Sky, Blank.
    EXPECT_EQ(window->DBColorScheme1->DataLink().ActiveRecord(), 1);
    EXPECT_TRUE(recorder->messages.empty());

    TClientDataSet missing;
    // Category 99 does not exist, so the search fails.
    searchResult(missing, 99, 10, 500, 5001);
    window->GotoColor(nullptr, missing);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Could not locate color."));
    // The failed search shows one message and leaves the selection where it was.
    EXPECT_EQ(window->tvSchemes->currentItem(), current);
}

TEST_F(toolWndHarmoniesTest, SearchColorSelectsTheChosenColour)
{
    test::showAndLoad(window);
    whenModal<TfrmSearchHarmonies>([](TfrmSearchHarmonies &dialog) {
        QTest::keyClicks(dialog.edtValue, QStringLiteral("Sky"));
        // Alder belongs to two industries: the colour is found under each.
        ASSERT_EQ(dialog.cdsSearch.RecordCount(), 2);
        const int category = dialog.cdsSearch.fieldIndex(QStringLiteral("CategoryID"));
        // Picks the row whose CategoryID is 10, the Walls match, whichever order the two rows came
        // in.
        const int row = dialog.cdsSearch.valueAt(0, category).toInt() == 10 ? 0 : 1;
        QAbstractItemModel *model = dialog.grdSearch->model();
        // The current index is set on the first visible column, since a hidden column cannot hold
        // the grid's current cell.
        for (int c = 0; c < model->columnCount(); ++c)
            if (!dialog.grdSearch->isColumnHidden(c)) {
                dialog.grdSearch->setCurrentIndex(model->index(row, c));
                break;
            }
        // Go to closes the dialog, and the window then selects the chosen colour.
        QTest::mouseClick(dialog.btnGotoColor, Qt::LeftButton);
    });
    window->SearchColor1->trigger();
    QTreeWidgetItem *current = window->tvSchemes->currentItem();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(0), QStringLiteral("Calm"));
    EXPECT_EQ(current->parent()->parent()->text(0), QStringLiteral("Walls"));
    EXPECT_EQ(details().value(QStringLiteral("ColorName")).toString(), QStringLiteral("Sky"));
}

} // namespace
