/*
 * Implements the harmonies tool window: a tree of industries, their companies and their colour
 * schemes, built by the TColorLibraryWindow base through OpenRoots, ChildRows and SelectNode, with
 * the chosen scheme's colours shown as swatches. TdmHarmoniesSchemes holds the datasets, and the
 * tree's position is mirrored by locating records in cdsIndustries, cdsCompanies and
 * cdsColorSchemes while the swatches read cdsColorSchemeDetails. Actions download harmonies, open
 * the search dialog and preview colours on the host's picture, and preview is enabled only while
 * the swatches show rows and the host has an image.
 */
#include "toolWndHarmonies.h"

#include "ApplyColorsDlg.h"
#include "ClientDataSet.h"
#include "ClientDataSetModel.h"
#include "CurrentRecordOnly.h"
#include "DBColorScheme.h"
#include "MessageDlg.h"
#include "PictureHost.h"
#include "StringTable.h"
#include "UpdateColorSchemesDlg.h"
#include "dmHarmoniesSchemes.h"
#include "frmSearchHarmonies.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

using namespace tw;

// Set by the constructor, and cleared by the destructor only if it still points at that window.
TtoolWndHarmonies *toolWndHarmonies = nullptr;

namespace {

const QString kCategoryID = QStringLiteral("CategoryID");
const QString kCompanyID = QStringLiteral("CompanyID");
const QString kSchemeID = QStringLiteral("SchemeID");

} // namespace

TtoolWndHarmonies::TtoolWndHarmonies(QWidget *owner, TColorLibConnection &connection, TCurrentColor *currentColor,
                                     TPictureHost *host)
    : TColorLibraryWindow(owner, QStringLiteral("toolWndHarmonies"), currentColor, host)
{
    setWindowTitle(QStringLiteral("Harmonies"));
    lcldmSchemes = new TdmHarmoniesSchemes(connection, this);
    // The data module asks for its update dialog through this callback and gets back the result of
    // exec.
    lcldmSchemes->updateDialog = [this](TdmHarmoniesSchemes &module) {
        TUpdateColorSchemesDlg dialog(this, module);
        return dialog.exec();
    };
    DownloadHarmonies1 = MakeAction(QStringLiteral("Download Harmonies..."), [this] { DownloadHarmonies1Execute(); });
    Preview1 = MakeAction(QStringLiteral("&Preview..."), [this] { Preview1Execute(); });
    Preview1->setStatusTip(QStringLiteral("Apply Colors to Image..."));
    Preview1->setToolTip(Preview1->statusTip());
    SearchColor1 = MakeAction(QStringLiteral("&Search Color.."), [this] { SearchColor1Execute(); });
    Preview2 = MakeAction(QStringLiteral("&Preview..."), [this] { Preview2Execute(); });
    Preview2->setToolTip(QStringLiteral("Apply Colors to Image"));
    ToolBar1->addAction(DownloadHarmonies1);
    ToolBar1->addAction(Preview1);
    ToolBar1->addAction(SearchColor1);
    // buildSwatches uses Preview2, made above, and UpdateActions compares the current page with
    // tsColors, so this order matters.
    buildSwatches();
    SetHelpContext(1191);
    showPage(tsEmpty);
    UpdateActions();
    toolWndHarmonies = this;
}

TtoolWndHarmonies::~TtoolWndHarmonies()
{
    if (toolWndHarmonies == this)
        toolWndHarmonies = nullptr;
    ClearTree();
    // Closed while the swatches still exist: closing resets their model.
    lcldmSchemes->SetSchemesActive(false);
}

