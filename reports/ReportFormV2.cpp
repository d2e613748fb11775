#include "ReportFormV2.h"

#include "Branding.h"
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "FramedPicture.h"
#include "Help.h"
#include "MessageDlg.h"
#include "Options.h"
#include "PreviewActions.h"
#include "PostscriptWriter.h"
#include "Printer.h"
#include "RawJobSink.h"
#include "ReportFont.h"
#include "ReportLayout.h"
#include "ReportMemo.h"
#include "SchemeReportRenderer.h"
#include "StringTable.h"
#include "UserInterface.h"
#include "WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr TColor clWhite{0xFFFFFF};
constexpr int HelpCustomize = 1163;
constexpr int HelpPreview = 1166;
const QString Times = QStringLiteral("Times New Roman");

TReportFormV2::TPaintCalculator &paintCalculator()
{
    static TReportFormV2::TPaintCalculator calculator;
    return calculator;
}

TReportFormV2::TSinkFactory &postscriptSink()
{
    static TReportFormV2::TSinkFactory factory;
    return factory;
}

// The quantity field's calculator glyph: a small pocket calculator.
QIcon calculatorGlyph()
{
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    for (int y = 1; y < 15; ++y) {
        for (int x = 3; x < 13; ++x)
            glyph.setPixel(x, y, (x == 3 || x == 12 || y == 1 || y == 14) ? 0xFF404040 : 0xFFE0E0E0);
    }
    for (int y = 3; y < 6; ++y) {
        for (int x = 5; x < 11; ++x)
            glyph.setPixel(x, y, 0xFF80B080);
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            glyph.setPixel(5 + 2 * col, 8 + 2 * row, 0xFF202020);
    }
    return QIcon(QPixmap::fromImage(glyph));
}

QLabel *label(QWidget *parent, const QString &text, int x, int y, const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A text of a row in its column, elided at the column's edge so that a long name
// never covers the swatch or the next column; the whole text is the tip.
QLabel *columnLabel(QWidget *parent, const QString &text, int x, int y, int width, const QFont &font)
{
    QLabel *l = label(parent, QFontMetrics(font).elidedText(text, Qt::ElideRight, width), x, y, font);
    if (l->text() != text)
        l->setToolTip(text);
    l->resize(width, l->height());
    return l;
}

void paintShape(QFrame *shape, TColor colour)
{
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(colour.toQRgb()));
    shape->setPalette(palette);
}

QFrame *shape(QWidget *parent, const QRect &r)
{
    auto *s = new QFrame(parent);
    s->setGeometry(r);
    s->setFrameShape(QFrame::Box);
    s->setAutoFillBackground(true);
    paintShape(s, clWhite);
    return s;
}

} // namespace

void TReportFormV2::SetPaintCalculator(TPaintCalculator calculator)
{
    paintCalculator() = std::move(calculator);
}

void TReportFormV2::SetPostscriptSink(TSinkFactory factory)
{
    postscriptSink() = std::move(factory);
}

TReportFormV2::TReportFormV2(QWidget *owner, const QImage &picture, const QString &fileName)
    : QDialog(owner)
    , m_picture(picture)
    , m_fileName(QFileInfo(fileName).fileName())
    , m_previewPrinter(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    m_swatchColours.fill(clWhite);
    setWindowTitle(QStringLiteral("Generate Report"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(800, 600);
    FHelpContext = HelpPreview;
    m_reportDate = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);

    PageControl1 = new QTabWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
    buildCustomizeTab();
    buildPreviewTab();
    PageControl1->addTab(tsCustomize, QStringLiteral("Customize Report Data"));
    PageControl1->addTab(tsPreview, QStringLiteral("Preview"));
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { guarded([&] { PageControl1Change(index); }); });
}

TReportFormV2::~TReportFormV2() = default;

