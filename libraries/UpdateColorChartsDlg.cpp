/*
 * Specialises the download wizard for colour charts: three catalog queries give industries,
 * companies and products, only products carry a check box, and the base sends the ticked products
 * with the brand's product id. The module callback lets the base close and reopen the charts data
 * around the download.
 */
#include "UpdateColorChartsDlg.h"

#include "ColorLibConnection.h"
#include "Exception.h"
#include "UpdateWaitDlg.h"
#include "dmCCSchemes.h"

#include <QLabel>
#include <QVBoxLayout>

TUpdateColorChartsDlg::TUpdateColorChartsDlg(QWidget *owner, TdmCCSchemes &module)
    : TUpdateDownloadDlg(owner, QStringLiteral("Download Colors from ") + QLatin1String(OnlineLibraryName),
                         HelpContext, {module.connection(), [&module](bool active) { module.SetChartsActive(active); }})
{
    lblIntro = new QLabel(QStringLiteral("%1 holds more than 90,000 colors of companies worldwide. Check the products "
                                         "whose colors you want: with a color's QOR Code an affiliate can make that "
                                         "color in the material you choose.")
                              .arg(QLatin1String(OnlineLibraryName)),
                          tsUpdates);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setWordWrap(true);
    // Index 0 places the intro above the loading panel and the tree that the base added to this
    // page.
    updatesLayout()->insertWidget(0, lblIntro);
}

QList<int> TUpdateColorChartsDlg::catalogActions() const
{
    return {4, 5, 6};
}

TDownloadCatalog TUpdateColorChartsDlg::makeCatalog(TdmMain &module, const QStringList &texts) const
{
    // QStringList::value returns an empty string for a missing position, so fewer texts than
    // expected build levels with empty queries instead of failing here.
    const QString industries = texts.value(0);
    const QString companies = texts.value(1);
    const QString products = texts.value(2);
    return TDownloadCatalog(module, {industries, QStringLiteral("CategoryID"), QStringLiteral("Category"), {}},
                            {companies, QStringLiteral("CompanyID"), QStringLiteral("CompanyName"),
                             QStringLiteral("CategoryID")},
                            {products, QStringLiteral("ProductID"), QStringLiteral("ProductName"),
                             QStringLiteral("CompanyID")});
}

std::vector<TCatalogRow> TUpdateColorChartsDlg::leavesOf(qint32 companyId)
{
    // Every product the catalog lists is offered, without comparing it against what is stored
    // locally.
    return catalog().Leaves(companyId);
}

void TUpdateColorChartsDlg::noLeaves(QTreeWidgetItem *company)
{
    // A company without products only loses its expand arrow; it never had a check box, since
    // companies get none here.
    markChildless(company);
}

std::unique_ptr<tw::TPendingCall> TUpdateColorChartsDlg::startDownload(tw::TColorLibConnection &connection,
                                                                       int productId)
{
    return connection.StartDownloadColorCharts(productId, selection().GrandparentIDs(), selection().ParentIDs(),
                                               selection().LeafIDs());
}
