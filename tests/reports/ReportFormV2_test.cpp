/*
 * Drives TReportFormV2 through its widgets with QTest and checks the rows, swatches, area menu,
 * zoom and outputs it produces. Each test gets a new form from SetUp, fills its model through
 * show() and switches tabs with preview() and customize(). The recorder field answers print and
 * file dialogs from queued values and collects the messages shown. The paint calculator and
 * PostScript sink are static hooks: a test sets them before acting, and TearDown clears them so
 * the next test starts without them. The output test renders the PDFs and the PostScript job to
 * images and reads back which row each scheme swatch shows.
 */
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "Options.h"
#include "PdfPages.h"
#include "PostscriptWriter.h"
#include "PreviewActions.h"
#include "Printer.h"
#include "ReportFixtures.h"
#include "ReportFormV2.h"
#include "ReportLayout.h"
#include "ReportMemo.h"
#include "UserInterfaceRecorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

// The colour a swatch is expected to show when no included row backs it.
constexpr TColor clWhite{0xFFFFFF};

QString code(int i)
{
    QString c;
    // A distinct colour per index: i = 0 gives (30, 180, 90), i = 2 gives (100, 130, 120).
    TColorManager::TColortoQOR(TColor::fromRgb(30 + 35 * i, 180 - 25 * i, 90 + 15 * i), c, true);
    return c;
}

TColor colour(int i)
{
    // Expected colours are decoded from the same code text the rows store, not taken from the RGB
    // triple.
    return TColorManager::QORtoTColor(code(i), true);
}

class ReportFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(200, 180, 150));
        // The form is built before any rows exist; show() adds them later.
        form = std::make_unique<TReportFormV2>(nullptr, picture, QStringLiteral("/home/user/House (2).qor"));
    }

    void TearDown() override
    {
        // Clearing the static hooks keeps a hook set in one test from reaching the next form; the
        // calculator test relies on an empty hook leaving its button disabled.
        TReportFormV2::SetPaintCalculator({});
        TReportFormV2::SetPostscriptSink({});
    }

    void show(int rows)
    {
        // Row i gets code(i), so Area i + 1 shows colour(i); a test may also append rows itself
        // and then call show(0).
        for (int i = 0; i < rows; ++i) {
            form->Model().AppendRow(QStringLiteral("Area %1").arg(i + 1), QStringLiteral("Satin"), code(i), QString(),
                                    QStringLiteral("Chart %1").arg(i + 1));
        }
        form->Model().cdsReportData().First();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The window must be active for the focus and key tests, such as tabbing out of a quantity
        // and typing into the memo. A failed ASSERT here ends only this helper, not the calling
        // test.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void preview() { form->PageControl1->setCurrentWidget(form->tsPreview); }
    void customize() { form->PageControl1->setCurrentWidget(form->tsCustomize); }

    // k counts from 0, while row IDs in the data set count from 1.
    const TReportFormV2::TEditRow &row(int k) const { return form->EditRows().at(size_t(k)); }

    // Only the row items are checkable, so the two resets and the separator are skipped. id is the
    // row's ID: with six rows, areaItem(6) is Area 6, whose colour is colour(5). Returns null when
    // no item matches.
    QAction *areaItem(int id) const
    {
        for (QAction *item : form->pmAreas->actions()) {
            if (item->isCheckable() && item->data().toInt() == id)
                return item;
        }
        return nullptr;
    }

    tw::test::ScopedUserInterfaceRecorder ui;
    std::unique_ptr<TReportFormV2> form;
};