void TReportFormV2::buildCustomizeTab()
{
    tsCustomize = new QWidget;
    auto *scroll = new QScrollArea(tsCustomize);
    auto *tabLayout = new QVBoxLayout(tsCustomize);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(scroll);
    m_customizeContent = new QWidget;
    m_customizeContent->setAutoFillBackground(true);
    QPalette white = m_customizeContent->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_customizeContent->setPalette(white);

    auto *header = m_customizeContent;
    imgHeader = new QLabel(header);
    imgHeader->setGeometry(5, 6, 724, 121);
    imgHeader->setScaledContents(true);
    if (Branding)
        imgHeader->setPixmap(QPixmap::fromImage(Branding->reportPicture()));
    imgBitmap = new QLabel(header);
    imgBitmap->setGeometry(27, 135, 357, 293);
    imgBitmap->setPixmap(QPixmap::fromImage(FramedPicture(m_picture, imgBitmap->size())));
    lblTitle = new QLabel(m_fileName, header);
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setFont(ReportFont(Times, 11));
    lblTitle->setAlignment(Qt::AlignHCenter);
    lblTitle->setGeometry(24, 432, 361, 16);
    auto *frame = new QFrame(header);
    frame->setGeometry(414, 137, 290, 290);
    frame->setFrameShape(QFrame::Box);
    const QRect swatches[4] = {{421, 144, 161, 201}, {590, 144, 105, 97}, {590, 248, 105, 97}, {422, 353, 272, 66}};
    const QPoint buttons[4] = {{552, 312}, {664, 208}, {664, 312}, {664, 387}};
    pmAreas = new QMenu(this);
    for (int k = 0; k < 4; ++k) {
        FSwatchShapes[size_t(k)] = shape(header, swatches[k]);
        auto *button = new QToolButton(header);
        button->setGeometry(QRect(buttons[k], QSize(25, 25)));
        button->setText(QStringLiteral("..."));
        button->setProperty("Tag", k);
        connect(button, &QToolButton::clicked, this, [this, k] { guarded([&] { btnAreaSelectionClick(k); }); });
        btnAreaSelection[size_t(k)] = button;
    }

    auto *heads = new QWidget(m_customizeContent);
    heads->setObjectName(QStringLiteral("Panel1"));
    heads->setGeometry(0, 456, 740, 34);
    heads->setAutoFillBackground(true);
    QPalette grey = heads->palette();
    grey.setColor(QPalette::Window, QColor(209, 209, 209));
    heads->setPalette(grey);
    const QFont headFont = ReportFont(Times, 15, true);
    const int headLeft[5] = {27, 136, 190, 391, 463};
    for (int k = 0; k < 5; ++k)
        label(heads, QString::fromLatin1(ReportLayout::Captions[k]), headLeft[k], 8, headFont);

    pnlDetail = new QWidget(m_customizeContent);
    pnlDetail->setGeometry(0, 490, 740, 8);

    m_notesPanel = new QWidget(m_customizeContent);
    label(m_notesPanel, QStringLiteral("Notes: "), 27, 6, ReportFont(Times, 16, true));
    edtMemo = new TReportMemo(m_notesPanel);
    edtMemo->setGeometry(27, 28, 687, 130);
    edtMemo->setFont(ReportFont(Times, 13));
    m_notesPanel->resize(740, 166);

    m_noticePanel = new QWidget(m_customizeContent);
    const QFont bold = ReportFont(Times, 16, true);
    const QFont plain = ReportFont(Times, 13);
    label(m_noticePanel, QString::fromLatin1(ReportLayout::PurchaseCaption), 8, 18, bold);
    auto *purchase = label(m_noticePanel, QString::fromLatin1(ReportLayout::PurchaseText), 160, 19, plain);
    purchase->setWordWrap(true);
    purchase->setGeometry(160, 19, 552, 45);
    label(m_noticePanel, QString::fromLatin1(ReportLayout::NoteCaption), 8, 74, bold);
    auto *note = label(m_noticePanel, QString::fromLatin1(ReportLayout::NoteText), 160, 75, plain);
    note->setWordWrap(true);
    note->setGeometry(160, 75, 552, 56);
    lblDate = label(m_noticePanel, QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")), 8, 132, plain);
    label(m_noticePanel, QStringLiteral("Page 1"), 654, 132, plain);
    m_noticePanel->resize(740, 158);

    scroll->setWidget(m_customizeContent);
    BuildEditRows();
}

void TReportFormV2::buildPreviewTab()
{
    tsPreview = new QWidget;
    auto *layout = new QVBoxLayout(tsPreview);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(tsPreview);
    layout->addWidget(bar);
    QRPreview1 = new QPrintPreviewWidget(m_previewPrinter.get(), tsPreview);
    layout->addWidget(QRPreview1, 1);
    connect(QRPreview1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        guarded([&] { TSchemeReportRenderer(m_content).paint(*printer); });
    });

    const auto make = [this](const QString &text, auto handler) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, [this, handler] {
            guarded([&] { (this->*handler)(); });
            UpdateActions();
        });
        return action;
    };
    PrintPrint = make(QStringLiteral("Print..."), &TReportFormV2::PrintPrintExecute);
    PrintPrint->setToolTip(QStringLiteral("Print Report"));
    PrintPostscript = make(QStringLiteral("&PostScript Print..."), &TReportFormV2::PrintPostscriptExecute);
    PDFExport1 = make(QStringLiteral("Export to PDF..."), &TReportFormV2::PDFExport1Execute);
    PDFExport1->setToolTip(QStringLiteral("Export to Adobe PDF"));
    Zoom = new TPreviewActions(QRPreview1, this);

    auto *printButton = new QToolButton(bar);
    printButton->setDefaultAction(PrintPrint);
    auto *printMenu = new QMenu(printButton);
    printMenu->addAction(PrintPostscript);
    printButton->setMenu(printMenu);
    printButton->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(printButton);
    bar->addAction(PDFExport1);
    bar->addSeparator();
    Zoom->addTo(bar);
}

