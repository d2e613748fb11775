/*
 * Shows a dockable library window with a lazily loaded tree on one side of a splitter and a stack
 * of property pages on the other. ReloadTree adds the root rows, and expanding a node of depth 0
 * or 1 loads its children. Selecting a node first selects each of its ancestors, top down, through
 * SelectNode, which returns the page to show. The copy, formulate, drag and apply paths all read
 * the current row of ColorsDataSet. GotoColor walks the tree to a search result by the ids in that
 * result's row.
 */
#include "ColorLibraryWindow.h"

#include "AwayFromGui.h"
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "CompanyLink.h"
#include "CurrentColor.h"
#include "DragColorObject.h"
#include "Help.h"
#include "MessageDlg.h"
#include "Mixwell.h"
#include "PictureHost.h"
#include "QORArea.h"
#include "QORTreeView.h"
#include "StringTable.h"
#include "SwatchColor.h"
#include "UserInterface.h"
#include "WaitCursor.h"
#include "frmSearchColor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>

using namespace tw;

namespace {

// Field of the top-level id in a search result; GotoColor finds the first node by it.
const QString kCategoryID = QStringLiteral("CategoryID");

} // namespace

TColorLibraryWindow::TColorLibraryWindow(QWidget *owner, const QString &name, TCurrentColor *currentColor,
                                         TPictureHost *host)
    : TDockingForm(owner, name, QSize(260, 430))
    , m_currentColor(currentColor)
    , m_host(host)
{
    Collapse1 = MakeAction(LoadStr(1031), [this] { Collapse1Execute(); });
    CopyQOR1 = MakeAction(QStringLiteral("&Copy QOR"), [this] { CopyQOR1Execute(); });
    SetCopyCodeShortcut(CopyQOR1);
    FormulateColor1 = MakeAction(QStringLiteral("&Formulate Color..."), [this] { FormulateColor1Execute(); });

    ToolBar1 = new QToolBar(ClientArea());
    QSplitter *splitter = BuildLibraryClient(ClientArea(), ToolBar1);

    tvSchemes = new TLibraryTree(splitter, &TColorLibraryWindow::EmptyTreeText);
    tvSchemes->setObjectName(QStringLiteral("tvSchemes"));
    tvSchemes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mnuTree = new QMenu(this);
    mnuTree->addAction(Collapse1);
    mnuTree->setDefaultAction(Collapse1);
    // The collapse action is refreshed each time the tree menu opens.
    connect(mnuTree, &QMenu::aboutToShow, this, &TColorLibraryWindow::UpdateActions);
    tvSchemes->SetPopupMenu(mnuTree);
    connect(tvSchemes, &TQORTreeView::nodeChanged, this,
            [this](QTreeWidgetItem *node) { guarded([&] { tvSchemesChange(node); }); });
    connect(tvSchemes, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { guarded([&] { tvSchemesExpanding(node); }); });

    pgcProperties = new QStackedWidget(splitter);
    pgcProperties->setObjectName(QStringLiteral("pgcProperties"));
    tsEmpty = new QWidget(pgcProperties);
    tsEmpty->setObjectName(QStringLiteral("tsEmpty"));
    // Filled white so the empty page does not show the window colour.
    tsEmpty->setAutoFillBackground(true);
    QPalette white = tsEmpty->palette();
    white.setColor(QPalette::Window, Qt::white);
    tsEmpty->setPalette(white);
    // tsEmpty is added first and tsCompany after it; showPage picks pages by widget, not by index.
    AddPage(tsEmpty);

    tsCompany = new QWidget(pgcProperties);
    tsCompany->setObjectName(QStringLiteral("tsCompany"));
    auto *companyLayout = new QVBoxLayout(tsCompany);
    lblCompanyName = new QLabel(tsCompany);
    lblCompanyName->setObjectName(QStringLiteral("lblCompanyName"));
    QFont big = lblCompanyName->font();
    big.setBold(true);
    // For example, a 9 point font becomes 13.5 points.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lblCompanyName->setFont(big);
    lblCompanyName->setWordWrap(true);
    auto *contact = new QGroupBox(QStringLiteral("Contact information "), tsCompany);
    auto *form = new QFormLayout(contact);
    lblPhone = new QLabel(contact);
    lblPhone->setObjectName(QStringLiteral("lblPhone"));
    lblURL = new QLabel(contact);
    lblURL->setObjectName(QStringLiteral("lblURL"));
    lblURL->setCursor(Qt::PointingHandCursor);
    // The filter underlines the link on hover and opens it on a left click.
    lblURL->installEventFilter(this);
    // Database text is never markup.
    for (QLabel *label : {lblCompanyName, lblPhone, lblURL})
        label->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Phone: "), lblPhone);
    form->addRow(lblURL);
    companyLayout->addWidget(lblCompanyName);
    companyLayout->addWidget(contact);
    companyLayout->addStretch(1);
    AddPage(tsCompany);

    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
}

