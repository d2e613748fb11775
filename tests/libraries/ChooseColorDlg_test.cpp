/*
 * Drives a colour-choice dialog through its source pages, using a fake history list and a fake
 * area list. It checks when a typed code moves the gradient, when OK and Copy are enabled, what
 * the history, areas and materials pages list, and how the shown material picture follows the
 * materials combo. The fixture builds a fresh dialog over its FakeHistory and FakeAreaList for
 * each test, so whatever a test puts into those lists before switching the source page is what
 * that page shows. A scoped recorder collects any user-interface messages the dialog raises, so a
 * test can assert that none appeared.
 */
#include "ChooseColorDlg.h"

#include "AreaColorTarget.h"
#include "CodeColor.h"
#include "ColorGradient.h"
#include "ColorHistory.h"
#include "BitmapColorPicker.h"
#include "GradientFrame.h"
#include "GraphicItem.h"
#include "GraphicView.h"
#include "QORAreas.h"
#include "QORColorModel.h"
#include "QORComboBoxEx.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"
#include "dmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QActionGroup>
#include <QMenu>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <vector>

namespace {

// History kept newest first in a vector: each added colour goes to the front with its own code as
// caption, so index 0 is always the colour added last.
class FakeHistory : public TColorHistory
{
public:
    void AddColor(TColor color) override { entries.insert(entries.begin(), {color, codeOfColor(color)}); }
    // Replaces the caption of the newest entry only; it expects at least one entry, and the tests
    // add colours before calling it.
    void SetNewestCaption(const QString &code) override { entries.front().second = code; }
    int Count() const override { return int(entries.size()); }
    // at() throws std::out_of_range for an index outside the list rather than reading past it.
    TColor ColorAt(int index) const override { return entries.at(std::size_t(index)).first; }
    QString CaptionAt(int index) const override { return entries.at(std::size_t(index)).second; }

    std::vector<std::pair<TColor, QString>> entries;
};

// Area target whose list is a real TQORAreas filled by the tests; applying a colour and repainting
// do nothing, so only what the dialog reads from the areas matters.
class FakeAreaList : public TAreaColorTarget
{
public:
    int AreaItemCount() const override { return int(areas.Count()); }
    // Answers nullptr for any index outside 0..Count()-1, so a caller can probe past the end
    // without checking bounds itself.
    TQORArea *AreaOfItem(int index) const override
    {
        return index >= 0 && index < areas.Count() ? &areas.GetItem(index) : nullptr;
    }
    void ApplyColorToItem(int, TColor) override {}
    void RepaintAreaList() override {}

    // Mutable so the const AreaOfItem can hand out a non-const pointer into the list.
    mutable TQORAreas areas;
};

// Twelve symbols that pass the edit's mask but decode above the code's range.
QString undecodableCode()
{
    // Each of the three words is scrambled by the colour model's bit-field routine, then cut from
    // its low bits up into four 5-bit groups, each turned into one code symbol; groups are joined
    // by '-', giving three groups of four symbols.
    std::uint32_t words[3] = {1023u * 1024u + 1023u, 238u * 1024u, 238u * 1024u + 1000u};
    TQORColorModel::EncryptBitFields(words);
    QString text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += u'-';
        for (int j = 0; j < 4; ++j)
            text += TQORColorModel::QORDigitFromBitPattern(static_cast<int>((words[i] >> (5 * j)) & 31u));
    }
    return text;
}

class ChooseColorDlgTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The dialog keeps pointers to the fixture's history and area list; TearDown destroys it
        // before the base teardown, so it never outlives the temporary home.
        dialog = std::make_unique<TChooseColorDlg>(nullptr, nullptr, &history, &areaList);
    }
    void TearDown() override
    {
        dialog.reset();
        TempHomeTest::TearDown();
    }
    void type(const QString &text)
    {
        // A focus-in event reaches the code edit before the text is set, as focusing the field
        // would come before a user's typing; setText then triggers the edit's change handling.
        QFocusEvent focus(QEvent::FocusIn);
        QCoreApplication::sendEvent(dialog->edtQOR, &focus);
        dialog->edtQOR->setText(text);
    }

    // Collects messages the dialog would show the user; the typing test expects it to stay empty.
    tw::test::ScopedUserInterfaceRecorder recorder;
    FakeHistory history;
    FakeAreaList areaList;
    std::unique_ptr<TChooseColorDlg> dialog;
};

