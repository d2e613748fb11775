/*
 * Tests for the industry colour tool window. The fixture connects to a service database, seeds it
 * with categories, companies, links, products and colours, then builds the window. Each test shows
 * and loads it, drives the category/company/product tree, grid and actions, and checks the results
 * through the tree, the grid model, spies, the clipboard or a recorder of user-interface effects.
 * Seeding must come after the connection and before the window is built, and the tree stays empty
 * until showAndLoad runs.
 */
#include "BaseToolWindowForm.h"
#include "ClientDataSet.h"
#include "DataModuleFixture.h"
#include "ColorManager.h"
#include "CurrentColorSpy.h"
#include "DragColorObject.h"
#include "HeldWork.h"
#include "LibraryTreeHelpers.h"
#include "SelectedAreaHost.h"
#include "Options.h"
#include "MixwellStub.h"
#include "QORTreeView.h"
#include "ServiceConnectionFixture.h"
#include "StringTable.h"
#include "UserInterfaceRecorder.h"
#include "dmCCSchemes.h"
#include "toolWndIndustry.h"

#include <QDialog>
#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTableView>

#include <functional>

namespace {

using namespace tw;

using test::TCurrentColorSpy;

using test::SelectedAreaHost;

// Every test gets a freshly seeded database and a new window whose current-colour sink is the spy,
// so calls recorded by one test never leak into another.
class toolWndIndustryTest : public test::ServiceConnectionTest
{
protected:
    // Sets up the base fixture, connects, converts two RGB triples to colour codes, seeds the
    // tables with those codes, and only then builds the window.
    void SetUp() override
    {
        ServiceConnectionTest::SetUp();
        // Stops here when the base setup failed fatally, so nothing below touches a connection
        // that is not there.
        if (HasFatalFailure())
            return;
        connection->Connect();
        // The codes made here are stored in blue and dark and fill the %1 and %2 slots of the
        // Colors rows, so tests can compare against the exact stored code.
        TColorManager::RGBtoQOR(51, 102, 153, blue, true);
        TColorManager::RGBtoQOR(20, 20, 20, dark, true);
        // Ids collide across levels: industry 10 and company 10.
        test::DataModuleTest::serviceSql(QStringLiteral(
                   "INSERT INTO CoreCats VALUES (10, 'tiles'), (2, 'Paint'), (3, 'acrylics'), (4, 'Empty');"
                   "INSERT INTO Companies VALUES (10, 'Alder', '555', ' www.alder.example '),"
                   " (11, 'birch', NULL, 'ftp://birch.example'), (12, '<b>x</b>', NULL, NULL);"
                   "INSERT INTO CoreLink VALUES (2, 10), (2, 11), (2, 12), (10, 11), (3, 11);"
                   "INSERT INTO Products VALUES (100, 10, 'Matt', 1000), (101, 10, 'gloss', 1001), (102, 11, 'Birch Gloss', 1002);"
                   "INSERT INTO Colors VALUES (1, 1000, '', '%1', 'Blue', 'S2', 6, 0),"
                   " (2, 1000, '', '%2', 'Dark', 'S1', 2, 0), (3, 1000, '', 'XXXX', 'Broken', 'S3', NULL, 0),"
                   " (4, 1002, '', '%1', 'Birch Blue', 'S1', 1, 0);")
                   .arg(blue, dark));
        // The owner is the window's parent widget and is released only in TearDown, after the
        // window itself.
        owner = std::make_unique<QWidget>();
        // The last argument is the selected-area host, which is null here; the test at the end of
        // the double-click checks rebuilds the window with a host.
        window = new TtoolWndIndustry(owner.get(), *connection, &currentColor, nullptr);
    }
    void TearDown() override
    {
        // Deleting through the QPointer does nothing when the window is already gone, and it
        // deletes the replacement window built by a test.
        delete window.data();
        owner.reset();
        ServiceConnectionTest::TearDown();
    }
    void showAndLoad() { test::showAndLoad(window); }
    // Child texts of parent, or the top-level texts when parent is null, in the order the tree
    // shows them.
    static QStringList texts(QTreeWidgetItem *parent, QTreeWidget *tree) { return test::childTexts(tree, parent); }
    QTreeWidgetItem *node(QTreeWidgetItem *parent, const QString &text)
    {
        return test::childNode(window->tvSchemes, parent, text);
    }
    // Selects the product at industry, then company, then product name, and returns its item.
    QTreeWidgetItem *product(const QString &industry, const QString &company, const QString &name)
    {
        return test::selectPath(window->tvSchemes, {industry, company, name});
    }
    // Reads the "Color" column of every grid row, top to bottom, so the result is the order the
    // grid shows.
    QStringList gridNames() const
    {
        QStringList names;
        QAbstractItemModel *m = window->wwDBGrid1->model();
        const int column = columnOf(QStringLiteral("Color"));
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, column).data().toString();
        return names;
    }
    // Returns the first visible column whose horizontal header equals title, or -1; hidden columns
    // are skipped, so a non-negative result also proves the column is shown.
    int columnOf(const QString &title) const
    {
        QAbstractItemModel *m = window->wwDBGrid1->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (!window->wwDBGrid1->isColumnHidden(c) && m->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }

    std::unique_ptr<QWidget> owner;
    QPointer<TtoolWndIndustry> window;
    TCurrentColorSpy currentColor;
    QString blue;
    QString dark;
};

// The tree is filled only on showing, with top-level names sorted without regard to case, and
// children are fetched only when a node is expanded.
TEST_F(toolWndIndustryTest, ShowingFillsTheTreeSortedAndDetailsComeOnExpansion)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndIndustry"));
    EXPECT_EQ(window->HelpContext(), 1190);
    EXPECT_EQ(window->tvSchemes->topLevelItemCount(), 0);
    showAndLoad();
    EXPECT_EQ(texts(nullptr, window->tvSchemes), (QStringList{"acrylics", "Empty", "Paint", "tiles"}));
    // Companies are not read until an industry is expanded.
    EXPECT_FALSE(window->lcldmSchemes->cdsCompanies1.Active());