TColorLibraryWindow::~TColorLibraryWindow()
{
    // Clears the tree's nodes through ClearTree, which does nothing when there is no tree.
    ClearTree();
}

QAction *TColorLibraryWindow::MakeAction(const QString &caption, std::function<void()> execute)
{
    auto *action = new QAction(caption, this);
    // The function is moved into the lambda, which keeps it for as long as the connection lives.
    connect(action, &QAction::triggered, this, [execute = std::move(execute)] { guarded(execute); });
    return action;
}

void TColorLibraryWindow::AddPage(QWidget *page)
{
    pgcProperties->addWidget(page);
}

TQORTreeView *TColorLibraryWindow::ReloadableTree() const
{
    return tvSchemes;
}

QString TColorLibraryWindow::EmptyTreeText()
{
    return LoadStr(1093) + QLatin1Char(' ') + LoadStr(1094);
}

void TColorLibraryWindow::showPage(QWidget *page)
{
    pgcProperties->setCurrentWidget(page);
}

TColorLibraryWindow::TNodeRows TColorLibraryWindow::NodeRows(const TClientDataSet &ds, const QString &textField,
                                                             const QString &idField)
{
    TNodeRows rows;
    // An inactive dataset gives no rows.
    if (!ds.Active())
        return rows;
    // Field positions are looked up once and used for every row.
    const int text = ds.fieldIndex(textField);
    const int id = ds.fieldIndex(idField);
    for (int row = 0; row < ds.RecordCount(); ++row)
        rows.append({ds.valueAt(row, text).toString(), ds.valueAt(row, id).toLongLong()});
    return rows;
}

void TColorLibraryWindow::ClearTree()
{
    if (tvSchemes)
        tvSchemes->ClearAll();
}

void TColorLibraryWindow::ReloadTree()
{
    const TTreeReload reload(tvSchemes);
    ClearTree();
    showPage(tsEmpty);
    TNodeRows rows;
    // When the roots cannot be opened, the tree stays empty and the empty page stays shown.
    if (!OpenRoots(rows))
        return;
    // Roots go in at the top level, all marked as having children, so each shows an expand
    // indicator until it is opened.
    tvSchemes->AddSortedChildren(nullptr, rows, true, 0);
    RestoreSelection(tvSchemes, nullptr);
    // A path is restored once; the next re-dock saves the selection of that time.
    CleanIDList();
    UpdateActions();
}

QTreeWidgetItem *TColorLibraryWindow::childWithId(QTreeWidgetItem *parent, qint64 id) const
{
    // A null parent searches the top-level items.
    const int count = parent ? parent->childCount() : tvSchemes->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *child = parent ? parent->child(i) : tvSchemes->topLevelItem(i);
        // The id is compared as 32 bits, and a node without a record id never matches.
        if (TQORTreeView::NodeRecordId(child) == std::optional<quint32>(quint32(id)))
            return child;
    }
    return nullptr;
}