void TtoolWndHarmonies::buildSwatches()
{
    tsColors = new QWidget(pgcProperties);
    tsColors->setObjectName(QStringLiteral("tsColors"));
    auto *layout = new QVBoxLayout(tsColors);
    layout->setContentsMargins(0, 0, 0, 0);
    DBColorScheme1 = new TDBColorScheme(tsColors);
    DBColorScheme1->setObjectName(QStringLiteral("DBColorScheme1"));
    // The swatch model reads cdsColorSchemeDetails and shares one selection model with
    // DBColorScheme1, whose current-row changes drive UpdateActions.
    srcColorSchemes = new TClientDataSetModel(&lcldmSchemes->cdsColorSchemeDetails, this);
    m_selection = new QItemSelectionModel(srcColorSchemes, this);
    srcColorSchemes->setSelectionModel(m_selection);
    DBColorScheme1->SetDescriptionFieldName(QStringLiteral("ColorName"));
    DBColorScheme1->SetQORFieldName(QStringLiteral("QOR"));
    DBColorScheme1->SetDataSource(srcColorSchemes, m_selection);
    DBColorScheme1->SetDragMode(TDBColorScheme::dmAutomatic);
    DBColorScheme1->SetOnStartDrag([this](TDBColorScheme &) {
        // payload stays nullptr unless the call inside guarded completes.
        TDragColorObject *payload = nullptr;
        guarded([&] { payload = DBColorScheme1StartDrag(); });
        return payload;
    });
    DBColorScheme1->addAction(CopyQOR1);
    DBColorScheme1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(DBColorScheme1);
    AddPage(tsColors);

    tsProducts = new QWidget(pgcProperties);
    tsProducts->setObjectName(QStringLiteral("tsProducts"));
    AddPage(tsProducts);

    mnuColors = new QMenu(this);
    mnuColors->addAction(CopyQOR1);
    mnuColors->addAction(FormulateColor1);
    mnuColors->addAction(Preview2);
    connect(DBColorScheme1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        guarded([&] {
            // ColorsMenuPopup runs before the menu pops up at the click point, mapped from the
            // swatches to screen coordinates.
            ColorsMenuPopup();
            mnuColors->popup(DBColorScheme1->mapToGlobal(pos));
        });
    });
    connect(DBColorScheme1, &TDBColorScheme::doubleClicked, this, [this] { guarded([&] { DBColorScheme1DblClick(); }); });
    connect(m_selection, &QItemSelectionModel::currentRowChanged, this, [this] { UpdateActions(); });
    // A picture opened or closed elsewhere: the previews follow whenever the event loop runs dry.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            const bool preview = canPreview();
            Preview1->setEnabled(preview);
            Preview2->setEnabled(preview);
        });
}

TClientDataSet &TtoolWndHarmonies::ColorsDataSet() const
{
    return lcldmSchemes->cdsColorSchemeDetails;
}

TClientDataSet &TtoolWndHarmonies::CompaniesDataSet() const
{
    return lcldmSchemes->cdsCompanies;
}

bool TtoolWndHarmonies::OpenRoots(TNodeRows &rows)
{
    TClientDataSet &industries = lcldmSchemes->cdsIndustries;
    // Opening is only tried while the industries are closed; an Exception is swallowed, and the
    // check below reports the failure.
    if (!industries.Active()) {
        try {
            lcldmSchemes->SetSchemesActive(true);
        } catch (const Exception &) {
            // No harmonies: the empty tree invites a download.
        }
    }
    // Returning false tells the base class that the roots could not be opened.
    if (!industries.Active())
        return false;
    // Only industries with companies; whether those have harmonies shows on expansion.
    const int name = industries.fieldIndex(QStringLiteral("Category"));
    const int id = industries.fieldIndex(kCategoryID);
    // Stepping through the records moves cdsIndustries itself, and cdsCompanies is read at each
    // step, so an industry whose companies are empty is left out.
    for (int recNo = 1; recNo <= industries.RecordCount(); ++recNo) {
        industries.setRecNo(recNo);
        if (!lcldmSchemes->cdsCompanies.IsEmpty())
            rows.append({industries.value(name).toString(), industries.value(id).toLongLong()});
    }
    return true;
}

TColorLibraryWindow::TChildren TtoolWndHarmonies::ChildRows(QTreeWidgetItem *node, int level, qint64 id)
{
    TChildren children;
    // Level 0 nodes are industries; their children are companies, each marked as having children
    // of its own.
    if (level == 0) {
        children.haveChildren = true;
        if (lcldmSchemes->cdsIndustries.Active() && lcldmSchemes->cdsIndustries.Locate(kCategoryID, id))
            children.rows = NodeRows(lcldmSchemes->cdsCompanies, QStringLiteral("CompanyName"), kCompanyID);
    } else {
        children.image = 1;
        // The parent node goes through tvSchemesChange before cdsCompanies is searched, so the
        // lookup follows the parent's selection.
        tvSchemesChange(node->parent());
        if (lcldmSchemes->cdsCompanies.Active() && lcldmSchemes->cdsCompanies.Locate(kCompanyID, id))
            children.rows = NodeRows(lcldmSchemes->cdsColorSchemes, QStringLiteral("Description"), kSchemeID);
    }
    return children;
}