    QTreeWidgetItem *empty = node(nullptr, QStringLiteral("Empty"));
    // The empty industry offers an expander before it has been read; after expansion finds no
    // companies it hides the indicator.
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    empty->setExpanded(true);
    EXPECT_EQ(empty->childCount(), 0);
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    QTreeWidgetItem *paint = node(nullptr, QStringLiteral("Paint"));
    paint->setExpanded(true);
    // "<" sorts before letters, so the HTML-looking name comes first; the products then sort as
    // gloss before Matt, again ignoring case.
    EXPECT_EQ(texts(paint, window->tvSchemes), (QStringList{"<b>x</b>", "Alder", "birch"}));
    QTreeWidgetItem *alder = node(paint, QStringLiteral("Alder"));
    alder->setExpanded(true);
    EXPECT_EQ(texts(alder, window->tvSchemes), (QStringList{"gloss", "Matt"}));
}

// The grid rows were inserted as Blue, Dark, Broken but show as Dark, Blue, Broken.
TEST_F(toolWndIndustryTest, AProductShowsItsColoursInOrderOnTheirColours)
{
    showAndLoad();
    product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsGridColors);
    EXPECT_EQ(gridNames(), (QStringList{"Dark", "Blue", "Broken"}));
    ASSERT_GE(columnOf(QStringLiteral("!")), 0);
    ASSERT_GE(columnOf(QStringLiteral("Rating")), 0);
    QAbstractItemModel *m = window->wwDBGrid1->model();
    const int name = columnOf(QStringLiteral("Color"));
    // Blue's name cell has its own colour as background; the foreground is white on dark and black
    // on blue, so the text stays readable.
    EXPECT_EQ(m->index(1, name).data(Qt::BackgroundRole).value<QColor>(), QColor(51, 102, 153));
    EXPECT_EQ(m->index(0, name).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(m->index(1, name).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    // The "XXXX" row gets no background and no "!" icon, yet its Rating cell still has a
    // decoration.
    EXPECT_FALSE(m->index(2, name).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m->index(2, columnOf(QStringLiteral("!"))).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(m->index(2, columnOf(QStringLiteral("Rating"))).data(Qt::DecorationRole).isValid());

    // The visible columns, in order, and the swatch painted behind the name.
    QHeaderView *header = window->wwDBGrid1->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), name);
    EXPECT_EQ(header->logicalIndex(1), columnOf(QStringLiteral("!")));
    EXPECT_EQ(header->logicalIndex(2), columnOf(QStringLiteral("Rating")));
    // Clearing the selection and the current index keeps the highlight from painting over the
    // swatch pixel read below.
    window->wwDBGrid1->clearSelection();
    window->wwDBGrid1->setCurrentIndex({});
    const QImage grid = window->wwDBGrid1->viewport()->grab().toImage();
    const QRect cell = window->wwDBGrid1->visualRect(m->index(1, name));
    // Samples a pixel two in from the right edge of Blue's name cell, at its vertical centre,
    // where the swatch is painted.
    EXPECT_EQ(QColor(grid.pixel(cell.right() - 2, cell.center().y())), QColor(51, 102, 153));
}