TEST_F(ReportFormTest, ShowsOneRowPerAreaAndTheFirstFourAsSwatches)
{
    show(5);
    ASSERT_EQ(form->EditRows().size(), 5u);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Generate Report"));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint); // above its own program only
    EXPECT_EQ(row(0).unit->currentText(), QStringLiteral("Gallon(s)"));
    EXPECT_EQ(row(0).unit->count(), 3);
    EXPECT_EQ(row(0).unit->itemText(0), QStringLiteral("Quart(s)"));
    EXPECT_EQ(row(0).unit->itemText(2), QStringLiteral("Litre(s)"));
    // Rows are 29 pixels apart starting at 10: row 4's include box is at (4, 124), and the panel
    // is 5 * 29 + 8 = 153 high.
    EXPECT_EQ(row(4).include->geometry().topLeft(), QPoint(4, 10 + 29 * 4 - 2));
    EXPECT_EQ(form->pnlDetail->height(), 5 * 29 + 8);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(form->SwatchColor(k), colour(k)) << k;
    // Menu: the two resets, a separator, one radio item per row.
    const auto items = form->pmAreas->actions();
    // Five rows give 2 resets, 1 separator and 5 area items.
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Reset to Default"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Reset All"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("Area 1"));
    EXPECT_EQ(form->HelpContext(), 1166);
}

TEST_F(ReportFormTest, ExcludingARowMovesTheDefaultSwatchesOn)
{
    show(5);
    // Excluding Area 2 (ID 2) shifts the default swatches to the next included rows, so swatch 1
    // takes row 2 and swatch 3 takes row 4.
    QTest::mouseClick(row(1).include, Qt::LeftButton);
    EXPECT_FALSE(row(1).include->isChecked());
    form->Model().cdsReportData().Locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(form->Model().cdsReportData().value(QStringLiteral("IncludeFlag")).toInt(), 0);
    EXPECT_EQ(form->SwatchColor(1), colour(2));
    EXPECT_EQ(form->SwatchColor(3), colour(4));
    // Two excluded: fewer than four rows, the last swatch goes white.
    QTest::mouseClick(row(2).include, Qt::LeftButton);
    EXPECT_EQ(form->SwatchColor(3), clWhite);
}

TEST_F(ReportFormTest, ChosenAreaFillsItsSwatchUntilResetAll)
{
    show(6);
    // Opens the area menu for swatch 2; the test hides the menu after each use before going on.
    form->btnAreaSelectionClick(2);
    ASSERT_NE(areaItem(6), nullptr);
    areaItem(6)->trigger();
    form->pmAreas->hide();
    EXPECT_EQ(form->SwatchColor(2), colour(5));
    // Reopening the menu checks the chosen item.
    form->btnAreaSelectionClick(2);
    EXPECT_TRUE(areaItem(6)->isChecked());
    EXPECT_FALSE(areaItem(1)->isChecked());
    form->pmAreas->hide();

    // Excluding the chosen row: the Customize swatch and the preview show white, also
    // after the preview and back.
    QTest::mouseClick(row(5).include, Qt::LeftButton);
    EXPECT_EQ(form->SwatchColor(2), clWhite);
    preview();
    EXPECT_EQ(form->ReportContent().swatchColours[2], clWhite);
    customize();
    EXPECT_EQ(form->SwatchColor(2), clWhite);

    // ResetAll drops the choice, so swatch 2 returns to its default, the third row.
    form->ResetAllClick();
    EXPECT_EQ(form->SwatchColor(2), colour(2));
}