void TReportFormV2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guarded([&] {
        UpdateSwatches();
        BuildEditRows();
    });
}

void TReportFormV2::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpContext(FHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TReportFormV2::UpdateSwatches()
{
    m_swatchColours = m_model.UpdateSwatches();
    for (size_t k = 0; k < 4; ++k)
        paintShape(FSwatchShapes[k], m_swatchColours[k]);
}

void TReportFormV2::BuildEditRows()
{
    // Rows are made once per showing, from the rows the caller appended.
    auto &d = m_model.cdsReportData();
    if (m_rowsBuilt || d.IsEmpty()) {
        if (!m_rowsBuilt) {
            pnlDetail->resize(740, 8);
            m_notesPanel->move(0, pnlDetail->geometry().bottom() + 1);
            m_noticePanel->move(0, m_notesPanel->geometry().bottom() + 1);
            m_customizeContent->resize(740, m_noticePanel->geometry().bottom() + 1);
        }
        return;
    }
    m_rowsBuilt = true;
    pmAreas->clear();
    connect(pmAreas->addAction(QStringLiteral("Reset to Default")), &QAction::triggered, this,
            [this] { guarded([&] { ResetToDefaultClick(); }); });
    QAction *resetAll = pmAreas->addAction(QStringLiteral("Reset All"));
    resetAll->setData(-2);
    connect(resetAll, &QAction::triggered, this, [this] { guarded([&] { ResetAllClick(); }); });
    pmAreas->addSeparator();
    auto *group = new QActionGroup(pmAreas);

    const QFont font = ReportFont(Times, 13);
    const bool canCalculate = bool(paintCalculator());
    int k = 0;
    for (d.First(); !d.Eof(); d.Next(), ++k) {
        const int y = 10 + 29 * k;
        TEditRow row;
        row.id = d.value(QStringLiteral("ID")).toInt();
        const QString code = d.value(QStringLiteral("QOR")).toString();
        row.include = new QCheckBox(pnlDetail);
        row.include->setGeometry(4, y - 2, 17, 17);
        row.include->setChecked(d.value(QStringLiteral("IncludeFlag")).toInt() != 0);
        row.area = columnLabel(pnlDetail, d.value(QStringLiteral("AreaName")).toString(), 28, y, 113, font);
        row.swatch = shape(pnlDetail, {147, y - 6, 25, 25});
        paintShape(row.swatch, code.isEmpty() ? clWhite : TColorManager::QORtoTColor(code, true));
        row.code = columnLabel(pnlDetail, code, 192, y, 153, font);
        row.quantity = new QLineEdit(TSchemeReportModel::QuantityText(d.value(QStringLiteral("Quantity")).toDouble()),
                                     pnlDetail);
        row.quantity->setGeometry(352, y - 3, 34, 21);
        row.calculator = new QToolButton(pnlDetail);
        row.calculator->setGeometry(386, y - 3, 18, 21);
        row.calculator->setIcon(calculatorGlyph());
        row.calculator->setEnabled(canCalculate);
        row.unit = new QComboBox(pnlDetail);
        row.unit->addItems({LoadStr(1104), LoadStr(1105), LoadStr(1103)});
        const int unitIndex = row.unit->findText(d.value(QStringLiteral("Unit")).toString());
        row.unit->setCurrentIndex(unitIndex >= 0 ? unitIndex : 1);
        row.unit->setGeometry(406, y - 3, 59, 21);
        row.info = columnLabel(pnlDetail, d.value(QStringLiteral("OriginalMaterialName")).toString(), 472, y, 233, font);

        // Made after the panel was shown: children show themselves only then.
        for (QWidget *control : std::initializer_list<QWidget *>{row.include, row.area, row.swatch, row.code, row.quantity,
                                                                 row.calculator, row.unit, row.info})
            control->show();

        const size_t index = m_rows.size();
        connect(row.include, &QCheckBox::clicked, this, [this, index] { guarded([&] { IncludeClick(m_rows[index]); }); });
        connect(row.quantity, &QLineEdit::editingFinished, this,
                [this, index] { guarded([&] { QuantityExit(m_rows[index]); }); });
        connect(row.unit, &QComboBox::activated, this, [this, index] { guarded([&] { UnitExit(m_rows[index]); }); });
        connect(row.calculator, &QToolButton::clicked, this,
                [this, index] { guarded([&] { QuantityCalcClick(m_rows[index]); }); });

        QAction *item = pmAreas->addAction(d.value(QStringLiteral("AreaName")).toString());
        item->setCheckable(true);
        item->setData(row.id);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, id = row.id] { guarded([&] { AreaItemClick(id); }); });
        m_rows.push_back(row);
    }
    d.First();
    pnlDetail->resize(740, int(m_rows.size()) * 29 + 8);
    m_notesPanel->move(0, pnlDetail->geometry().bottom() + 1);
    m_noticePanel->move(0, m_notesPanel->geometry().bottom() + 1);
    m_customizeContent->resize(740, m_noticePanel->geometry().bottom() + 1);
}

