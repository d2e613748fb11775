/*
 * Drives the Apply Colors dialog against a real areas window and host picture. The fixture builds
 * a grey 200 by 100 picture, an areas window over the host's areas, and a source dataset of Name
 * and QOR text fields. Tests add areas and colour rows, open the dialog on that dataset, and
 * trigger Apply, OK or the grid's delegate. They then check the areas' stored codes, the
 * recoloured picture, the progress bar and any recorded messages. Rows are paired with areas by
 * position, and locked or empty areas take no colour.
 */
#include "ApplyColorsDlg.h"

#include "ApplyProgressDlg.h"
#include "ClientDataSet.h"
#include "ClientDataSetModel.h"
#include "ColorManager.h"
#include "PictureAreasHost.h"
#include "StringTable.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "toolWndZonepic.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Gives the text code under which a TColor is stored, in the form the dialog's QOR field holds.
QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

QImage grey(int width, int height)
{
    // One grey shade everywhere, so any pixel still at 101, 101, 101 was left untouched.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(101, 101, 101));
    return picture;
}

// The main window whose every recoloured row takes `rowDelay`, as a large picture does.
class SlowAreasHost : public PictureAreasHost
{
public:
    using PictureAreasHost::PictureAreasHost;
    // Sleeping after the base call makes each recoloured row slow and keeps the host's own
    // handling. A rowDelay of 0 keeps the other tests fast.
    void SetModified() override
    {
        PictureAreasHost::SetModified();
        std::this_thread::sleep_for(rowDelay);
    }
    std::chrono::milliseconds rowDelay{0};
};

class ApplyColorsDlgTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        owner = std::make_unique<QWidget>();
        // The window lists the host's areas. TearDown deletes it before resetting owner.
        window = new TtoolWndZonepic(owner.get(), host);
        window->SetAreas(host.areas());
        source.addField({QStringLiteral("Name"), tw::TFieldType::Text, 30});
        source.addField({QStringLiteral("QOR"), tw::TFieldType::Text, 15});
        // Fields are added first, because CreateDataSet builds the dataset from them.
        source.CreateDataSet();
    }
    void TearDown() override
    {
        // Reverses SetUp: the window goes before its owner widget, and the temporary home is torn
        // down last.
        delete window;
        owner.reset();
        TempHomeTest::TearDown();
    }

    TQORArea &addArea(const QString &name, const QRect &rect)
    {
        TQORArea &area = host.areas()->Add();
        area.SetChannelName(name);
        // An empty QRect leaves the area without a region, and the dialog then treats it as having
        // nothing to colour.
        if (!rect.isEmpty())
            area.BuildArea(QRegion(rect), true);
        // The refresh makes the window's list include the new area.
        window->RefreshAreaList();
        return area;
    }
    void addColor(const QString &name, const QString &code)
    {
        // Each colour is one posted record, added at the end.
        source.Append();
        source.setValue(QStringLiteral("Name"), name);
        source.setValue(QStringLiteral("QOR"), code);
        source.Post();
    }
    std::unique_ptr<TApplyColorsDlg> dialog()
    {
        return std::make_unique<TApplyColorsDlg>(nullptr, QStringLiteral("QOR"), QStringLiteral("Name"), &source,
                                                 window);
    }
    TQORArea &area(int i) { return host.areas()->GetItem(i); }
    QRgb pixel(int x, int y) const { return host.colorize.pixel(x, y); }

    // Declared first, so the recorder is in place before the host and window exist and is
    // destroyed after them.
    tw::test::ScopedUserInterfaceRecorder recorder;
    SlowAreasHost host{grey(200, 100)};
    std::unique_ptr<QWidget> owner;
    TtoolWndZonepic *window = nullptr;
    tw::TClientDataSet source;
};

