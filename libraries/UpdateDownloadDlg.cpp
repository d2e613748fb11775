/*
 * Drives the download wizard shared by the chart and harmony dialogs: Loading builds the catalog
 * and the industry level, expanding a node loads its children once, and check changes go to
 * parentChecked for folders or to the selection for leaves. Subclasses supply the catalog queries,
 * the leaf rows, what a childless company shows and the service call. Next runs the download in a
 * wait dialog with the module's data closed, copies the tree to the done page on success and
 * reopens the data afterwards either way.
 */
#include "UpdateDownloadDlg.h"

#include "Branding.h"
#include "ColorLibConnection.h"
#include "Exception.h"
#include "MessageDlg.h"
#include "ProductID.h"
#include "QORTreeView.h"
#include "StringTable.h"
#include "UpdateWaitDlg.h"
#include "WaitCursor.h"
#include "dmMain.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Whether a node's children were asked for.
constexpr int LoadedRole = Qt::UserRole + 1;
// The check state the wizard last acted on, so a repeated change does nothing.
constexpr int SeenCheckRole = Qt::UserRole + 2;

QIcon imageIcon(const QStyle *style, int image)
{
    switch (image) {
    case TUpdateDownloadDlg::imFolder:
        return style->standardIcon(QStyle::SP_DirIcon);
    case TUpdateDownloadDlg::imLeaf:
        return style->standardIcon(QStyle::SP_FileIcon);
    default:
        // Any other image value, such as the up-to-date row's, gets the information icon.
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
}

// The done page shows the tree as it was, without anything to tick.
void freeze(QTreeWidgetItem *node)
{
    // Nodes never expanded were given ShowIndicator but have no children, so their copies drop the
    // arrow.
    node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
    if (node->childCount() == 0)
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    for (int i = 0; i < node->childCount(); ++i)
        freeze(node->child(i));
}

} // namespace

TUpdateDownloadDlg::TUpdateDownloadDlg(QWidget *owner, const QString &caption, int helpContext, TModule module)
    : TUpdateWizardDlg(owner, caption, helpContext)
    , m_module(std::move(module))
{
    fcUpdates = new TQORTreeView(tsUpdates);
    fcUpdates->setObjectName(QStringLiteral("fcUpdates"));
    fcUpdates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_updatesLayout = new QVBoxLayout(tsUpdates);
    m_updatesLayout->addWidget(pnlLoading);
    m_updatesLayout->addWidget(fcUpdates, 1);

    fcDone = new QTreeWidget(tsDone);
    fcDone->setObjectName(QStringLiteral("fcDone"));
    fcDone->setHeaderHidden(true);
    fcDone->setEditTriggers(QAbstractItemView::NoEditTriggers);
    doneLayout()->addWidget(fcDone, 1);
    arrange(nullptr, QSize(560, 420));

    connect(fcUpdates, &QTreeWidget::itemExpanded, this, &TUpdateDownloadDlg::nodeExpanded);
    // Children are fetched on first expansion; itemChanged also fires for text, icon and role
    // changes, which nodeChanged filters out.
    connect(fcUpdates, &QTreeWidget::itemChanged, this, &TUpdateDownloadDlg::nodeChanged);
}

TUpdateDownloadDlg::~TUpdateDownloadDlg() = default;

int TUpdateDownloadDlg::imageOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, ImageRole).toInt() : -1;
}

TUpdateWizardDlg::TLoaded TUpdateDownloadDlg::Loading()
{
    std::vector<TCatalogRow> industries;
    try {
        // The catalog is rebuilt on each load. EAbort means the wizard is closing and fails
        // quietly; any other error closes it with its text.
        m_catalog.emplace(makeCatalog(*dmMain, tw::wizard::fetchActionTexts(catalogActions())));
        industries = m_catalog->Industries();
    } catch (const EAbort &) {
        return TLoaded::Failed;
    } catch (const std::exception &e) {
        tw::wizard::closeWithError(this, tw::wizard::errorText(e));
        return TLoaded::Failed;
    }

    // Painting is off while the industries are added, so the tree is redrawn once.
    fcUpdates->setUpdatesEnabled(false);
    fcUpdates->Clear();
    addNodes(nullptr, std::move(industries), TLevel::Industry);
    fcUpdates->setUpdatesEnabled(true);
    return fcUpdates->topLevelItemCount() == 0 ? TLoaded::Nothing : TLoaded::Offered;
}