void TReportFormV2::btnAreaSelectionClick(int k)
{
    FSwatchIndex = k;
    const int current = m_model.swatchTag(k);
    for (QAction *item : pmAreas->actions()) {
        const int tag = item->data().isValid() ? item->data().toInt() : -3;
        if (tag >= 0)
            item->setChecked(tag == current);
    }
    QToolButton *button = btnAreaSelection[size_t(k)];
    pmAreas->popup(button->mapToGlobal(QPoint(0, button->height() + 1)));
}

void TReportFormV2::AreaItemClick(int id)
{
    m_model.setSwatchTag(FSwatchIndex, id);
    UpdateSwatches();
}

void TReportFormV2::ResetToDefaultClick()
{
    m_model.setSwatchTag(FSwatchIndex, TSchemeReportModel::DefaultSwatch);
    UpdateSwatches();
}

void TReportFormV2::ResetAllClick()
{
    m_model.ResetAll();
    UpdateSwatches();
}

void TReportFormV2::IncludeClick(const TEditRow &row)
{
    m_model.SetInclude(row.id, row.include->isChecked());
    UpdateSwatches();
}

void TReportFormV2::QuantityExit(const TEditRow &row)
{
    m_model.SetQuantity(row.id, row.quantity->text());
}

void TReportFormV2::UnitExit(const TEditRow &row)
{
    m_model.SetUnit(row.id, row.unit->currentText());
}

