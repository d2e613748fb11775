/*
 * Specialises the download wizard for harmonies: two catalog queries give industries and
 * companies, a fixed query gives each company's harmonies, and those are filtered against the
 * local harmonies by TDownloadCatalog::Offered. Every level has a check box; ticking an industry
 * or a company loads and ticks what lies beneath it, and each leaf change refreshes the size and
 * time estimate.
 */
#include "UpdateColorSchemesDlg.h"

#include "ColorLibConnection.h"
#include "Exception.h"
#include "QORTreeView.h"
#include "StringTable.h"
#include "WaitCursor.h"
#include "dmHarmoniesSchemes.h"

#include <QFormLayout>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TUpdateColorSchemesDlg::TUpdateColorSchemesDlg(QWidget *owner, TdmHarmoniesSchemes &module)
    : TUpdateDownloadDlg(owner, QStringLiteral("Download Harmonies"), HelpContext,
                         {module.connection(), [&module](bool active) { module.SetSchemesActive(active); }})
    , m_module(module)
{
    lblSize = new QLabel(QStringLiteral("0KB"), tsUpdates);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    lblEstimate = new QLabel(QStringLiteral("0 minutes"), tsUpdates);
    lblEstimate->setObjectName(QStringLiteral("lblEstimate"));
    auto *estimate = new QFormLayout;
    estimate->addRow(QStringLiteral("Total download size: "), lblSize);
    estimate->addRow(QStringLiteral("Estimated download time (56K modem): "), lblEstimate);
    updatesLayout()->addLayout(estimate);
}

QList<int> TUpdateColorSchemesDlg::catalogActions() const
{
    return {2, 3};
}

TDownloadCatalog TUpdateColorSchemesDlg::makeCatalog(TdmMain &module, const QStringList &texts) const
{
    const QString industries = texts.value(0);
    const QString companies = texts.value(1);
    return TDownloadCatalog(module, {industries, QStringLiteral("CategoryID"), QStringLiteral("Category"), {}},
                            {companies, QStringLiteral("CompanyID"), QStringLiteral("CompanyName"),
                             QStringLiteral("CategoryID")},
                            {TDownloadCatalog::qryColorSchemesSQL, QStringLiteral("SchemeID"),
                             QStringLiteral("Description"), QStringLiteral("CompanyID")});
}

std::vector<TCatalogRow> TUpdateColorSchemesDlg::leavesOf(qint32 companyId)
{
    // The local list is read when the first company is expanded and then reused for the rest of
    // the wizard.
    if (!m_local)
        m_local = m_module.VisibleHarmonies();
    return TDownloadCatalog::Offered(catalog().Leaves(companyId), *m_local);
}

void TUpdateColorSchemesDlg::noLeaves(QTreeWidgetItem *company)
{
    // The up-to-date row has no check box, so although levelOf counts it as a leaf, nodeChanged
    // ignores it.
    auto *upToDate = new QTreeWidgetItem(company, {LoadStr(1116)});
    upToDate->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxInformation));
    upToDate->setData(0, ImageRole, int(imUpToDate));
    upToDate->setFlags(upToDate->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    // Called from loadChildren while its fill count is raised, so nodeChanged ignores this change;
    // removeCheckBox then clears the seen state too, and loadChildren finds no check box to pass
    // on.
    company->setCheckState(0, Qt::Unchecked);
    removeCheckBox(company);
    company->setExpanded(true);
    tree()->scrollToItem(upToDate);
}

std::unique_ptr<tw::TPendingCall> TUpdateColorSchemesDlg::startDownload(tw::TColorLibConnection &connection,
                                                                        int productId)
{
    return connection.StartDownloadHarmonies(productId, selection().GrandparentIDs(), selection().ParentIDs(),
                                             selection().LeafIDs());
}

void TUpdateColorSchemesDlg::selectionChanged()
{
    // Recomputed from the whole selection after every leaf tick.
    const TDownloadEstimate estimate = selection().Estimate();
    lblSize->setText(estimate.size);
    lblEstimate->setText(estimate.time);
}

void TUpdateColorSchemesDlg::parentChecked(QTreeWidgetItem *node, Qt::CheckState state)
{
    const TWaitCursor wait;
    loadChildren(node);
    node->setExpanded(true);
    // Ticking an industry also loads every company's harmonies, which can mean one catalog read
    // per company under the wait cursor.
    const bool industry = node->parent() == nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        if (industry) {
            loadChildren(child);
            child->setExpanded(true);
        }
        // Companies with nothing to offer lost their check box in noLeaves and are skipped.
        if (!hasCheckBox(child))
            continue;
        if (child->checkState(0) != state)
            child->setCheckState(0, state); // runs this handler for the child
        else if (industry)
            parentChecked(child, state); // a company already so: its harmonies still follow
    }
}