// Expanding an industry or company and selecting a product each read their data through held work,
// and the rows reach the model in one step.
TEST_F(toolWndIndustryTest, CompaniesProductsAndColoursAreReadAwayFromTheGuiThreadAndShownAtOnce)
{
    showAndLoad();
    TClientDataSet &products = window->lcldmSchemes->cdsProducts;
    TClientDataSet &colours = window->lcldmSchemes->cdsColors;
    // Each read is held away from the GUI thread until the event loop has turned.
    const auto readAway = [](const std::function<void()> &act) {
        // The held work does nothing itself; readAway is true only when it was both entered and
        // run while act executed.
        THeldWork held([] {});
        act();
        return held.entered && held.ran;
    };
    QTreeWidgetItem *paint = node(nullptr, QStringLiteral("Paint"));
    EXPECT_TRUE(readAway([&] { paint->setExpanded(true); }));
    QTreeWidgetItem *alder = node(paint, QStringLiteral("Alder"));
    QSignalSpy productRows(&products, &TClientDataSet::rowsInserted);
    EXPECT_TRUE(readAway([&] { alder->setExpanded(true); }));
    // The company's products came with one notice.
    EXPECT_EQ(productRows.count(), 1);
    EXPECT_EQ(products.RecordCount(), 2);
    QTreeWidgetItem *matt = node(alder, QStringLiteral("Matt"));
    QSignalSpy colourRows(&colours, &TClientDataSet::rowsInserted);
    QSignalSpy colourResets(&colours, &TClientDataSet::reset);
    EXPECT_TRUE(readAway([&] { window->tvSchemes->SelectNode(matt); }));
    // Colours replace the model with one reset and insert no rows one by one.
    EXPECT_EQ(colourRows.count(), 0);
    EXPECT_EQ(colourResets.count(), 1);
    EXPECT_EQ(gridNames(), (QStringList{"Dark", "Blue", "Broken"}));
}

// Company names from the database are shown as plain text, and the link opens only the http form
// of a web address.
TEST_F(toolWndIndustryTest, CompanyPageShowsDatabaseTextLiterallyAndTheLinkOpensOnlyWebAddresses)
{
    test::ScopedUserInterfaceRecorder recorder;
    showAndLoad();
    QTreeWidgetItem *paint = node(nullptr, QStringLiteral("Paint"));
    paint->setExpanded(true);
    window->tvSchemes->SelectNode(node(paint, QStringLiteral("<b>x</b>")));
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsCompany);
    EXPECT_EQ(window->lblCompanyName->text(), QStringLiteral("<b>x</b>"));
    // Plain text format keeps "<b>x</b>" from being rendered as bold markup.
    EXPECT_EQ(window->lblCompanyName->textFormat(), Qt::PlainText);

    window->tvSchemes->SelectNode(node(paint, QStringLiteral("Alder")));
    window->lblURLClick();
    window->tvSchemes->SelectNode(node(paint, QStringLiteral("birch")));
    window->lblURLClick();
    ASSERT_EQ(recorder->openedUrls.size(), 1u);
    EXPECT_EQ(recorder->openedUrls[0], QUrl(QStringLiteral("http://www.alder.example")));
}