void TColorLibraryWindow::tvSchemesExpanding(QTreeWidgetItem *node)
{
    // Only a node that still shows its indicator and has no children loads, so a node loaded once
    // keeps its children.
    if (!node || node->childCount() > 0 || node->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
        return;
    const TWaitCursor busy;
    const auto id = TQORTreeView::NodeRecordId(node);
    if (!id)
        return;
    const int depth = TLibraryTree::Level(node);
    // Depth 2 nodes load nothing.
    if (depth <= 1) {
        const TChildren children = ChildRows(node, depth, qint64(*id));
        tvSchemes->AddSortedChildren(node, children.rows, children.haveChildren, children.image);
    }
    // The datasets stand on the selected node again.
    if (QTreeWidgetItem *current = tvSchemes->currentItem())
        tvSchemesChange(current);
}

void TColorLibraryWindow::tvSchemesChange(QTreeWidgetItem *node)
{
    const auto id = node ? TQORTreeView::NodeRecordId(node) : std::nullopt;
    const int depth = TLibraryTree::Level(node);
    // Nodes deeper than 2, or nodes without a record id, show the empty page.
    if (!node || !id || depth > 2) {
        showPage(tsEmpty);
        UpdateActions();
        return;
    }
    // The parent is selected first, recursively, so the datasets are positioned from the root
    // down. For example, a depth-2 node calls SelectNode for depths 0, 1 and 2 in that order.
    if (depth > 0)
        tvSchemesChange(node->parent());
    // The page of the deepest level is shown last; a null page leaves the page already shown.
    if (QWidget *page = SelectNode(depth, qint64(*id)))
        showPage(page);
    UpdateActions();
}

void TColorLibraryWindow::ShowCompany()
{
    const TClientDataSet &companies = CompaniesDataSet();
    lblCompanyName->setText(companies.value(QStringLiteral("CompanyName")).toString());
    lblPhone->setText(companies.value(QStringLiteral("Phone")).toString());
    lblURL->setText(companies.value(QStringLiteral("URL")).toString());
}

void TColorLibraryWindow::lblURLClick()
{
    const TClientDataSet &companies = CompaniesDataSet();
    // Nothing happens without a current company row, or when the link built from it is not valid.
    if (!companies.Active() || companies.IsEmpty())
        return;
    const QUrl url = CompanyLinkUrl(companies.value(QStringLiteral("URL")).toString());
    if (url.isValid())
        OpenUrlOrSay(url);
}

QString TColorLibraryWindow::CurrentCode() const
{
    const TClientDataSet &colors = ColorsDataSet();
    if (!colors.Active() || colors.IsEmpty())
        return {};
    // Surrounding blanks are trimmed, so a code made only of spaces counts as empty.
    return colors.value(QStringLiteral("QOR")).toString().trimmed();
}

void TColorLibraryWindow::ApplyCurrentColor()
{
    if (!m_currentColor)
        return;
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    const TColor color = TColorManager::QORtoTColor(code, true);
    // The current colour is set for all views first, then the selected area.
    m_currentColor->SetCurrentColor(color, code, TSyncView::svAll);
    TQORArea *area = m_host ? m_host->GetSelectedArea() : nullptr;
    // A missing or locked area is left as it is, although the current colour has already changed.
    if (!area || area->GetLocked())
        return;
    // Setting the code clears the material name, so the name comes second.
    area->SetQOR(code);
    // The name reads company name, a colon, then colour name, taken from the current rows.
    area->SetOriginalMaterialName(FormatStr(QStringLiteral("%s: %s"),
                                            {CompaniesDataSet().value(QStringLiteral("CompanyName")).toString(),
                                             ColorsDataSet().value(QStringLiteral("ColorName")).toString()}));
}

TDragColorObject *TColorLibraryWindow::CurrentColorPayload() const
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return nullptr;
    // Decoding here only checks the code, so a code that throws gives no payload.
    try {
        TColorManager::QORtoTColor(code, true);
    } catch (const Exception &) {
        return nullptr;
    }
    // The new payload is returned to the caller.
    auto *payload = new TDragColorObject;
    payload->AddColor(ColorsDataSet().value(QStringLiteral("ColorName")).toString(), code, code);
    return payload;
}