TEST_F(ReportFormTest, LongTextsAreElidedInTheirColumnsAndStoredWhole)
{
    const QString name = QStringLiteral("Master Bedroom North Wall Trim");
    // A 30-character name and 50 wide letters are longer than their labels.
    const QString info = QString(50, u'W');
    ASSERT_EQ(name.size(), 30);
    form->Model().AppendRow(name, QStringLiteral("Satin"), code(0), QString(), info);
    // show(0) adds no rows, so the row appended above is the only one.
    show(0);
    const TReportFormV2::TEditRow &r = row(0);
    for (QLabel *label : {r.area, r.info}) {
        // Elided text ends with the ellipsis character and still fits within its label.
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    }
    EXPECT_LE(r.area->geometry().right(), r.swatch->geometry().left());
    // The info column ends no further right than x = 705.
    EXPECT_LE(r.info->geometry().right(), 472 + 233);
    // The tooltips and the data set keep the whole texts.
    EXPECT_EQ(r.area->toolTip(), name);
    EXPECT_EQ(r.info->toolTip(), info);
    EXPECT_EQ(r.code->text(), code(0));
    auto &d = form->Model().cdsReportData();
    ASSERT_TRUE(d.Locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(d.value(QStringLiteral("AreaName")).toString(), name);
    EXPECT_EQ(d.value(QStringLiteral("OriginalMaterialName")).toString(), info);
}

// Which of the first page's rows (from 0) each scheme swatch shows, -1 for paper:
// every colour is compared with the row swatches of the same page, so each output is
// read in its own colours. Positions are layout pixels times `scale`.
std::array<int, 4> swatchRows(const QImage &page, double scale)
{
    // Layout coordinates are scaled and truncated to pixels: at scale 0.75, layout point (100,
    // 200) is read at (75, 150).
    const auto at = [&](double x, double y) { return page.pixelColor(int(x * scale), int(y * scale)); };
    // A tolerance of 3 per channel allows small colour shifts between the painted, exported and
    // PostScript renderings.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    std::array<int, 4> rows{};
    for (int k = 0; k < 4; ++k) {
        // Swatch boxes are relative to the detail band, so they are offset by the band's left edge
        // and top.
        const QRect box = ReportLayout::Swatches[k].translated(ReportLayout::BandLeft, ReportLayout::DetailTop);
        const QColor swatch = at(box.center().x(), box.center().y());
        rows[size_t(k)] = -1;
        // Only the first nine rows' colour chips are searched, and the first match wins; if none
        // matches, the swatch stays -1.
        for (int r = 0; r < 9 && rows[size_t(k)] < 0; ++r) {
            const QRect chip = ReportLayout::RowTexts[1].translated(ReportLayout::BandLeft,
                                                                    ReportLayout::RowTop + r * ReportLayout::RowHeight);
            if (near(swatch, at(chip.center().x(), chip.center().y())))
                rows[size_t(k)] = r;
        }
    }
    return rows;
}

// Swatch 1 chosen (Area 5), the others left on their default, and Area 5 then
// excluded or not: the Customize tab, the painted print, the PDF export and the
// PostScript print show the same rows (-1: white paper).
class ReportOutputsTest : public ReportFormTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ReportOutputsTest, EveryOutputShowsTheSwatchesTheCustomizeTabShows)
{
    // True: Area 5 is excluded after being chosen; false: it stays included.
    const bool excludeChosen = GetParam();
    QTemporaryDir dir;
    QStringList jobs;
    // The jobs go into a list the test owns, because the form frees the sink after printing.
    TReportFormV2::SetPostscriptSink(
        [&](const QString &) { return std::make_unique<tw::test::TFileJobSink>(dir.path(), jobs); });
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    // The printer is replaced by one that writes PDF, so the plain print lands in printed.pdf; the
    // old printer is kept for restoring.
    auto previous = SetPrinter(std::move(printer));

    show(12);
    // Swatch 0 gets Area 5, which is row index 4.
    form->btnAreaSelectionClick(0);
    areaItem(5)->trigger();
    form->pmAreas->hide();
    if (excludeChosen)
        QTest::mouseClick(row(4).include, Qt::LeftButton);
    // Rows of the first page, which are also the areas shown (colour(i) is Area i + 1's).
    const std::array<int, 4> expected = excludeChosen ? std::array<int, 4>{-1, 1, 2, 3}
                                                      : std::array<int, 4>{4, 1, 2, 3};
    // Before any output: when Area 5 is excluded, swatch 0 is white while swatches 1 to 3 keep
    // rows 1 to 3.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(form->SwatchColor(k), expected[size_t(k)] < 0 ? clWhite : colour(expected[size_t(k)])) << k;