TEST_F(toolWndIndustryTest, DoubleClickMakesTheColourCurrentAndDragCarriesIt)
{
    showAndLoad();
    product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    // Locate moves the colour cursor to ColorID 1, Blue, which the double-click and drag then act
    // on.
    ASSERT_TRUE(window->lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), 1));
    window->wwDBGrid1DblClick();
    ASSERT_EQ(currentColor.calls.size(), 1u);
    EXPECT_EQ(currentColor.calls[0].code, blue);
    // One double-click makes one call to the current-colour sink, carrying the code, every view
    // and the colour decoded from that code.
    EXPECT_EQ(currentColor.calls[0].views, TSyncViews(TSyncView::svAll));
    EXPECT_EQ(currentColor.calls[0].color, TColorManager::QORtoTColor(blue, true));

    std::unique_ptr<TDragColorObject> payload(window->wwDBGrid1StartDrag());
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->Colors().size(), 1u);
    EXPECT_EQ(payload->Colors()[0].Name, QStringLiteral("Blue"));
    EXPECT_EQ(payload->Colors()[0].Code, blue);
    // The payload's MaterialName equals the code, not the colour's name.
    EXPECT_EQ(payload->Colors()[0].MaterialName, blue);

    ASSERT_TRUE(window->lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), 3));
    EXPECT_EQ(window->wwDBGrid1StartDrag(), nullptr); // "XXXX" does not decode
}

// GotoColor must read CategoryID against top-level nodes only, because company 10 also exists and
// sits under Paint.
TEST_F(toolWndIndustryTest, GotoColorSeeksIndustriesAmongTopLevelNodesOnly)
{
    test::ScopedUserInterfaceRecorder recorder;
    showAndLoad();
    // Company 10 lies below industry 2 and is expanded first, so a search through the
    // whole tree would find it before industry 10.
    product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    // A one-row result set with the four ids GotoColor reads: industry 10, company 11, product
    // 102, colour 4.
    TClientDataSet result;
    result.addField({QStringLiteral("CategoryID"), TFieldType::Integer});
    result.addField({QStringLiteral("CompanyID"), TFieldType::Integer});
    result.addField({QStringLiteral("ProductID"), TFieldType::Integer});
    result.addField({QStringLiteral("ColorID"), TFieldType::Integer});
    result.CreateDataSet();
    result.Append();
    result.setValue(QStringLiteral("CategoryID"), 10);
    result.setValue(QStringLiteral("CompanyID"), 11);
    result.setValue(QStringLiteral("ProductID"), 102);
    result.setValue(QStringLiteral("ColorID"), 4);
    result.Post();
    window->GotoColor(nullptr, result);
    QTreeWidgetItem *current = window->tvSchemes->currentItem();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(0), QStringLiteral("Birch Gloss"));
    // The match is tiles → birch → Birch Gloss, two levels above the product, not Alder under
    // Paint.
    EXPECT_EQ(current->parent()->parent()->text(0), QStringLiteral("tiles"));
    EXPECT_EQ(window->lcldmSchemes->cdsColors.value(QStringLiteral("ColorName")).toString(), QStringLiteral("Birch Blue"));
    EXPECT_TRUE(recorder->messages.empty());

    // With an industry id that no node has, GotoColor shows one message and leaves the current
    // item as it was.
    result.Edit();
    result.setValue(QStringLiteral("CategoryID"), 99);
    result.Post();
    window->GotoColor(nullptr, result);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Could not locate color."));
    EXPECT_EQ(window->tvSchemes->currentItem(), current);
}

// Clearing the tree and loading it again selects the product chosen last, and a later choice
// replaces the earlier one.
TEST_F(toolWndIndustryTest, EachRedockRestoresTheLatestSelection)
{
    showAndLoad();
    product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    TBaseToolWindowForm::ClearIndustryHarmonyItems(window);
    EXPECT_EQ(window->tvSchemes->topLevelItemCount(), 0);
    TBaseToolWindowForm::ReloadIndustryHarmonyItems(window);
    ASSERT_TRUE(window->tvSchemes->currentItem());
    EXPECT_EQ(window->tvSchemes->currentItem()->text(0), QStringLiteral("Matt"));

    product(QStringLiteral("tiles"), QStringLiteral("birch"), QStringLiteral("Birch Gloss"));
    TBaseToolWindowForm::ClearIndustryHarmonyItems(window);
    TBaseToolWindowForm::ReloadIndustryHarmonyItems(window);
    ASSERT_TRUE(window->tvSchemes->currentItem());
    EXPECT_EQ(window->tvSchemes->currentItem()->text(0), QStringLiteral("Birch Gloss"));
    // The reload also refreshes the grid, so it shows Birch Gloss's single colour rather than
    // Matt's.
    EXPECT_EQ(gridNames(), (QStringList{"Birch Blue"}));
}