TEST_F(ChooseColorDlgTest, OnlyACompleteCodeThatDecodesMovesTheGradient)
{
    const QString valid = codeOfColor(TColor::fromRgb(30, 90, 160));
    struct Row
    {
        QString text;
        bool moves;
    };
    // Three inputs: the first six characters of a valid code, a full-length code that passes the
    // mask but cannot be decoded, and the valid code itself; only the last should move the
    // gradient.
    const Row rows[] = {{valid.left(6), false}, {undecodableCode(), false}, {valid, true}};
    for (const Row &row : rows) {
        // The gradient is reset to the same red before each row, so 'before' is a known colour and
        // an unchanged gradient shows the typed text was ignored.
        dialog->ColorGradient1->SetColor(TColor::fromRgb(200, 40, 40));
        const TColor before = dialog->ColorGradient1->GetColor();
        type(row.text);
        EXPECT_TRUE(recorder->messages.empty()) << row.text.toStdString();
        if (row.moves) {
            EXPECT_NE(dialog->ColorGradient1->GetColor(), before);
            EXPECT_EQ(dialog->GetChosenCode(), valid);
        } else {
            EXPECT_EQ(dialog->ColorGradient1->GetColor(), before) << row.text.toStdString();
            // When the text is ignored, the chosen code still reports the gradient's colour, not
            // the partial or undecodable text.
            EXPECT_EQ(dialog->GetChosenCode(), codeOfColor(before)) << row.text.toStdString();
        }
    }
}

TEST_F(ChooseColorDlgTest, OKNeedsAColourFromTheChosenSource)
{
    dialog->show();
    EXPECT_EQ(dialog->cbSource->currentIndex(), 0);
    EXPECT_EQ(dialog->HelpContext(), 2021);
    EXPECT_TRUE(dialog->btnOK->isEnabled());

    // FakeHistory puts the later colour at index 0, and SetNewestCaption gives it a caption unlike
    // its computed code, which shows that the chosen code comes from the history caption.
    history.AddColor(TColor::fromRgb(10, 200, 30));
    history.AddColor(TColor::fromRgb(90, 20, 130));
    history.SetNewestCaption(QStringLiteral("exact code"));
    dialog->cbSource->setCurrentIndex(2);
    EXPECT_EQ(dialog->pgcSource->currentIndex(), 2);
    EXPECT_EQ(dialog->HelpContext(), 2022);
    ASSERT_EQ(dialog->GraphicView1->Items().Count(), 2);
    // With nothing selected on the history page there is no colour: clNone, an empty code, and OK
    // and Copy disabled, although OK was enabled on the first page.
    EXPECT_EQ(dialog->GetChosenColor(), clNone);
    EXPECT_EQ(dialog->GetChosenCode(), QString());
    EXPECT_FALSE(dialog->btnOK->isEnabled());
    EXPECT_FALSE(dialog->Copy1->isEnabled());
    dialog->GraphicView1->SetSelected(&dialog->GraphicView1->Items().GetItem(0));
    // Selecting an item does not refresh the buttons here; UpdateActions is called to re-evaluate
    // them.
    dialog->UpdateActions();
    EXPECT_TRUE(dialog->btnOK->isEnabled());
    EXPECT_EQ(dialog->GetChosenColor(), TColor::fromRgb(90, 20, 130));
    EXPECT_EQ(dialog->GetChosenCode(), QStringLiteral("exact code"));

    // Without material libraries there is no picture to pick from.
    dialog->cbSource->setCurrentIndex(1);
    EXPECT_EQ(dialog->HelpContext(), 2023);
    // Switching to the picture page drops the choice made on the history page.
    EXPECT_EQ(dialog->GetChosenColor(), clNone);
    EXPECT_FALSE(dialog->btnOK->isEnabled());

    // The view-style actions follow and set the page's view.
    dialog->cbSource->setCurrentIndex(3);
    EXPECT_EQ(dialog->HelpContext(), 2024);
    // Emitting aboutToShow lets the menu sync its check marks to the current page's view before
    // the actions are read.
    emit dialog->mnuViewStyle->aboutToShow();
    const QList<QAction *> styles = dialog->ViewStyles->actions();
    ASSERT_EQ(styles.size(), 5);
    // The style enum's values serve as positions in the action group, which holds five styles.
    EXPECT_TRUE(styles[dsSmallList]->isChecked());
    styles[dsLargeList]->trigger();
    EXPECT_EQ(dialog->GraphicView2->Style(), dsLargeList);
    // Only the areas page's view changes; the history page's view keeps its small list.
    EXPECT_EQ(dialog->GraphicView1->Style(), dsSmallList);
}