TEST_F(ApplyColorsDlgTest, ListsEachColourForTheAreaOfTheSameRow)
{
    addArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10));
    addArea(QStringLiteral("Locked"), QRect(10, 0, 10, 10)).SetLocked(true);
    addArea(QStringLiteral("Empty"), QRect());
    addArea(QStringLiteral("Trim"), QRect(20, 0, 10, 10));
    addColor(QStringLiteral("Red"), codeOf(TColor::fromRgb(200, 0, 0)));
    addColor(QStringLiteral("None"), QString());
    const auto d = dialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Apply Colors to Image"));
    // Only Wall and Trim are offered, because the locked area and the area with no region are left
    // out. The item data holds the area's index, 3 for Trim.
    ASSERT_EQ(d->wwDbcAreas->count(), 2);
    EXPECT_EQ(d->wwDbcAreas->itemText(1), QStringLiteral("Trim"));
    EXPECT_EQ(d->wwDbcAreas->itemData(1).toInt(), 3);
    ASSERT_EQ(d->cdsColorAssc->RecordCount(), 2);
    const auto cell = [&](int row, const char *field) {
        return d->cdsColorAssc->valueAt(row, d->cdsColorAssc->fieldIndex(QLatin1String(field)));
    };
    EXPECT_EQ(cell(0, "ColorName").toString(), QStringLiteral("Red"));
    // A row with a code starts enabled. The row with an empty code starts disabled and has a null
    // Color.
    EXPECT_EQ(cell(0, "Enabled").toInt(), 1);
    EXPECT_EQ(cell(1, "Enabled").toInt(), 0);
    EXPECT_EQ(cell(1, "Area").toInt(), 1);
    EXPECT_EQ(cell(0, "Color").toInt(), TColor::fromRgb(200, 0, 0).value());
    EXPECT_TRUE(cell(1, "Color").isNull());
    EXPECT_NE(cell(0, "ID"), cell(1, "ID"));
    EXPECT_TRUE(d->Apply1->isEnabled());
    EXPECT_TRUE(d->Copy1->isEnabled());

    // One click on the check toggles it.
    const QModelIndex check = d->srcColorAssc->index(1, d->srcColorAssc->columnOf(QStringLiteral("Enabled")));
    // Emitting clicked directly stands in for a single click on the check cell.
    emit d->wwDBGrid1->clicked(check);
    EXPECT_EQ(cell(1, "Enabled").toInt(), 1);
    EXPECT_EQ(check.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The area column shows the area's name.
    EXPECT_EQ(d->srcColorAssc->index(0, d->srcColorAssc->columnOf(QStringLiteral("Area"))).data().toString(),
              QStringLiteral("Wall"));
}

TEST_F(ApplyColorsDlgTest, AColourRecoloursItsAreaAndAnEmptyCodePutsThePhotographBack)
{
    addArea(QStringLiteral("Wall"), QRect(20, 10, 100, 50));
    const QString code = codeOf(TColor(0x00336699));
    addColor(QStringLiteral("Blue"), code);
    {
        const auto d = dialog();
        d->Apply1->trigger();
        // Applying disables Apply.
        EXPECT_FALSE(d->Apply1->isEnabled());
    }
    // The area spans x 20 to 119 and y 10 to 59, so these four probes are its two corners and the
    // pixels just outside them.
    EXPECT_EQ(pixel(20, 10), qRgb(153, 102, 51));
    EXPECT_EQ(pixel(119, 59), qRgb(153, 102, 51));
    EXPECT_EQ(pixel(19, 10), qRgb(101, 101, 101));
    EXPECT_EQ(pixel(120, 59), qRgb(101, 101, 101));
    EXPECT_EQ(area(0).GetQOR(), code);
    EXPECT_EQ(area(0).GetOriginalMaterialName(), QStringLiteral("Blue"));

    source.First();
    source.Edit();
    // The first colour row gets an empty code. Such a row starts disabled, so it is checked on
    // before applying.
    source.setValue(QStringLiteral("QOR"), QString());
    source.Post();
    const auto d = dialog();
    const QModelIndex check = d->srcColorAssc->index(0, d->srcColorAssc->columnOf(QStringLiteral("Enabled")));
    emit d->wwDBGrid1->clicked(check);
    d->Apply1->trigger();
    // Applying an empty code puts the original photograph back over the area, so the whole
    // colourised picture equals the original again.
    EXPECT_EQ(host.colorize, host.original);
    EXPECT_TRUE(area(0).GetQOR().isEmpty());
}