void TColorLibraryWindow::ColorsMenuPopup()
{
    // Whether formulating is possible is checked each time the menu opens, and kept for
    // FormulateColor1Execute.
    FCanFormulate = IsMixwellInstalled();
    UpdateActions();
}

void TColorLibraryWindow::RunSearch(TfrmSearchColor &search)
{
    // No node is passed, so GotoColor finds the result from the top level.
    search.OnGotoColor = [this](QObject *, TClientDataSet &result) { GotoColor(nullptr, result); };
    search.exec();
}

void TColorLibraryWindow::Collapse1Execute()
{
    QTreeWidgetItem *node = tvSchemes->currentItem();
    if (!node)
        return;
    // The same action expands a collapsed node and collapses an expanded one.
    node->setExpanded(!node->isExpanded());
}

void TColorLibraryWindow::CopyQOR1Execute()
{
    const TClientDataSet &colors = ColorsDataSet();
    if (!colors.Active() || colors.IsEmpty())
        return;
    QGuiApplication::clipboard()->setText(CurrentCode());
}

void TColorLibraryWindow::FormulateColor1Execute()
{
    // Uses the value found when the menu last opened, without checking again.
    if (FCanFormulate)
        RunMixwell(CurrentCode());
}

void TColorLibraryWindow::UpdateActions()
{
    TLibraryTree::UpdateCollapseAction(Collapse1, tvSchemes ? tvSchemes->currentItem() : nullptr);
    const TClientDataSet &colors = ColorsDataSet();
    CopyQOR1->setEnabled(colors.Active() && !colors.IsEmpty());
    FormulateColor1->setEnabled(FCanFormulate);
}

void TColorLibraryWindow::GotoColor(QTreeWidgetItem *node, TClientDataSet &dataset)
{
    if (!node) {
        // A search result starts from the top-level node with its CategoryID; when no such node
        // exists, a message is shown.
        node = childWithId(nullptr, dataset.value(kCategoryID).toLongLong());
        if (!node) {
            ShowMessageDlgRes(1113, TMsgDlgType::mtInformation, TMsgDlgBtn::mbOK);
            return;
        }
    }
    for (;;) {
        // Each level is selected and expanded. setExpanded emits itemExpanded, which loads the
        // children through tvSchemesExpanding before the next child is looked up.
        tvSchemes->SelectNode(node);
        node->setExpanded(true);
        const int depth = TLibraryTree::Level(node);
        // Depth 2 is the last level the walk goes down to.
        if (depth >= 2)
            break;
        // For example, at depth 0 the child is found by the result's GotoField(0) value; a missing
        // child ends the walk without a message.
        node = childWithId(node, dataset.value(GotoField(depth)).toLongLong());
        if (!node)
            return;
    }
    TClientDataSet &colors = ColorsDataSet();
    // The colour row is located within the colours of the selected node, and focused only when it
    // is found.
    if (colors.Active() && colors.Locate(GotoField(2), dataset.value(GotoField(2))))
        FocusColor();
}

void TColorLibraryWindow::FormShow()
{
    TDockingForm::FormShow();
    // A host's tab switching back to the window keeps the tree and the colours as they are.
    if (!m_reloadPosted && tvSchemes->topLevelItemCount() == 0) {
        // Set before posting, so further shows do not post a second reload before the first one
        // runs; it is cleared when the reload runs.
        m_reloadPosted = true;
        runWhenNotWaiting(this, [this] {
            m_reloadPosted = false;
            guarded([&] {
                showPage(tsEmpty);
                ReloadTree();
            });
        });
    }
}

bool TColorLibraryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblURL) {
        // Enter sets the underline and Leave clears it.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont font = lblURL->font();
            font.setUnderline(event->type() == QEvent::Enter);
            lblURL->setFont(font);
        } else if (event->type() == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            guarded([&] { lblURLClick(); });
            // The click is consumed so the label does not also handle it.
            return true;
        }
    }
    return TDockingForm::eventFilter(watched, event);
}
