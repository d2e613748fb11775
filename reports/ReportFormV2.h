#pragma once

#include "Color.h"
#include "SchemeReportContent.h"
#include "SchemeReportModel.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPrintPreviewWidget;
class QTabWidget;
class QToolButton;
class QWidget;
class TPreviewActions;
class TRawJobSink;
class TReportMemo;

// "Generate Report": the colour-scheme report of the open document. On "Customize
// Report Data" the user includes rows, types quantities and units, picks the areas of
// the four scheme swatches and writes notes; "Preview" shows the report, prints it
// (through the printer or as raw PostScript) and exports it as PDF. The rows are
// appended by the caller before the form is shown.
class TReportFormV2 : public QDialog
{
    Q_OBJECT

public:
    // What the paint calculator answers: the amount, and whether it is in litres.
    struct TPaintAmount
    {
        double amount = 0;
        bool metric = false;
    };
    // Opens the paint calculator modally over `parent`; nothing when it was cancelled.
    using TPaintCalculator = std::function<std::optional<TPaintAmount>(QWidget *parent)>;
    // Set by the main window once the calculator exists; until then the quantity
    // fields' calculator buttons are disabled.
    static void SetPaintCalculator(TPaintCalculator calculator);

    // Where the PostScript pages go for a printer; the default sends raw CUPS jobs.
    using TSinkFactory = std::function<std::unique_ptr<TRawJobSink>(const QString &printerName)>;
    static void SetPostscriptSink(TSinkFactory factory);

    // `picture`: the main window's current picture; `fileName`: the document's path.
    TReportFormV2(QWidget *owner, const QImage &picture, const QString &fileName);
    ~TReportFormV2() override;

    TSchemeReportModel &Model() noexcept { return m_model; }
    tw::TClientDataSet &cdsReportData() const { return m_model.cdsReportData(); }

    // One row of the Customize tab.
    struct TEditRow
    {
        int id = 0;
        QCheckBox *include = nullptr;
        QLabel *area = nullptr;
        QFrame *swatch = nullptr;
        QLabel *code = nullptr;
        QLineEdit *quantity = nullptr;
        QToolButton *calculator = nullptr;
        QComboBox *unit = nullptr;
        QLabel *info = nullptr;
    };
    const std::vector<TEditRow> &EditRows() const noexcept { return m_rows; }
    TColor SwatchColor(int k) const { return m_swatchColours.at(size_t(k)); }
    int HelpContext() const noexcept { return FHelpContext; }
    int ZoomState() const;
    bool Printing() const noexcept { return FPrinting; }
    // What the preview shows (valid while the Preview tab is current).
    const TSchemeReportContent &ReportContent() const noexcept { return m_content; }

    QTabWidget *PageControl1 = nullptr;
    QWidget *tsCustomize = nullptr;
    QWidget *tsPreview = nullptr;
    QLabel *imgHeader = nullptr;
    QLabel *imgBitmap = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblDate = nullptr;
    std::array<QFrame *, 4> FSwatchShapes{};
    std::array<QToolButton *, 4> btnAreaSelection{};
    QMenu *pmAreas = nullptr;
    QWidget *pnlDetail = nullptr;
    TReportMemo *edtMemo = nullptr;
    QPrintPreviewWidget *QRPreview1 = nullptr;

    QAction *PrintPrint = nullptr;
    QAction *PrintPostscript = nullptr;
    QAction *PDFExport1 = nullptr;
    // The zoom state (FZoomState) and the zoom and page actions.
    TPreviewActions *Zoom = nullptr;

    // Handlers.
    void UpdateSwatches();
    void BuildEditRows();
    void PageControl1Change(int index);
    bool PageControl1Changing() const;
    void btnAreaSelectionClick(int k);
    void AreaItemClick(int id);
    void ResetToDefaultClick();
    void ResetAllClick();
    void IncludeClick(const TEditRow &row);
    void QuantityExit(const TEditRow &row);
    void UnitExit(const TEditRow &row);
    void QuantityCalcClick(const TEditRow &row);
    void PrintPrintExecute();
    void PrintPostscriptExecute();
    void PDFExport1Execute();
    void UpdateActions();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildCustomizeTab();
    void buildPreviewTab();
    void BuildPreview();
    void PrintReportPostscript();
    void sendPostscript();
    void setPrinting(bool printing);
    // Runs a print or export with FPrinting set, cleared however it ends.
    void whilePrinting(const std::function<void()> &work);

    TSchemeReportModel m_model;
    QImage m_picture;
    QString m_fileName;
    QString m_reportDate;
    TSchemeReportContent m_content;
    std::unique_ptr<QPrinter> m_previewPrinter;
    std::vector<TEditRow> m_rows;
    std::array<TColor, 4> m_swatchColours;
    QWidget *m_customizeContent = nullptr;
    QWidget *m_notesPanel = nullptr;
    QWidget *m_noticePanel = nullptr;
    bool m_rowsBuilt = false;
    int FSwatchIndex = 0;
    bool FPrinting = false;
    int FHelpContext = 1166;
};