TEST_F(ApplyColorsDlgTest, RowsWithoutAnEligibleAreaAreSkippedButCountOnTheBar)
{
    addArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10));
    addArea(QStringLiteral("Locked"), QRect(10, 0, 10, 10)).SetLocked(true);
    addArea(QStringLiteral("Empty"), QRect());
    for (int i = 0; i < 4; ++i)
        addColor(QStringLiteral("C%1").arg(i), codeOf(TColor::fromRgb(50 * i, 100, 150)));
    // A stored code that does not decode is skipped as well.
    addColor(QStringLiteral("Bad"), QStringLiteral("B8XD-H5-7-DLWY"));
    const auto d = dialog();
    int maximum = -1, last = -1;
    QObject::connect(d.get(), &TApplyColorsDlg::progressShown, [&](TApplyProgressDlg *progress) {
        maximum = progress->ProgressBar1->maximum();
        QObject::connect(progress->ProgressBar1, &QProgressBar::valueChanged, [&](int value) { last = value; });
    });
    d->Apply1->trigger();
    // Four colours plus the bad code make five rows. The bar counts every row, including those
    // paired with no eligible area, and it reaches the end.
    EXPECT_EQ(maximum, 5);
    EXPECT_EQ(last, 5);
    // Only Wall takes a colour. C0 is fromRgb(0, 100, 150), because 50 * 0 = 0.
    EXPECT_EQ(area(0).GetQOR(), codeOf(TColor::fromRgb(0, 100, 150)));
    EXPECT_TRUE(area(1).GetQOR().isEmpty());
    EXPECT_TRUE(area(2).GetQOR().isEmpty());
    // Pixel 15, 5 lies in the locked area and keeps its grey.
    EXPECT_EQ(pixel(15, 5), qRgb(101, 101, 101));
    // Skipping rows, even the one whose code does not decode, shows no message.
    EXPECT_TRUE(recorder->messages.empty());
    // The full list shows again.
    EXPECT_FALSE(d->cdsColorAssc->Filtered());
    EXPECT_TRUE(d->isEnabled());
}

TEST_F(ApplyColorsDlgTest, OKAfterApplyAppliesNothingAgain)
{
    addArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10));
    addColor(QStringLiteral("Green"), codeOf(TColor::fromRgb(0, 160, 0)));
    const auto d = dialog();
    d->btnApply->click();
    const int modified = host.modified;
    // Apply marks the host modified once, for its one row.
    EXPECT_EQ(modified, 1);
    d->btnOK->click();
    // OK after Apply does not mark the host modified again.
    EXPECT_EQ(host.modified, modified);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(ApplyColorsDlgTest, CancelDuringApplyingKeepsTheAreasAlreadyRecoloured)
{
    for (int i = 0; i < 3; ++i) {
        addArea(QStringLiteral("Area %1").arg(i + 1), QRect(10 * i, 0, 10, 10));
        addColor(QStringLiteral("C%1").arg(i), codeOf(TColor::fromRgb(40, 80 * i, 200)));
    }
    const auto d = dialog();
    QObject::connect(d.get(), &TApplyColorsDlg::progressShown, [&](TApplyProgressDlg *progress) {
        QObject::connect(progress->ProgressBar1, &QProgressBar::valueChanged, [progress](int value) {
            // Cancelling when the bar reaches 2 stops after two rows, so the third area keeps no
            // code.
            if (value == 2)
                progress->btnCancel->click();
        });
    });
    d->Apply1->trigger();
    EXPECT_FALSE(area(0).GetQOR().isEmpty());
    EXPECT_FALSE(area(1).GetQOR().isEmpty());
    EXPECT_TRUE(area(2).GetQOR().isEmpty());
    // Apply stays disabled after a cancelled run as well.
    EXPECT_FALSE(d->Apply1->isEnabled());
}