    preview();
    // Each dialog takes the next queued answer, so a true is queued before each print and a file
    // name before the export.
    ui->printAnswers.push_back(true);
    form->PrintPrint->trigger();
    ui->fileAnswers.push_back(dir.filePath(QStringLiteral("exported.pdf")));
    form->PDFExport1->trigger();
    ui->printAnswers.push_back(true);
    form->PrintPostscript->trigger();
    // The old printer is restored before the first ASSERT, which would otherwise return with the
    // PDF printer still installed.
    SetPrinter(std::move(previous));
    ASSERT_TRUE(ui->messages.empty());
    ASSERT_FALSE(jobs.isEmpty());
    // Printing must leave the Customize swatches as they were.
    customize();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(form->SwatchColor(k), expected[size_t(k)] < 0 ? clWhite : colour(expected[size_t(k)])) << k;

    const QString png = dir.filePath(QStringLiteral("postscript.png"));
    // Ghostscript renders the first PostScript job as a 72 dpi letter page.
    const auto gs = tw::test::runProgram(
        QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"),
                               QStringLiteral("-sPAPERSIZE=letter"), QStringLiteral("-dFIXEDMEDIA"),
                               QStringLiteral("-sOutputFile=") + png, jobs.first()});
    ASSERT_TRUE(gs.ok) << gs.output.toStdString();
    const QImage printed = tw::test::pdfFirstPage(dir.filePath(QStringLiteral("printed.pdf")), 96);
    const QImage exported = tw::test::pdfFirstPage(dir.filePath(QStringLiteral("exported.pdf")), 96);
    // 816 by 1056 is a letter page at 96 pixels per inch, the layout's own scale, hence scale 1.0
    // here and 0.75 for the 72 dpi PNG.
    ASSERT_EQ(printed.size(), QSize(816, 1056));
    ASSERT_EQ(exported.size(), QSize(816, 1056));
    EXPECT_EQ(swatchRows(printed, 1.0), expected);
    EXPECT_EQ(swatchRows(exported, 1.0), expected);
    EXPECT_EQ(swatchRows(QImage(png), 0.75), expected);
}

// Test names end in Included or Excluded, after the parameter.
INSTANTIATE_TEST_SUITE_P(ChosenRow, ReportOutputsTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Excluded" : "Included"; });

TEST_F(ReportFormTest, QuantityIsStoredOnLeavingAndAWordIsRefused)
{
    show(2);
    QLineEdit *quantity = row(0).quantity;
    quantity->setFocus();
    ASSERT_TRUE(quantity->hasFocus());
    // Typed text is stored only when focus leaves the field, here through Tab.
    QTest::keyClicks(quantity, QStringLiteral("2.5"));
    EXPECT_EQ(quantity->text(), QStringLiteral("2.5"));
    QTest::keyClick(quantity, Qt::Key_Tab);
    EXPECT_FALSE(quantity->hasFocus());
    auto &d = form->Model().cdsReportData();
    d.Locate(QStringLiteral("ID"), 1);
    EXPECT_EQ(d.value(QStringLiteral("Quantity")).toDouble(), 2.5);

    quantity->setFocus();
    quantity->selectAll();
    // A word is refused with one message, and the stored 2.5 stays.
    QTest::keyClicks(quantity, QStringLiteral("abc"));
    QTest::keyClick(quantity, Qt::Key_Tab);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("'abc' is not a valid floating point value"));
    d.Locate(QStringLiteral("ID"), 1);
    EXPECT_EQ(d.value(QStringLiteral("Quantity")).toDouble(), 2.5);

    row(1).unit->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the test emits the signal itself, as a user's
    // choice would.
    emit row(1).unit->activated(2);
    preview();
    ASSERT_EQ(form->ReportContent().rows.size(), 2u);
    EXPECT_EQ(form->ReportContent().rows[0].quantity, QStringLiteral("2.50 Gallon(s)"));
    // Row 2 never got a quantity, so it shows 0.00 in its new unit, the one at index 2.
    EXPECT_EQ(form->ReportContent().rows[1].quantity, QStringLiteral("0.00 Litre(s)"));
}