void TReportFormV2::QuantityCalcClick(const TEditRow &row)
{
    const TPaintCalculator &calculator = paintCalculator();
    if (!calculator)
        return;
    const std::optional<TPaintAmount> amount = calculator(this);
    if (!amount)
        return;
    const auto result = TSchemeReportModel::QuantityFromCalculator(amount->amount, amount->metric);
    row.unit->setCurrentText(LoadStr(result.unitString));
    UnitExit(row);
    row.quantity->setText(TSchemeReportModel::FormatQuantity(result.quantity));
    QuantityExit(row);
}

bool TReportFormV2::PageControl1Changing() const
{
    return !FPrinting;
}

void TReportFormV2::PageControl1Change(int index)
{
    if (PageControl1->widget(index) == tsPreview) {
        FHelpContext = HelpPreview;
        BuildPreview();
    } else {
        FHelpContext = HelpCustomize;
        m_model.CloseReport();
    }
}

void TReportFormV2::BuildPreview()
{
    const QImage header = Branding ? Branding->reportPicture() : QImage();
    m_content = m_model.BuildPreview(header, FramedPicture(m_picture, QSize(357, 293)), m_fileName,
                                     edtMemo->toPlainText(), m_reportDate);
    m_content.paintedSchemePicture = FramedPicture(m_picture, ReportLayout::SchemePicture.size());
    QRPreview1->updatePreview();
    Zoom->applyZoomState(Zoom->zoomState());
    UpdateActions();
}

void TReportFormV2::UpdateActions()
{
    Zoom->update();
    PrintPrint->setEnabled(!FPrinting);
    PrintPostscript->setEnabled(!FPrinting);
    PDFExport1->setEnabled(!FPrinting);
}

void TReportFormV2::setPrinting(bool printing)
{
    FPrinting = printing;
    PageControl1->tabBar()->setEnabled(!printing);
    UpdateActions();
}

void TReportFormV2::whilePrinting(const std::function<void()> &work)
{
    setPrinting(true);
    try {
        work();
    } catch (...) {
        setPrinting(false);
        throw;
    }
    setPrinting(false);
}

void TReportFormV2::PrintPrintExecute()
{
    QPrinter &printer = *Printer();
    if (!userInterface().printDialog(this, printer))
        return;
    whilePrinting([&] {
        const auto job = ReportPrinter(printer);
        SendPrintJob(printer, *job, QStringLiteral("The report"),
                     [&](QPrinter &device) { TSchemeReportRenderer(m_content).paint(device); });
    });
}

void TReportFormV2::PrintPostscriptExecute()
{
    // The pages go to the spooler raw: no print to file.
    if (!userInterface().printDialog(this, *Printer(), false))
        return;
    PrintReportPostscript();
}

void TReportFormV2::PrintReportPostscript()
{
    whilePrinting([&] { sendPostscript(); });
}

void TReportFormV2::sendPostscript()
{
    TWaitCursor wait;
    // Every page first: a code that does not convert sends nothing.
    const std::vector<QStringList> pages = TPostscriptWriter::BuildPages(m_content);
    const QString printer = Printer()->printerName();
    std::unique_ptr<TRawJobSink> sink
        = postscriptSink() ? postscriptSink()(printer) : std::make_unique<TCupsJobSink>(printer);
    for (const QStringList &page : pages)
        sink->sendJob(page);
}

void TReportFormV2::PDFExport1Execute()
{
    // Beside the user's documents, never in the folder the program happened to start in.
    QString path = userInterface().getSaveFileName(this, QStringLiteral("Export to PDF"),
                                                   DocumentDialogFolder(Options ? Options->LastSaveFolder : QString()),
                                                   QStringLiteral("Adobe PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty()) {
        // The dialog asked about the name as typed; ask again for the one written.
        path += QStringLiteral(".pdf");
        if (QFileInfo::exists(path)
            && ShowMessageDlg(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                              TMsgDlgType::mtConfirmation, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo)
                != mrYes)
            return;
    }
    whilePrinting([&] { TSchemeReportRenderer(m_content).exportPdf(path); });
}

int TReportFormV2::ZoomState() const
{
    return Zoom->zoomState();
}