// As the user applies a list: the areas window and the dialog on screen, "&Apply"
// clicked. The list was drawn before, so rows left as drawn then would show.
TEST_F(ApplyColorsDlgTest, AppliedColoursShowInTheAreasListAndInThePicture)
{
    std::vector<TColor> colors;
    for (int i = 0; i < 3; ++i) {
        addArea(QStringLiteral("Area %1").arg(i + 1), QRect(30 * i, 0, 20, 20));
        colors.push_back(TColor::fromRgb(40 + 60 * i, 200 - 70 * i, 90 + 50 * i));
        addColor(QStringLiteral("C%1").arg(i), codeOf(colors.back()));
    }
    owner->show();
    window->show();
    // The window is shown and exposed, so that grab() returns what the list actually paints.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TZonepicAreaList &list = *window->ZonepicAreaList1;
    QCoreApplication::processEvents();
    // Inside the code box of row `row`, as the list shows it.
    const auto shownBox = [&](int row) {
        const QImage shown = list.grab().toImage();
        // The probe point is given in the list's paint buffer coordinates and mapped into widget
        // coordinates by ClientToWidget. It moves 32 pixels down for each row.
        return shown.pixel(list.ClientToWidget(QPoint(list.PaintBuffer().width() - 109, row * 32 + 8)));
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(shownBox(i), colors[i].toQRgb());

    const auto d = dialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    // A real mouse click, as the user would make, rather than click().
    QTest::mouseClick(d->btnApply, Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_FALSE(d->btnApply->isEnabled());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(area(i).GetQOR(), codeOf(colors[i]));
        EXPECT_EQ(shownBox(i), colors[i].toQRgb());
        EXPECT_EQ(pixel(30 * i + 10, 10), colors[i].toQRgb());
        // The viewer's bitmap must show the colour as well, not only the host's colorize image.
        EXPECT_EQ(host.viewer()->bitmap().pixel(30 * i + 10, 10), colors[i].toQRgb());
    }
    // x 25 lies in the gap between the first area (x 0 to 19) and the second (x 30 to 49).
    EXPECT_EQ(pixel(25, 10), qRgb(101, 101, 101));
}

// At the window's own message interval, a Cancel clicked while slow rows are applied
// is taken between two rows: the rows after it are left as they were.
TEST_F(ApplyColorsDlgTest, ACancelClickedPartwayThroughSlowRowsStopsBeforeTheLastRow)
{
    constexpr int rows = 40;
    for (int i = 0; i < rows; ++i) {
        // All 40 areas lie in one row, because i / 40 is always 0. Each is a 5 by 10 block at x 5
        // * i, so together they fill x 0 to 199.
        addArea(QStringLiteral("Area %1").arg(i + 1), QRect(5 * (i % 40), 10 * (i / 40), 5, 10));
        addColor(QStringLiteral("C%1").arg(i), codeOf(TColor::fromRgb(40, 5 * i, 200)));
    }
    // Each row takes 20 ms: the whole list well over half a second.
    host.rowDelay = std::chrono::milliseconds(20);
    const auto d = dialog();
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(d.get(), &TApplyColorsDlg::progressShown, [&](TApplyProgressDlg *progress) {
        QObject::connect(&cancel, &QTimer::timeout, progress->btnCancel, [progress] {
            QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
        });
        // The timer starts once the progress window shows. At 100 ms, only a few 20 ms rows have
        // run.
        cancel.start(100);
    });
    d->Apply1->trigger();
    int applied = 0;
    // Counts the leading run of recoloured areas. Every later area must still be empty, which
    // shows the cancel stopped the run between two rows.
    while (applied < rows && !area(applied).GetQOR().isEmpty())
        ++applied;
    for (int i = applied; i < rows; ++i)
        EXPECT_TRUE(area(i).GetQOR().isEmpty()) << i;
    EXPECT_LT(applied, rows);
    // The single-shot timer is no longer active, so its click was delivered during the run.
    EXPECT_FALSE(cancel.isActive());
}

TEST_F(ApplyColorsDlgTest, ATypedCodeThatDoesNotDecodeIsRefused)
{
    addArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10));
    const QString code = codeOf(TColor::fromRgb(0, 160, 0));
    addColor(QStringLiteral("Green"), code);
    const auto d = dialog();
    const QModelIndex index = d->srcColorAssc->index(0, d->srcColorAssc->columnOf(QStringLiteral("QOR")));
    auto *delegate = d->wwDBGrid1->itemDelegate();
    const auto type = [&](const QString &text) {
        // Each call goes through the delegate as an edit does: a new editor is created, filled
        // from the model, given the text in its line edit, and then written back.
        std::unique_ptr<QWidget> editor(delegate->createEditor(d->wwDBGrid1->viewport(), {}, index));
        delegate->setEditorData(editor.get(), index);
        editor->findChild<QLineEdit *>()->setText(text);
        delegate->setModelData(editor.get(), d->srcColorAssc, index);
    };
    type(QStringLiteral("B8XD-H5-7-DLWY"));
    // The undecodable code brings one message, LoadStr(1111), and the cell keeps its old code.
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1111));
    EXPECT_EQ(index.data(Qt::EditRole).toString(), code);
    const QString other = codeOf(TColor::fromRgb(10, 20, 30));
    type(other);
    EXPECT_EQ(index.data(Qt::EditRole).toString(), other);
    // A code that decodes is stored and brings no further message.
    EXPECT_EQ(recorder->messages.size(), 1u);
}

} // namespace