TEST_F(ReportFormTest, CalculatorWaitsForItsHookThenSetsQuantityAndUnit)
{
    show(1);
    EXPECT_FALSE(row(0).calculator->isEnabled());
    // Without a hook the calculator button is disabled; the form is rebuilt after the hook is set.
    form.reset();
    TReportFormV2::SetPaintCalculator([](QWidget *) { return TReportFormV2::TPaintAmount{0.3, false}; });
    SetUp();
    show(1);
    ASSERT_TRUE(row(0).calculator->isEnabled());
    // The hook reports 0.3 in US units, which the form shows as 1.00 Quart(s) and also stores in
    // the data set.
    row(0).calculator->click();
    EXPECT_EQ(row(0).quantity->text(), QStringLiteral("1.00"));
    EXPECT_EQ(row(0).unit->currentText(), QStringLiteral("Quart(s)"));
    auto &d = form->Model().cdsReportData();
    d.Locate(QStringLiteral("ID"), 1);
    EXPECT_EQ(d.value(QStringLiteral("Unit")).toString(), QStringLiteral("Quart(s)"));
    EXPECT_EQ(d.value(QStringLiteral("Quantity")).toDouble(), 1.0);
}

TEST_F(ReportFormTest, MemoRefusesEnterFromTheEighthLineButNeverBackspace)
{
    show(1);
    TReportMemo *memo = form->edtMemo;
    memo->setFocus();
    // With eight lines, Return at the end is refused, but typing on that line still works.
    memo->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->document()->blockCount(), 8);
    QTest::keyClicks(memo, QStringLiteral("x"));
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("8x")));
    // With nine lines even a letter is refused. Two Backspaces remove the 9 and its line break,
    // leaving eight blocks.
    memo->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("y"));
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("9")));
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->document()->blockCount(), 8);

    memo->clear();
    QApplication::clipboard()->setText(QString(600, u'z'));
    // A 600-character paste is cut to MaxLength.
    memo->paste();
    EXPECT_EQ(memo->toPlainText().size(), TReportMemo::MaxLength);
}

TEST_F(ReportFormTest, ZoomChosenIsKeptAcrossRebuilds)
{
    show(12);
    preview();
    EXPECT_EQ(form->HelpContext(), 1166);
    // ActualSize checks its own action and unchecks FitToPage.
    form->Zoom->ActualSize->trigger();
    EXPECT_TRUE(form->Zoom->ActualSize->isChecked());
    EXPECT_FALSE(form->Zoom->FitToPage->isChecked());
    customize();
    EXPECT_EQ(form->HelpContext(), 1163);
    // Leaving the preview closes the report and frees the master data set.
    EXPECT_EQ(form->Model().cdsMaster(), nullptr);
    preview();
    // Back in the preview the chosen zoom is applied again: custom zoom at factor 1.0.
    EXPECT_EQ(form->ZoomState(), 2);
    EXPECT_EQ(form->QRPreview1->zoomMode(), QPrintPreviewWidget::CustomZoom);
    EXPECT_EQ(form->QRPreview1->zoomFactor(), 1.0);
    form->Zoom->FitToWidth->trigger();
    customize();
    preview();
    EXPECT_EQ(form->QRPreview1->zoomMode(), QPrintPreviewWidget::FitToWidth);
    EXPECT_TRUE(form->Zoom->FitToWidth->isChecked());

    // Twelve rows make two pages.
    EXPECT_EQ(form->QRPreview1->pageCount(), 2);
    form->Zoom->LastPage->trigger();
    EXPECT_EQ(form->QRPreview1->currentPage(), 2);
    form->Zoom->PriorPage->trigger();
    EXPECT_EQ(form->QRPreview1->currentPage(), 1);
}

