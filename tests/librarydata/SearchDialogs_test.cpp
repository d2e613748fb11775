/*
 * These tests cover the colour and harmony search dialogs, and the palette's search action,
 * against a service database filled in SetUp. SetUp builds one chart holding 25 "Teal n" colours
 * plus Night, Snow and "No code". It then adds the harmonies Calm, Gone and Warm, each with one
 * "Linen" detail. column() reads a search field by row, and cell() finds a visible grid column by
 * its header title. Tests type into edtValue and check the results through cdsSearch's opened
 * signal, the grid and the buttons.
 */
#include "frmSearchHarmonies.h"
#include "frmSearchIndustries.h"

#include "ColorManager.h"
#include "DataModuleFixture.h"
#include "UserInterfaceRecorder.h"
#include "dmMain.h"
#include "QORTreeView.h"
#include "dmCCSchemes.h"
#include "toolWndIndustry.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

using namespace tw;

// Wraps the out-parameter conversion, so a code can be used inline inside .arg.
QString codeOf(int R, int G, int B)
{
    QString code;
    TColorManager::RGBtoQOR(R, G, B, code, true);
    return code;
}

// The service's local database, built in code: one chart with 25 colours "Teal n"
// and a few others, and three harmonies of which one is deleted.
class SearchDialogsTest : public test::DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        module->NeedsCleanup(); // the first session creates the database
        QString sql = QStringLiteral(
            "BEGIN;"
            "INSERT INTO CoreCats VALUES (1, 'Interior');"
            "INSERT INTO Companies VALUES (10, 'Maker', '', '');"
            "INSERT INTO CoreLink VALUES (1, 10);"
            "INSERT INTO Products VALUES (100, 10, 'Walls', 1000);");
        // All Teal rows share one code. Rating is NULL when i is divisible by 3, otherwise i % 5:
        // i=3 gives NULL, i=5 gives 0, i=7 gives 2.
        for (int i = 1; i <= 25; ++i)
            sql += QStringLiteral("INSERT INTO Colors VALUES (%1, 1000, '', '%2', 'Teal %1', '', %3, 0);")
                       .arg(i)
                       .arg(codeOf(0, 128, 128))
                       .arg(i % 3 == 0 ? QStringLiteral("NULL") : QString::number(i % 5));
        // Night is rated 5 and Snow 1. "No code" has an empty code and rating 2.
        sql += QStringLiteral("INSERT INTO Colors VALUES (101, 1000, '', '%1', 'Night', '', 5, 0);"
                              "INSERT INTO Colors VALUES (102, 1000, '', '%2', 'Snow', '', 1, 0);"
                              "INSERT INTO Colors VALUES (103, 1000, '', '', 'No code', '', 2, 0);")
                   .arg(codeOf(20, 20, 40), codeOf(250, 250, 250));
        // Calm is marked deleted 0, Gone 1 and Warm NULL. All three details start with "Linen" and
        // share one code, so a "linen" search shows which deleted flags are filtered out.
        sql += QStringLiteral(
            "INSERT INTO CoreCats1 VALUES (1, 'Homes', '2024-01-01');"
            "INSERT INTO Companies1 VALUES (10, 'House', '', '', '2024-01-01');"
            "INSERT INTO CoreLink1 VALUES (1, 10);"
            "INSERT INTO ColorSchemes VALUES (500, 10, 'Calm', '', 1, 1, 0, '2024-01-01');"
            "INSERT INTO ColorSchemes VALUES (501, 10, 'Gone', '', 2, 1, 1, '2024-01-01');"
            "INSERT INTO ColorSchemes VALUES (502, 10, 'Warm', '', 3, 1, NULL, '2024-01-01');"
            "INSERT INTO ColorSchemeDetails VALUES (5001, 500, 1, 1, '', '%1', 'Linen', '2024-01-01');"
            "INSERT INTO ColorSchemeDetails VALUES (5011, 501, 1, 1, '', '%1', 'Linen grey', '2024-01-01');"
            "INSERT INTO ColorSchemeDetails VALUES (5021, 502, 1, 1, '', '%1', 'Linen white', '2024-01-01');"
            "COMMIT;").arg(codeOf(240, 232, 216));
        serviceSql(sql);
    }
    static QStringList column(const TfrmSearchColor &dlg, const char *field)
    {
        QStringList values;
        const int f = dlg.cdsSearch.fieldIndex(QLatin1String(field));
        for (int r = 0; r < dlg.cdsSearch.RecordCount(); ++r)
            values << dlg.cdsSearch.valueAt(r, f).toString();
        return values;
    }
    // Hidden columns are skipped, so a title matches only what the user sees. When nothing
    // matches, the result is an invalid index, whose data is invalid for every role.
    static QModelIndex cell(const TfrmSearchColor &dlg, int row, const QString &title)
    {
        const QAbstractItemModel *model = dlg.grdSearch->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (!dlg.grdSearch->isColumnHidden(c) && model->headerData(c, Qt::Horizontal).toString() == title)
                return model->index(row, c);
        return {};
    }
};

