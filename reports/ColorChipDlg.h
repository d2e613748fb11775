#pragma once

#include "ChipReportRenderer.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QAction;
class QPrinter;
class QPrintPreviewWidget;
class TPreviewActions;

namespace tw {
class TClientDataSet;
}

// "Generate Harmony Report": a landscape page with the recoloured photograph and the
// first four colours applied to it, as large swatches and as chips with their codes
// and names, the same card twice. The caller appends the rows, then shows the window;
// the report is built once it has appeared.
class TColorChipDlg : public QDialog
{
    Q_OBJECT

public:
    // The private event that builds the report after the window has appeared.
    static constexpr int BuildEvent = 13024;

    // `picture`: the main window's current picture.
    TColorChipDlg(QWidget *owner, const QImage &picture);
    ~TColorChipDlg() override;

    tw::TClientDataSet &cdsReportData() const { return *m_reportData; }
    void AppendRow(const QString &areaName, const QString &material, const QString &qor,
                   const QString &originalMaterialName);
    tw::TClientDataSet *cdsMaster() const { return m_master.get(); }
    const TChipReportContent &ReportContent() const noexcept { return m_content; }

    QPrintPreviewWidget *QRPreview1 = nullptr;
    QAction *PrintPrint = nullptr;
    TPreviewActions *Zoom = nullptr;

    void PrintPrintExecute();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Fills the master record and the page from the first four coloured rows.
    void BuildReport();

    QImage m_picture;
    std::unique_ptr<tw::TClientDataSet> m_reportData;
    std::unique_ptr<tw::TClientDataSet> m_master;
    std::unique_ptr<QPrinter> m_previewPrinter;
    TChipReportContent m_content;
};