TEST_F(ReportFormTest, ExportsThePdfAndClearsPrinting)
{
    QTemporaryDir dir;
    show(12);
    preview();
    // A name without an extension is saved as report.pdf.
    ui->fileAnswers.push_back(dir.filePath(QStringLiteral("report")));
    form->PDFExport1->trigger();
    EXPECT_TRUE(ui->messages.empty());
    // The dialog starts beside the user's documents, a folder that exists.
    ASSERT_EQ(ui->fileDialogPaths.size(), 1u);
    EXPECT_EQ(ui->fileDialogPaths[0], DefaultSaveFolder());
    EXPECT_TRUE(QFileInfo(ui->fileDialogPaths[0]).isDir());
    EXPECT_EQ(tw::test::pdfPageCount(dir.filePath(QStringLiteral("report.pdf"))), 2);
    // Printing ends after the export, and the action is enabled again.
    EXPECT_FALSE(form->Printing());
    EXPECT_TRUE(form->PDFExport1->isEnabled());

    // A folder that does not exist makes the export fail with one message, and printing still
    // ends.
    ui->fileAnswers.push_back(dir.filePath(QStringLiteral("missing/report.pdf")));
    form->PDFExport1->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("The report could not be exported to \"")));
    EXPECT_FALSE(form->Printing());
}

TEST_F(ReportFormTest, PostscriptPrintSendsEveryPageToTheChosenPrinter)
{
    QTemporaryDir dir;
    // The form frees each sink after its print: the jobs and printers are listed here.
    QStringList jobs;
    QStringList printersSeen;
    TReportFormV2::SetPostscriptSink([&](const QString &printer) {
        printersSeen << printer;
        return std::make_unique<tw::test::TFileJobSink>(dir.path(), jobs);
    });
    show(12);
    preview();
    // A declined print dialog creates no sink and writes no job.
    ui->printAnswers.push_back(false);
    form->PrintPostscript->trigger();
    EXPECT_TRUE(printersSeen.isEmpty());
    EXPECT_TRUE(jobs.isEmpty());
    ui->printAnswers.push_back(true);
    form->PrintPostscript->trigger();
    // One sink per print, requested with the current printer's name.
    EXPECT_EQ(printersSeen, QStringList{Printer()->printerName()});
    // One job per page, each a whole page.
    ASSERT_EQ(jobs.size(), 2);
    for (const QString &job : jobs) {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << job.toStdString();
        const QByteArray text = file.readAll();
        // Each job starts with the EPS header line and ends with showpage, both lines ending in
        // two spaces and CR LF.
        EXPECT_TRUE(text.startsWith("%!PS-Adobe-2.0 EPSF-1.2  \r\n")) << job.toStdString();
        EXPECT_TRUE(text.endsWith("showpage  \r\n")) << job.toStdString();
    }
    EXPECT_FALSE(form->Printing());
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(ReportFormTest, PostscriptFailureIsShownAndPrintingEnds)
{
    struct TFailingSink : TRawJobSink
    {
        void sendJob(const QStringList &) override
        {
            // The sink fails on the first job, as a stopped printer would.
            throw EPrintJobError(QStringLiteral("The PostScript report"), QStringLiteral("Laser"),
                                 QStringLiteral("Printer is stopped"));
        }
    };
    TReportFormV2::SetPostscriptSink([](const QString &) { return std::make_unique<TFailingSink>(); });
    show(3);
    preview();
    ui->printAnswers.push_back(true);
    form->PrintPostscript->trigger();
    // The pages go to the spooler raw: the dialog offers no print to file.
    EXPECT_FALSE(ui->lastPrintToFile);
    ASSERT_EQ(ui->messages.size(), 1u);
    // The message joins the job's name, the printer's name and the reason.
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("The PostScript report could not be sent to the printer \"Laser\": Printer is stopped"));
    EXPECT_FALSE(form->Printing());
    EXPECT_TRUE(form->PrintPostscript->isEnabled());
}

} // namespace