TEST_F(SearchDialogsTest, TheFormsAsTheUserSeesThem)
{
    TfrmSearchIndustries industries;
    EXPECT_EQ(industries.windowTitle(), "Search Color");
    EXPECT_EQ(industries.minimumSize(), QSize(438, 308));
    EXPECT_FALSE(industries.windowFlags() & Qt::WindowStaysOnTopHint); // above its own program only
    EXPECT_EQ(industries.lblValue->text(), "Color  Name: ");
    EXPECT_EQ(industries.cbSearchField->currentText(), "Color Name");
    EXPECT_FALSE(industries.GotoColor1->isEnabled());
    EXPECT_FALSE(industries.btnGotoColor->isEnabled());
    EXPECT_EQ(industries.cdsSearch.RecordCount(), 0); // nothing is searched before the first key
    QStringList shown;
    const QHeaderView *header = industries.grdSearch->horizontalHeader();
    // Walks the header in visual order through logicalIndex, so the expected list is the on-screen
    // order.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!industries.grdSearch->isColumnHidden(c))
            shown << industries.grdSearch->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown, QStringList({"Color Name", "QOR", "Rating", "Product", "Company", "Category"}));

    // The harmony grid shows Scheme where the colour grid shows Rating and Product.
    TfrmSearchHarmonies harmonies;
    shown.clear();
    const QHeaderView *h2 = harmonies.grdSearch->horizontalHeader();
    for (int v = 0; v < h2->count(); ++v) {
        const int c = h2->logicalIndex(v);
        if (!harmonies.grdSearch->isColumnHidden(c))
            shown << harmonies.grdSearch->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown, QStringList({"Color Name", "QOR", "Scheme", "Company", "Category"}));
}