// The Collapse action's text follows the selected node's expanded state, and Copy is enabled only
// when a product's colours are shown.
TEST_F(toolWndIndustryTest, CopyAndCollapseFollowTheSelection)
{
    showAndLoad();
    QTreeWidgetItem *paint = node(nullptr, QStringLiteral("Paint"));
    window->tvSchemes->SelectNode(paint);
    window->UpdateActions();
    EXPECT_TRUE(window->Collapse1->isEnabled());
    // Strings 1030 and 1031 are the two captions Collapse toggles between; UpdateActions must run
    // after each trigger to refresh them.
    EXPECT_EQ(window->Collapse1->text(), LoadStr(1030));
    window->Collapse1->trigger();
    EXPECT_TRUE(paint->isExpanded());
    window->UpdateActions();
    EXPECT_EQ(window->Collapse1->text(), LoadStr(1031));
    EXPECT_FALSE(window->CopyQOR1->isEnabled());
    // The shortcut works only while focus is in the window or its children.
    EXPECT_EQ(window->CopyQOR1->shortcutContext(), Qt::WidgetWithChildrenShortcut);

    product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    EXPECT_TRUE(window->CopyQOR1->isEnabled());
    ASSERT_TRUE(window->lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), 1));
    window->CopyQOR1->trigger();
    // Copy puts the current colour row's code, Blue's, on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), blue);
}

// With a selected-area host, double-clicking recolours the area and names it "company: colour",
// whether or not the area is also the auto-apply target.
TEST_F(toolWndIndustryTest, DoubleClickNamesTheAreaAfterItsCodeWithOrWithoutAutomaticApply)
{
    showAndLoad();
    SelectedAreaHost host;
    // Rebuilds the window with a host; the new window goes into the QPointer so TearDown deletes
    // it.
    delete window.data();
    window = new TtoolWndIndustry(owner.get(), *connection, &currentColor, &host);
    showAndLoad();
    product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    ASSERT_TRUE(window->lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), 1));
    for (const bool autoApply : {false, true}) {
        SCOPED_TRACE(autoApply);
        // Each round first sets the area to Dark and "old", so the checks below show that the
        // double-click changed both.
        host.area.SetQOR(dark);
        host.area.SetOriginalMaterialName(QStringLiteral("old"));
        currentColor.autoApplyTo = autoApply ? &host.area : nullptr;
        window->wwDBGrid1DblClick();
        EXPECT_EQ(host.area.GetQOR(), blue);
        EXPECT_EQ(host.area.GetOriginalMaterialName(), QStringLiteral("Alder: Blue"));
    }
    // A locked area keeps Blue and "Alder: Blue" after Dark is double-clicked.
    host.area.SetLocked(true);
    ASSERT_TRUE(window->lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), 2));
    window->wwDBGrid1DblClick();
    EXPECT_EQ(host.area.GetQOR(), blue);
    EXPECT_EQ(host.area.GetOriginalMaterialName(), QStringLiteral("Alder: Blue"));
}

// Formulate is enabled only once the program exists at its expected place, and it launches that
// program with "-QOR" and the current code.
TEST_F(toolWndIndustryTest, FormulateSendsTheCodeToTheInstalledProgram)
{
    test::ScopedUserInterfaceRecorder recorder;
    showAndLoad();
    product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    ASSERT_TRUE(window->lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), 1));
    // Calling the popup handler updates the Formulate action's enabled state before it is checked.
    window->mnuGridPopup();
    EXPECT_FALSE(window->FormulateColor1->isEnabled()); // the default place holds nothing

    const QString program = tempPath(QStringLiteral("mixwell"));
    // Installs a stub at a temporary path; the action then finds it and becomes enabled.
    test::installMixwellStub(program);
    window->mnuGridPopup();
    ASSERT_TRUE(window->FormulateColor1->isEnabled());
    window->FormulateColor1->trigger();
    ASSERT_EQ(recorder->launches.size(), 1u);
    EXPECT_EQ(recorder->launches[0].program, program);
    EXPECT_EQ(recorder->launches[0].arguments, (QStringList{QStringLiteral("-QOR"), blue}));
}