TEST_F(ChooseColorDlgTest, TheAreasPageListsColouredAreasOnly)
{
    const QString code = codeOfColor(TColor::fromRgb(120, 60, 30));
    // Of three areas the middle one gets no code, so only two items are listed, in the areas'
    // order.
    areaList.areas.Add().SetQOR(code);
    areaList.areas.Add();
    areaList.areas.Add().SetQOR(codeOfColor(TColor::fromRgb(0, 0, 255)));
    dialog->cbSource->setCurrentIndex(3);
    ASSERT_EQ(dialog->GraphicView2->Items().Count(), 2);
    const TGraphicItem &first = dialog->GraphicView2->Items().GetItem(0);
    EXPECT_EQ(first.Caption(), code);
    EXPECT_EQ(first.Bitmap().size(), QSize(64, 64));
    // Each item's 64 x 64 bitmap is filled with its area's colour, checked at the top-left pixel.
    EXPECT_EQ(TColor::fromQRgb(first.Bitmap().pixel(0, 0)), areaList.areas.GetItem(0).GetColor());
}

TEST_F(ChooseColorDlgTest, WithoutACacheTheMaterialsAreMissingAndTheComboStaysEmpty)
{
    // An empty Data folder under the temporary home, so the module finds no industries cache.
    const QString data = tempPath(QStringLiteral("Data")) + QLatin1Char('/');
    QDir().mkpath(data);
    TdmMain module(data);
    int missing = 0;
    // Counts how often the module reports missing industries; opening the picture page should
    // report it exactly once.
    module.OnIndustriesMissing = [&](TdmMain &) { ++missing; };
    dialog->cbSource->setCurrentIndex(1);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(dialog->cbExMaterials->count(), 0);
    EXPECT_EQ(dialog->GetChosenColor(), clNone);
}