TEST_F(SearchDialogsTest, EachKeystrokeSearchesOnceAndTheFieldChoiceWaitsForTheNext)
{
    test::ScopedUserInterfaceRecorder recorder;
    TfrmSearchIndustries dlg;
    dlg.show();
    // Each emission of opened counts as one search.
    QSignalSpy searches(&dlg.cdsSearch, &TClientDataSet::opened);
    // Two keystrokes give two searches; of the fixture's names, only Night matches.
    QTest::keyClicks(dlg.edtValue, QStringLiteral("ni"));
    EXPECT_EQ(searches.count(), 2);
    EXPECT_EQ(column(dlg, "ColorName"), QStringList({"Night"}));
    EXPECT_TRUE(dlg.GotoColor1->isEnabled());

    // "nix" matches nothing; the third search empties the grid and disables both go-to controls.
    QTest::keyClick(dlg.edtValue, Qt::Key_X);
    EXPECT_EQ(searches.count(), 3);
    EXPECT_EQ(dlg.cdsSearch.RecordCount(), 0);
    EXPECT_FALSE(dlg.GotoColor1->isEnabled());
    EXPECT_FALSE(dlg.btnGotoColor->isEnabled());

    // An emptied edit searches for the empty text: every colour, a page at a time.
    dlg.edtValue->clear();
    EXPECT_EQ(searches.count(), 4);
    // The fixture has 28 colours, but only a first page of 10 arrives.
    EXPECT_EQ(dlg.cdsSearch.RecordCount(), 10);

    // Changing the field relabels the edit but starts no search; the count stays at 4.
    dlg.cbSearchField->setCurrentIndex(1);
    EXPECT_EQ(dlg.lblValue->text(), "QOR: ");
    EXPECT_EQ(searches.count(), 4);
    // Six characters make six searches, 4 + 6 = 10. Only Night has that code prefix.
    QTest::keyClicks(dlg.edtValue, codeOf(20, 20, 40).left(6));
    EXPECT_EQ(searches.count(), 10);
    EXPECT_EQ(column(dlg, "ColorName"), QStringList({"Night"}));
    EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(SearchDialogsTest, MoreRowsArriveOnScroll)
{
    TfrmSearchIndustries dlg;
    dlg.show();
    QTest::keyClicks(dlg.edtValue, QStringLiteral("teal"));
    // "teal" matches 25 rows, but only the first page of 10 is loaded.
    ASSERT_EQ(dlg.cdsSearch.RecordCount(), 10);
    dlg.grdSearch->scrollToBottom();
    // QTRY_VERIFY processes events while polling, because the rows fetched on scroll arrive later.
    QTRY_VERIFY(dlg.cdsSearch.RecordCount() > 10);
    // Fetches until the model reports nothing more, which leaves all 25 rows.
    while (dlg.grdSearch->model()->canFetchMore({}))
        dlg.grdSearch->model()->fetchMore({});
    EXPECT_EQ(dlg.cdsSearch.RecordCount(), 25);
    // lclRating: Rating - 1, not below 0, no rating 0.
    const QStringList ratings = column(dlg, "Rating");
    const QStringList local = column(dlg, "lclRating");
    // For example, Teal 7 has rating 2, so lclRating is 1, and Teal 5 has rating 0, so lclRating
    // is 0. A null rating reads as an empty string, whose toInt is 0, so 0 is expected.
    for (int r = 0; r < ratings.size(); ++r) {
        const int rating = ratings[r].toInt();
        EXPECT_EQ(local[r].toInt(), std::max(rating - 1, 0)) << r;
    }
    EXPECT_TRUE(column(dlg, "Rating").contains(QString())); // the fixture has null ratings
}

TEST_F(SearchDialogsTest, TheCodeCellsShowTheirColour)
{
    TfrmSearchIndustries dlg;
    dlg.show();
    struct Case
    {
        const char *name;
        QColor text;
    };
    // Night's dark code needs white text and Snow's light code black. The background must equal
    // the stored QOR converted to a colour.
    for (const Case &c : {Case{"Night", Qt::white}, Case{"Snow", Qt::black}}) {
        SCOPED_TRACE(c.name);
        // setText replaces the whole text, so the search runs on the full name and finds one row.
        dlg.edtValue->setText(QLatin1String(c.name));
        ASSERT_EQ(dlg.cdsSearch.RecordCount(), 1);
        const QModelIndex qor = cell(dlg, 0, QStringLiteral("QOR"));
        const TColor expected = TColorManager::QORtoTColor(dlg.cdsSearch.value(QStringLiteral("QOR")).toString(), true);
        EXPECT_EQ(qor.data(Qt::BackgroundRole).value<QColor>(), QColor::fromRgb(expected.toQRgb()));
        EXPECT_EQ(qor.data(Qt::ForegroundRole).value<QColor>(), c.text);
        EXPECT_FALSE(cell(dlg, 0, QStringLiteral("Color Name")).data(Qt::BackgroundRole).isValid());
    }
    // With an empty code, the QOR cell has no background. The Rating cell shows a decoration in
    // place of text.
    dlg.edtValue->setText(QStringLiteral("No code"));
    ASSERT_EQ(dlg.cdsSearch.RecordCount(), 1);
    EXPECT_FALSE(cell(dlg, 0, QStringLiteral("QOR")).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(cell(dlg, 0, QStringLiteral("Rating")).data(Qt::DisplayRole).isValid());
    EXPECT_TRUE(cell(dlg, 0, QStringLiteral("Rating")).data(Qt::DecorationRole).isValid());
}

TEST_F(SearchDialogsTest, GoToColorHandsTheChosenRowToTheOpener)
{
    TfrmSearchIndustries dlg;
    dlg.show();
    int calls = 0;
    QString chosen;
    // The handler gets the button as sender and the search dataset, positioned on the chosen row.
    dlg.OnGotoColor = [&](QObject *sender, TClientDataSet &dataSet) {
        ++calls;
        EXPECT_EQ(sender, dlg.btnGotoColor);
        EXPECT_EQ(&dataSet, &dlg.cdsSearch);
        chosen = dataSet.value(QStringLiteral("ColorName")).toString();
    };
    // Several Teal rows match. Choosing the third row shows the handler reads the grid's current
    // row, not the first.
    QTest::keyClicks(dlg.edtValue, QStringLiteral("Teal 1"));
    const QStringList names = column(dlg, "ColorName");
    ASSERT_GE(names.size(), 3);
    dlg.grdSearch->setCurrentIndex(cell(dlg, 2, QStringLiteral("Color Name")));
    QTest::mouseClick(dlg.btnGotoColor, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chosen, names[2]);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Without a handler the button only closes.
    TfrmSearchIndustries plain;
    plain.show();
    QTest::keyClicks(plain.edtValue, QStringLiteral("Snow"));
    QTest::mouseClick(plain.btnGotoColor, Qt::LeftButton);
    EXPECT_EQ(plain.result(), QDialog::Accepted);
}

TEST_F(SearchDialogsTest, DeletedHarmoniesNeverShow)
{
    TfrmSearchHarmonies dlg;
    dlg.show();
    QTest::keyClicks(dlg.edtValue, QStringLiteral("linen"));
    // Sorted, because the result order is not part of the check.
    QStringList names = column(dlg, "ColorName");
    names.sort();
    EXPECT_EQ(names, QStringList({"Linen", "Linen white"}));
    EXPECT_FALSE(column(dlg, "Description").contains(QStringLiteral("Gone")));
    // The harmony search has no lclRating field.
    EXPECT_FALSE(dlg.cdsSearch.fieldIndex(QStringLiteral("lclRating")) >= 0);
}

TEST_F(SearchDialogsTest, AServiceThatFailsIsReportedAndTheDialogStays)
{
    test::ScopedUserInterfaceRecorder recorder;
    TfrmSearchIndustries dlg;
    dlg.show();
    // Dropping the table after the dialog opens makes the next search fail. The failure is
    // reported once as an error, and the go-to action stays disabled.
    serviceSql(QStringLiteral("DROP TABLE Colors;"));
    QTest::keyClick(dlg.edtValue, Qt::Key_A);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
    EXPECT_FALSE(dlg.GotoColor1->isEnabled());
}

TEST_F(SearchDialogsTest, ThePalettesSearchGoesToTheChosenColour)
{
    QWidget owner;
    auto *palette = new TtoolWndIndustry(&owner, module->connUCL, nullptr, nullptr);
    palette->resize(300, 500);
    palette->show();
    // Two rounds of events let the palette fill its tree before it is checked.
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(palette->tvSchemes->topLevelItemCount(), 1);
    ASSERT_TRUE(palette->SearchColor1->isEnabled());

    bool searched = false;
    // The search dialog runs modally inside trigger(), so this zero-delay timer drives it from
    // within that event loop. searched proves it ran before trigger() returned.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TfrmSearchIndustries *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->parentWidget(), palette);
        QTest::keyClicks(dlg->edtValue, QStringLiteral("Night"));
        ASSERT_EQ(dlg->cdsSearch.RecordCount(), 1);
        dlg->grdSearch->setCurrentIndex(cell(*dlg, 0, QStringLiteral("Color Name")));
        QTest::mouseClick(dlg->btnGotoColor, Qt::LeftButton);
        searched = true;
    });
    palette->SearchColor1->trigger();
    ASSERT_TRUE(searched);
    // After the go-to, the palette selects the Walls product node, switches to the colour grid
    // page and puts cdsColors on Night.
    QTreeWidgetItem *current = palette->tvSchemes->currentItem();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(0), QStringLiteral("Walls"));
    EXPECT_EQ(palette->pgcProperties->currentWidget(), palette->tsGridColors);
    EXPECT_EQ(palette->lcldmSchemes->cdsColors.value(QStringLiteral("ColorName")).toString(), QStringLiteral("Night"));
    delete palette;
}

} // namespace
