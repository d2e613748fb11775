#include "UpdateColorChartsDlg.h"

#include "Branding.h"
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
    updatesLayout()->insertWidget(0, lblIntro);
}

TDownloadCatalog TUpdateColorChartsDlg::makeCatalog(TdmMain &module) const
{
    if (!Branding)
        throw Exception(QStringLiteral("The download queries come with the brand, and none is loaded."));
    // Looked up in order, so a missing text is the first one missing.
    const QString industries = Branding->GetActionSQL(4);
    const QString companies = Branding->GetActionSQL(5);
    const QString products = Branding->GetActionSQL(6);
    return TDownloadCatalog(module, {industries, QStringLiteral("CategoryID"), QStringLiteral("Category"), {}},
                            {companies, QStringLiteral("CompanyID"), QStringLiteral("CompanyName"),
                             QStringLiteral("CategoryID")},
                            {products, QStringLiteral("ProductID"), QStringLiteral("ProductName"),
                             QStringLiteral("CompanyID")});
}

std::vector<TCatalogRow> TUpdateColorChartsDlg::leavesOf(qint32 companyId)
{
    return catalog().Leaves(companyId);
}

void TUpdateColorChartsDlg::noLeaves(QTreeWidgetItem *company)
{
    markChildless(company);
}

std::unique_ptr<tw::TPendingCall> TUpdateColorChartsDlg::startDownload(tw::TColorLibConnection &connection,
                                                                       int productId)
{
    return connection.StartDownloadColorCharts(productId, selection().GrandparentIDs(), selection().ParentIDs(),
                                               selection().LeafIDs());
}