QWidget *TtoolWndHarmonies::SelectNode(int level, qint64 id)
{
    // Level 0 shows no page, level 1 shows the company page and deeper levels show the swatches,
    // each after moving its dataset to the node's record.
    switch (level) {
    case 0:
        if (lcldmSchemes->cdsIndustries.Active())
            lcldmSchemes->cdsIndustries.Locate(kCategoryID, id);
        return nullptr;
    case 1:
        // ShowCompany runs only when the company was found, but tsCompany is returned either way.
        if (lcldmSchemes->cdsCompanies.Active() && lcldmSchemes->cdsCompanies.Locate(kCompanyID, id))
            ShowCompany();
        return tsCompany;
    default:
        if (lcldmSchemes->cdsColorSchemes.Active())
            lcldmSchemes->cdsColorSchemes.Locate(kSchemeID, id);
        return tsColors;
    }
}

QString TtoolWndHarmonies::GotoField(int level) const
{
    // Gives the key field that a node at each level looks up for its children: CompanyID under an
    // industry, SchemeID under a company and DetailID under a scheme.
    return level == 0 ? kCompanyID : level == 1 ? kSchemeID : QStringLiteral("DetailID");
}

void TtoolWndHarmonies::FocusColor()
{
    // Focus only moves to swatches that are visible and enabled, so nothing happens while another
    // page shows.
    if (DBColorScheme1->isVisible() && DBColorScheme1->isEnabled())
        DBColorScheme1->setFocus();
}

void TtoolWndHarmonies::DBColorScheme1DblClick()
{
    ApplyCurrentColor();
}

TDragColorObject *TtoolWndHarmonies::DBColorScheme1StartDrag()
{
    return CurrentColorPayload();
}

void TtoolWndHarmonies::DownloadHarmonies1Execute()
{
    lcldmSchemes->ShowUpdateDialog();
    // The tree is reloaded after the update dialog, whatever the dialog returned.
    ReloadTree();
}

void TtoolWndHarmonies::Preview1Execute()
{
    if (!canPreview())
        return;
    TApplyColorsDlg dialog(this, QStringLiteral("QOR"), QStringLiteral("ColorName"),
                           &lcldmSchemes->cdsColorSchemeDetails);
    dialog.exec();
}

void TtoolWndHarmonies::Preview2Execute()
{
    if (!canPreview())
        return;
    RunOnCurrentRecordOnly(lcldmSchemes->cdsColorSchemeDetails, QStringLiteral("DetailID"),
                           [this] { Preview1Execute(); });
}

void TtoolWndHarmonies::SearchColor1Execute()
{
    // The dialog is destroyed when this method returns, so RunSearch has to be finished with it
    // before then.
    TfrmSearchHarmonies search(this);
    RunSearch(search);
}

bool TtoolWndHarmonies::canPreview() const
{
    const TClientDataSet &details = lcldmSchemes->cdsColorSchemeDetails;
    // Every condition must hold: the swatch page is current, the details are open and not empty,
    // and a host exists that has an image.
    return pgcProperties->currentWidget() == tsColors && details.Active() && !details.IsEmpty() && m_host
        && m_host->hasImage();
}

void TtoolWndHarmonies::UpdateActions()
{
    TColorLibraryWindow::UpdateActions();
    // The status tip is the text before the first '|' of string-table entry 1072, so "a|b" gives
    // "a".
    DownloadHarmonies1->setStatusTip(LoadStr(1072).section(QLatin1Char('|'), 0, 0));
    // Downloading stays possible whatever the tree shows.
    DownloadHarmonies1->setEnabled(true);
    const bool preview = canPreview();
    Preview1->setEnabled(preview);
    Preview2->setEnabled(preview);
}