// With the tree cleared, the invitation text is word-wrapped to the viewport's width and centred
// both ways.
TEST_F(toolWndIndustryTest, AnEmptyTreeInvitesADownloadInItsMiddle)
{
    showAndLoad();
    window->ClearTree();
    QWidget *viewport = window->tvSchemes->viewport();
    const QImage shot = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = window->tvSchemes->palette().color(QPalette::Base).rgb();
    QRect ink;
    // Grows ink to the bounding box of every pixel that differs from the base colour, which is all
    // the painted text.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());

    // Measured word-wrapped in the client's width, then moved by half the spare room.
    const QRect client = viewport->rect();
    const QFontMetrics metrics(window->tvSchemes->font());
    const QRect measured = metrics.boundingRect(QRect(0, 0, client.width(), 0), Qt::TextWordWrap | Qt::AlignHCenter,
                                                TtoolWndIndustry::EmptyTreeText());
    EXPECT_GT(measured.height(), metrics.height()); // it wraps at this width
    // Centres the measured box by halving the spare room, e.g. client 200 wide and text 150 wide
    // gives x = 25.
    const QRect placed(QPoint((client.width() - measured.width()) / 2, (client.height() - measured.height()) / 2),
                       measured.size());
    EXPECT_TRUE(placed.adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width()
                                                             << "x" << ink.height();
    // Tolerances: two pixels across, and the font's descent plus one down, since glyph ink rarely
    // fills the full line box.
    EXPECT_LE(std::abs(ink.center().x() - client.center().x()), 2);
    EXPECT_LE(std::abs(ink.center().y() - client.center().y()), metrics.descent() + 1);
}

// Search and Download stay enabled with nothing selected in the tree.
TEST_F(toolWndIndustryTest, SearchAndDownloadAreOfferedWhateverTheSelection)
{
    showAndLoad();
    window->UpdateActions();
    EXPECT_TRUE(window->SearchColor1->isEnabled());
    EXPECT_EQ(window->DownloadColors1->statusTip(), QStringLiteral("Download Industry Colors"));
    EXPECT_TRUE(window->DownloadColors1->isEnabled());
}

// The command opens the download wizard on the palette's data module, then shows what
// arrived.
TEST_F(toolWndIndustryTest, DownloadColorsReloadsTheTreeAfterTheWizard)
{
    // Swaps the wizard for a lambda that records the module it got, adds industry 20 "Floors", and
    // reports Accepted, so no dialog opens.
    showAndLoad();
    TdmCCSchemes *shownFor = nullptr;
    window->lcldmSchemes->updateDialog = [&](TdmCCSchemes &module) {
        shownFor = &module;
        test::DataModuleTest::serviceSql(QStringLiteral("INSERT INTO CoreCats VALUES (20, 'Floors');"));
        return int(QDialog::Accepted);
    };
    window->DownloadColors1->trigger();
    EXPECT_EQ(shownFor, window->lcldmSchemes);
    // Floors can only be in the tree if it was reloaded after the wizard returned.
    EXPECT_TRUE(texts(nullptr, window->tvSchemes).contains(QStringLiteral("Floors")));
}

// Hiding and showing again keeps the selected product, the grid page, the rows and the cursor on
// Blue.
TEST_F(toolWndIndustryTest, ShowingTheWindowAgainKeepsTheTreeAndTheGrid)
{
    // A host's tab switching away and back hides and shows the window.
    showAndLoad();
    QTreeWidgetItem *matt = product(QStringLiteral("Paint"), QStringLiteral("Alder"), QStringLiteral("Matt"));
    ASSERT_TRUE(window->lcldmSchemes->cdsColors.Locate(QStringLiteral("ColorID"), 1));
    window->hide();
    window->show();
    // Events are processed twice, so work posted while the first batch was handled also runs
    // before the checks.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window->tvSchemes->currentItem(), matt);
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsGridColors);
    EXPECT_EQ(gridNames(), (QStringList{"Dark", "Blue", "Broken"}));
    EXPECT_EQ(window->lcldmSchemes->cdsColors.value(QStringLiteral("ColorName")).toString(), QStringLiteral("Blue"));
}

} // namespace
