/*
 * Declares the colour chart download wizard, a three-level catalog tree in which only the product
 * rows carry a check box.
 */
#pragma once

#include "UpdateDownloadDlg.h"

class TdmCCSchemes;

// Downloads colour charts: the products checked under the remote companies of
// each industry.
class TUpdateColorChartsDlg : public TUpdateDownloadDlg
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 1192;

    TUpdateColorChartsDlg(QWidget *owner, TdmCCSchemes &module);

    QLabel *lblIntro = nullptr;

protected:
    QList<int> catalogActions() const override;
    TDownloadCatalog makeCatalog(TdmMain &module, const QStringList &texts) const override;
    // Leaves are always checkable anyway; false for the other levels leaves the base's empty
    // parentChecked unreached.
    bool checkable(TLevel level) const override { return level == TLevel::Leaf; }
    std::vector<TCatalogRow> leavesOf(qint32 companyId) override;
    void noLeaves(QTreeWidgetItem *company) override;
    std::unique_ptr<tw::TPendingCall> startDownload(tw::TColorLibConnection &connection, int productId) override;
};