// Two industries: "Interior" with a full red picture, "Exterior" with a blue one that is
// not full.
tw::TDataPacket materials()
{
    // Encodes an 8 x 8 image of one solid colour as PNG bytes, the form the Bitmap blob field
    // holds.
    const auto png = [](QRgb rgb) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(rgb);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    using tw::TFieldType;
    const QList<tw::TPacketField> bitmapFields = {
        {QStringLiteral("BitmapID"), TFieldType::Integer, 0, true}, {QStringLiteral("IndustryID"), TFieldType::Integer},
        {QStringLiteral("Description"), TFieldType::Text, 30},      {QStringLiteral("IsFull"), TFieldType::Integer},
        {QStringLiteral("CreationDate"), TFieldType::DateTime},     {QStringLiteral("ModifiedDate"), TFieldType::DateTime},
        {QStringLiteral("SortOrder"), TFieldType::Integer},         {QStringLiteral("Bitmap"), TFieldType::Blob},
        {QStringLiteral("Default"), TFieldType::Boolean}};
    // Builds a nested picture dataset with one row whose values follow bitmapFields in order: id,
    // industry, name, full flag, two empty dates, sort order 1, the PNG bytes and Default false.
    const auto pictures = [&](int id, int industry, const char *name, int full, QRgb rgb) {
        tw::TDataPacket nested;
        nested.fields = bitmapFields;
        nested.rows.append({tw::TRowStatus::Unmodified,
                            {id, industry, QString::fromLatin1(name), full, QVariant(), QVariant(), 1, png(rgb), false}});
        return QVariant::fromValue(nested);
    };
    tw::TDataPacket packet;
    // Industries packet: each row has an id, a name and its pictures as a nested dataset in the
    // qryBitmaps field.
    packet.fields = {{QStringLiteral("CategoryID"), TFieldType::Integer, 0, true},
                     {QStringLiteral("Category"), TFieldType::Text, 50},
                     {QStringLiteral("qryBitmaps"), TFieldType::Dataset}};
    packet.rows.append({tw::TRowStatus::Unmodified,
                        {1, QStringLiteral("Interior"), pictures(10, 1, "Plaster", 1, qRgb(200, 0, 0))}});
    packet.rows.append({tw::TRowStatus::Unmodified,
                        {2, QStringLiteral("Exterior"), pictures(20, 2, "Brick", 0, qRgb(0, 0, 200))}});
    return packet;
}

TEST_F(ChooseColorDlgTest, AnIndustryWithoutAFullPictureKeepsThePictureShown)
{
    const QString data = tempPath(QStringLiteral("Data")) + QLatin1Char('/');
    QDir().mkpath(data);
    TdmMain module(data);
    // The module's industries dataset is filled directly from the packet and must be active for
    // the dialog to read it.
    module.cdsIndustries.setData(materials());
    ASSERT_TRUE(module.cdsIndustries.Active());
    dialog->cbSource->setCurrentIndex(1);
    // Four entries: the two industries and their two materials. Material texts carry four leading
    // spaces, so choose() looks them up with the spaces and the current text is compared trimmed.
    ASSERT_EQ(dialog->cbExMaterials->count(), 4);
    const auto shownPixel = [&] { return dialog->frmGradient1->BitmapColorPicker1->Picture().pixel(0, 0); };
    const auto choose = [&](const QString &text) {
        const int index = dialog->cbExMaterials->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        dialog->cbExMaterials->setCurrentIndex(index);
        // Setting the index alone does not run the dialog's handler, so the click handler is
        // called explicitly, as a user's pick would do.
        dialog->cbExMaterialsClick();
    };
    // The first material is shown at first.
    const QString first = dialog->cbExMaterials->currentText().trimmed();
    // Which material comes first is not fixed here, so either is accepted and the expected pixel
    // follows from which one it is.
    ASSERT_TRUE(first == QStringLiteral("Plaster") || first == QStringLiteral("Brick"));
    EXPECT_EQ(shownPixel(), first == QStringLiteral("Plaster") ? qRgb(200, 0, 0) : qRgb(0, 0, 200));
    EXPECT_NE(dialog->GetChosenColor(), clNone);
    EXPECT_TRUE(dialog->btnOK->isEnabled());

    // An industry shows its full picture and selects it in the list.
    choose(QStringLiteral("Interior"));
    EXPECT_EQ(shownPixel(), qRgb(200, 0, 0));
    EXPECT_EQ(dialog->cbExMaterials->currentText().trimmed(), QStringLiteral("Plaster"));
    choose(QStringLiteral("    Brick"));
    EXPECT_EQ(shownPixel(), qRgb(0, 0, 200));
    // Without a full picture the shown one stays.
    choose(QStringLiteral("Interior"));
    choose(QStringLiteral("Exterior"));
    EXPECT_EQ(shownPixel(), qRgb(200, 0, 0));
}

} // namespace
