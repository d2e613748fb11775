/*
 * Runs the harmony report dialog. The caller appends rows to a report data set; after the window
 * shows, a posted event builds a master record and the page content from up to four coded rows.
 * The preview and the print action both paint m_content through TChipReportRenderer, so the
 * preview changes only after BuildReport has replaced the content and called updatePreview.
 * Painting, building and printing each run inside guarded.
 */
#include "ColorChipDlg.h"

#include "Branding.h"
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "FramedPicture.h"
#include "Help.h"
#include "MessageDlg.h"
#include "PreviewActions.h"
#include "ReportBlobs.h"
#include "Printer.h"
#include "UserInterface.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

using tw::TClientDataSet;
using tw::TFieldDef;
using tw::TFieldType;

namespace {

constexpr int HelpContextId = 1166;

} // namespace

TColorChipDlg::TColorChipDlg(QWidget *owner, const QImage &picture)
    : QDialog(owner)
    , m_picture(picture)
    , m_reportData(std::make_unique<TClientDataSet>())
    , m_previewPrinter(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    setWindowTitle(QStringLiteral("Generate Harmony Report"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);

    auto &d = *m_reportData;
    d.addField(TFieldDef(QStringLiteral("ID"), TFieldType::Integer, 0, true, true, true));
    d.addField(TFieldDef(QStringLiteral("AreaName"), TFieldType::Text, 30));
    d.addField(TFieldDef(QStringLiteral("Material"), TFieldType::Text, 30));
    d.addField(TFieldDef(QStringLiteral("QOR"), TFieldType::Text, 20));
    d.addField(TFieldDef(QStringLiteral("OriginalMaterialName"), TFieldType::Text, 50));
    d.CreateDataSet();

    // Banner and logo are made once here and carried into each content that BuildReport builds
    // again.
    m_content.banner = TChipReportRenderer::Banner();
    if (Branding)
        m_content.logo = Branding->chipReportPicture();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    QRPreview1 = new QPrintPreviewWidget(m_previewPrinter.get(), this);
    layout->addWidget(QRPreview1, 1);
    // The renderer holds a reference to m_content, so a new one is made for each paint rather than
    // kept.
    connect(QRPreview1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        guarded([&] { TChipReportRenderer(m_content).paint(*printer); });
    });
    PrintPrint = new QAction(QStringLiteral("Print..."), this);
    connect(PrintPrint, &QAction::triggered, this, [this] { guarded([&] { PrintPrintExecute(); }); });
    bar->addAction(PrintPrint);
    bar->addSeparator();
    Zoom = new TPreviewActions(QRPreview1, this);
    Zoom->addTo(bar);
}

TColorChipDlg::~TColorChipDlg() = default;

void TColorChipDlg::AppendRow(const QString &areaName, const QString &material, const QString &qor,
                              const QString &originalMaterialName)
{
    auto &d = *m_reportData;
    d.Append();
    // Values are cut to the field widths declared in the constructor: 30, 30, 20 and 50
    // characters.
    d.setValue(QStringLiteral("AreaName"), areaName.left(30));
    d.setValue(QStringLiteral("Material"), material.left(30));
    d.setValue(QStringLiteral("QOR"), qor.left(20));
    d.setValue(QStringLiteral("OriginalMaterialName"), originalMaterialName.left(50));
    d.Post();
}

void TColorChipDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The build is posted rather than run here, so the window appears before the report work;
    // showEvent runs on every show, so each showing builds again.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(BuildEvent)));
}

bool TColorChipDlg::event(QEvent *event)
{
    if (event->type() == QEvent::Type(BuildEvent)) {
        guarded([&] { BuildReport(); });
        return true;
    }
    return QDialog::event(event);
}

void TColorChipDlg::keyPressEvent(QKeyEvent *event)
{
    // F1 opens help context 1166 and is not passed on to the dialog.
    if (event->key() == Qt::Key_F1) {
        ShowHelpContext(HelpContextId);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TColorChipDlg::BuildReport()
{
    // m_master is made anew on every build, so cdsMaster() is null before the first build, and a
    // pointer from it holds only until the next one.
    m_master = std::make_unique<TClientDataSet>();
    auto &m = *m_master;
    m.addField(TFieldDef(QStringLiteral("ID"), TFieldType::Integer, 0, true, true, true));
    for (int k = 1; k <= 4; ++k) {
        m.addField(TFieldDef(QStringLiteral("Bitmap%1").arg(k), TFieldType::Blob));
        m.addField(TFieldDef(QStringLiteral("QOR%1").arg(k), TFieldType::Text, 20));
        m.addField(TFieldDef(QStringLiteral("MaterialName%1").arg(k), TFieldType::Text, 50));
    }
    m.addField(TFieldDef(QStringLiteral("ImageBitmap"), TFieldType::Blob));
    m.CreateDataSet();
    m.Append();

    TChipReportContent content;
    content.banner = m_content.banner;
    content.logo = m_content.logo;
    content.picture = FramedPicture(m_picture, QSize(394, 265));
    m.setValue(QStringLiteral("ImageBitmap"), BitmapBlob(content.picture));
    // Every swatch blob starts white, from the content's default colours, so a slot that no row
    // fills still has a picture.
    for (int k = 1; k <= 4; ++k)
        m.setValue(QStringLiteral("Bitmap%1").arg(k), BitmapBlob(SolidSwatch(content.colours[size_t(k - 1)])));

    // The first four rows with a code fill the slots in order.
    auto &d = *m_reportData;
    // Worked example: rows whose codes are "", "A1", "", "B2" fill slot 0 with A1 and slot 1 with
    // B2 and leave slots 2 and 3 white. The loop also stops once four slots are filled, leaving
    // later rows unread.
    size_t slot = 0;
    for (d.First(); !d.Eof() && slot < 4; d.Next()) {
        const QString code = d.value(QStringLiteral("QOR")).toString();
        if (code.isEmpty())
            continue;
        // Master fields are numbered from 1, so slot 0 writes Bitmap1, QOR1 and MaterialName1.
        const int n = int(slot) + 1;
        content.colours[slot] = TColorManager::QORtoTColor(code, true);
        content.codes[slot] = code;
        content.names[slot] = d.value(QStringLiteral("OriginalMaterialName")).toString();
        m.setValue(QStringLiteral("Bitmap%1").arg(n), BitmapBlob(SolidSwatch(content.colours[slot])));
        m.setValue(QStringLiteral("QOR%1").arg(n), code);
        m.setValue(QStringLiteral("MaterialName%1").arg(n), content.names[slot]);
        ++slot;
    }
    m.Post();
    d.First();
    m.First();
    // m_content is replaced only after every step above has run, so a throw leaves the previous
    // page in the preview.
    m_content = content;
    QRPreview1->updatePreview();
    Zoom->update();
}

void TColorChipDlg::PrintPrintExecute()
{
    QPrinter &printer = *Printer();
    if (!userInterface().printDialog(this, printer))
        return;
    const auto job = ReportPrinter(printer);
    SendPrintJob(printer, *job, QStringLiteral("The harmony report"),
                 [&](QPrinter &device) { TChipReportRenderer(m_content).paint(device); });
}