TUpdateDownloadDlg::TLevel TUpdateDownloadDlg::levelOf(const QTreeWidgetItem *node)
{
    if (!node->parent())
        return TLevel::Industry;
    // Depth decides the level: any row two levels down, including the up-to-date row, counts as a
    // leaf.
    return node->parent()->parent() ? TLevel::Leaf : TLevel::Company;
}

void TUpdateDownloadDlg::addNodes(QTreeWidgetItem *parent, std::vector<TCatalogRow> rows, TLevel level)
{
    // The stable sort keeps the service's order among texts that differ only in case.
    std::stable_sort(rows.begin(), rows.end(), [](const TCatalogRow &a, const TCatalogRow &b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    const int image = level == TLevel::Leaf ? imLeaf : imFolder;
    const QIcon icon = imageIcon(style(), image);
    const bool withCheckBox = level == TLevel::Leaf || checkable(level);
    // The fill count makes nodeChanged ignore the itemChanged signals the new nodes send.
    ++m_filling;
    for (const TCatalogRow &row : rows) {
        TQORTreeNode *node = fcUpdates->AddNode(parent, row.text);
        TQORTreeView::SetNodeData(node, row.id);
        node->setIcon(0, icon);
        node->setData(0, ImageRole, image);
        node->setFlags(node->flags() & ~Qt::ItemIsEditable);
        // A folder shows an arrow before it has children; otherwise it could never be expanded to
        // load them.
        if (level != TLevel::Leaf)
            node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (withCheckBox) {
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            node->setCheckState(0, Qt::Unchecked);
            // Seeding the seen state with Unchecked lets only a real change away from unchecked
            // reach the handlers.
            node->setData(0, SeenCheckRole, int(Qt::Unchecked));
        }
    }
    --m_filling;
}

void TUpdateDownloadDlg::removeCheckBox(QTreeWidgetItem *node)
{
    // Clearing both roles makes hasCheckBox false, and nodeChanged then ignores the node.
    node->setData(0, SeenCheckRole, QVariant());
    node->setData(0, Qt::CheckStateRole, QVariant());
    node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
}

bool TUpdateDownloadDlg::hasCheckBox(const QTreeWidgetItem *node)
{
    return node->data(0, Qt::CheckStateRole).isValid() && (node->flags() & Qt::ItemIsUserCheckable);
}

void TUpdateDownloadDlg::markChildless(QTreeWidgetItem *node)
{
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TUpdateDownloadDlg::loadChildren(QTreeWidgetItem *node)
{
    // Each node is loaded only once, and leaves have nothing below them.
    if (node->data(0, LoadedRole).toBool() || levelOf(node) == TLevel::Leaf)
        return;
    const std::optional<quint32> id = TQORTreeView::NodeRecordId(node);
    if (!id || !m_catalog)
        return;
    const TWaitCursor wait;
    node->setData(0, LoadedRole, true);
    // The user goes on ticking while the rows come; only "&Next" waits for them, so a
    // download never starts from a half-built tree.
    const Qt::CheckState before = node->checkState(0);
    ++m_loading;
    btnNext->setEnabled(false);
    struct TDone
    {
        TUpdateDownloadDlg &dlg;
        // Runs on every exit, exceptions included; Next comes back only when the last nested load
        // ends and the tree is enabled, so a load ending during a download leaves it off.
        ~TDone()
        {
            if (--dlg.m_loading == 0 && dlg.fcUpdates->isEnabled())
                dlg.btnNext->setEnabled(true);
        }
    } done{*this};
    const bool industry = levelOf(node) == TLevel::Industry;
    // A company's leaves come from the subclass, which may filter them, while industries get their
    // companies straight from the catalog.
    std::vector<TCatalogRow> rows = industry ? m_catalog->Companies(qint32(*id)) : leavesOf(qint32(*id));
    ++m_filling;
    if (industry) {
        addNodes(node, std::move(rows), TLevel::Company);
        // An industry without companies can then be neither expanded nor ticked.
        if (node->childCount() == 0) {
            markChildless(node);
            removeCheckBox(node);
        }
    } else if (rows.empty()) {
        noLeaves(node);
    } else {
        addNodes(node, std::move(rows), TLevel::Leaf);
    }
    --m_filling;
    // A tick given to the node while its children were read reaches them now.
    if (hasCheckBox(node) && node->checkState(0) != before && node->childCount() > 0)
        parentChecked(node, node->checkState(0));
}

void TUpdateDownloadDlg::nodeExpanded(QTreeWidgetItem *node)
{
    try {
        loadChildren(node);
    } catch (const EAbort &) {
        // The wizard is closing.
    } catch (const std::exception &e) {
        tw::wizard::closeWithError(this, tw::wizard::errorText(e));
    }
}

void TUpdateDownloadDlg::nodeChanged(QTreeWidgetItem *node)
{
    // Changes made while filling come from the code, not from the user.
    if (m_filling > 0)
        return;
    const QVariant check = node->data(0, Qt::CheckStateRole);
    // A node without a check box, or a signal for another role, finds its check value unchanged
    // and stops here; storing the seen value emits itemChanged again, which this test then drops.
    if (!check.isValid() || node->data(0, SeenCheckRole) == check)
        return;
    node->setData(0, SeenCheckRole, check);
    const auto state = Qt::CheckState(check.toInt());
    try {
        if (levelOf(node) != TLevel::Leaf) {
            parentChecked(node, state);
            return;
        }
        const TProductID path(node, &TQORTreeView::NodeRecordId);
        if (state == Qt::Checked)
            m_selection.Add(path);
        else
            m_selection.Remove(path);
        selectionChanged();
    } catch (const EAbort &) {
        // The wizard is closing.
    } catch (const std::exception &e) {
        tw::wizard::closeWithError(this, tw::wizard::errorText(e));
    }
}

// Does nothing, so where only leaves are checkable a tick on a folder has no effect.
void TUpdateDownloadDlg::parentChecked(QTreeWidgetItem *, Qt::CheckState)
{
}

void TUpdateDownloadDlg::btnNextClick()
{
    // With nothing ticked the user gets a message and the wizard stays on this page.
    if (m_selection.isEmpty()) {
        ShowMessageDlgRes(1081, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
        return;
    }
    const QList<QWidget *> controls{fcUpdates, btnFinish, btnNext, btnCancel, btnHelp};
    for (QWidget *w : controls)
        w->setEnabled(false);
    // While disabled, the tree's base colour becomes the button colour.
    const QPalette treePalette = fcUpdates->palette();
    QPalette buttonFace = treePalette;
    buttonFace.setColor(QPalette::Base, treePalette.color(QPalette::Button));
    fcUpdates->setPalette(buttonFace);
    struct TRestore
    {
        // Held by reference, so controls must be declared before restore, as it is. The destructor
        // re-enables the controls and restores the palette on every exit, exceptions included.
        const QList<QWidget *> &controls;
        QWidget *tree;
        QPalette palette;
        ~TRestore()
        {
            for (QWidget *w : controls)
                w->setEnabled(true);
            tree->setPalette(palette);
        }
    } restore{controls, fcUpdates, treePalette};
    const TWaitCursor wait;

    TUpdateWaitDlg waitDlg(this);
    // Runs inside the wait dialog: the module's data is closed first, then the service is
    // connected and asked for the download with the brand's product id.
    waitDlg.Callback = [this] {
        m_module.setActive(false);
        m_module.connection.Connect();
        if (!Branding)
            throw Exception(QStringLiteral("The download needs the brand's product, and no brand is loaded."));
        return startDownload(m_module.connection, Branding->GetProductID());
    };
    waitDlg.OnCancel = [this] { m_module.connection.CancelDownload(); };
    const bool downloaded = waitDlg.exec() == QDialog::Accepted;
    if (downloaded) {
        fcDone->clear();
        for (int i = 0; i < fcUpdates->topLevelItemCount(); ++i) {
            // The frozen clones let the done page show the tree as it was ticked without sharing
            // any items with the update tree.
            QTreeWidgetItem *copy = fcUpdates->topLevelItem(i)->clone();
            freeze(copy);
            fcDone->addTopLevelItem(copy);
        }
        fcDone->expandAll();
        // An older service answers nothing; ours says what it wrote and left out.
        const QVariantList answer = waitDlg.answer();
        if (answer.size() >= 2)
            lblDone->setText(tw::wizard::doneText(answer.at(0).toInt(), answer.at(1).toStringList()));
    }
    QString reopenError;
    try {
        // The data is reopened whether the download succeeded, failed or was cancelled; a
        // reopening error is kept and shown after the download's own.
        m_module.setActive(true);
    } catch (const std::exception &e) {
        reopenError = tw::wizard::errorText(e);
    }
    // Without an error the wait ended unanswered: the program is ending.
    if (!downloaded && !waitDlg.cancelled() && !waitDlg.errorText().isEmpty())
        ShowMessageDlg(waitDlg.errorText(), TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
    if (!reopenError.isEmpty())
        ShowMessageDlg(reopenError, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
    // The done page is reached only after a download; otherwise the wizard stays here with its
    // controls restored.
    if (downloaded)
        ShowDone(QDialog::Accepted);
}
