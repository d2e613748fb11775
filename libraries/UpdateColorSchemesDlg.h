#pragma once

#include "UpdateDownloadDlg.h"

#include <QDateTime>

#include <map>
#include <optional>

class TdmHarmoniesSchemes;

// Downloads harmonies: those of the remote companies that are missing locally, were
// deleted locally or changed remotely on a later day. Checking an industry or a
// company checks everything it offers.
class TUpdateColorSchemesDlg : public TUpdateDownloadDlg
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 1193;

    TUpdateColorSchemesDlg(QWidget *owner, TdmHarmoniesSchemes &module);

    QLabel *lblSize = nullptr;
    QLabel *lblEstimate = nullptr;

protected:
    QList<int> catalogActions() const override;
    TDownloadCatalog makeCatalog(TdmMain &module, const QStringList &texts) const override;
    bool checkable(TLevel) const override { return true; }
    std::vector<TCatalogRow> leavesOf(qint32 companyId) override;
    void noLeaves(QTreeWidgetItem *company) override;
    std::unique_ptr<tw::TPendingCall> startDownload(tw::TColorLibConnection &connection, int productId) override;
    void selectionChanged() override;
    void parentChecked(QTreeWidgetItem *node, Qt::CheckState state) override;

private:
    TdmHarmoniesSchemes &m_module;
    // The local harmonies, read once: a failed download leaves them as they were.
    std::optional<std::map<qint32, QDateTime>> m_local;
};
