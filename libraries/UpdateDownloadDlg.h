#pragma once

#include "DownloadCatalog.h"
#include "DownloadSelection.h"
#include "UpdateWizardDlg.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TQORTreeView;
class TdmMain;

namespace tw {
class TColorLibConnection;
class TPendingCall;
} // namespace tw

// The two download wizards: page 1 is a tree of the remote industries, their
// companies and the companies' products or harmonies, loaded as the user expands
// it; the checked leaves are the selection. "&Next" has the colour-library service
// download them (in the wait dialog) and, when that succeeded, shows page 2 with
// the tree as it was. A failed download is shown and leaves the wizard on page 1
// with its selection; so does a download the user cancelled, without a message.
class TUpdateDownloadDlg : public TUpdateWizardDlg
{
    Q_OBJECT

public:
    ~TUpdateDownloadDlg() override;

    // The node pictures.
    enum TImage { imFolder = 0, imLeaf = 1, imUpToDate = 4 };

    TQORTreeView *fcUpdates = nullptr;
    QTreeWidget *fcDone = nullptr;

    const TDownloadSelection &selection() const noexcept { return m_selection; }
    // The picture a node shows (TImage).
    static int imageOf(const QTreeWidgetItem *node);
    static bool hasCheckBox(const QTreeWidgetItem *node);

    void btnNextClick() override;

protected:
    // The data module the download refreshes: its service connection and how its
    // datasets close before the download and open again after it.
    struct TModule
    {
        tw::TColorLibConnection &connection;
        std::function<void(bool)> setActive;
    };
    enum class TLevel { Industry, Company, Leaf };

    TUpdateDownloadDlg(QWidget *owner, const QString &caption, int helpContext, TModule module);

    // Page 1's layout, for the texts a wizard shows above the tree.
    QVBoxLayout *updatesLayout() const noexcept { return m_updatesLayout; }
    const TDownloadCatalog &catalog() const { return *m_catalog; }

    // The brand's stored texts the remote queries need (fetched in one call while the
    // wizard loads), and the queries made of them.
    virtual QList<int> catalogActions() const = 0;
    virtual TDownloadCatalog makeCatalog(TdmMain &module, const QStringList &texts) const = 0;
    // Whether nodes of a level carry a check box (leaves always do).
    virtual bool checkable(TLevel level) const = 0;
    // The leaves of a company to offer.
    virtual std::vector<TCatalogRow> leavesOf(qint32 companyId) = 0;
    // A company without leaves to offer.
    virtual void noLeaves(QTreeWidgetItem *company) = 0;
    virtual std::unique_ptr<tw::TPendingCall> startDownload(tw::TColorLibConnection &connection, int productId) = 0;
    // The selection changed.
    virtual void selectionChanged() {}
    // A checked or unchecked industry or company.
    virtual void parentChecked(QTreeWidgetItem *node, Qt::CheckState state);

    // Loads the children of a node once; throws on a query's failure.
    void loadChildren(QTreeWidgetItem *node);
    static void removeCheckBox(QTreeWidgetItem *node);
    // Where a node keeps its picture's number.
    static constexpr int ImageRole = Qt::UserRole + 3;
    static void markChildless(QTreeWidgetItem *node);
    TQORTreeView *tree() const noexcept { return fcUpdates; }

private:
    TLoaded Loading() override;
    void addNodes(QTreeWidgetItem *parent, std::vector<TCatalogRow> rows, TLevel level);
    void nodeExpanded(QTreeWidgetItem *node);
    void nodeChanged(QTreeWidgetItem *node);
    static TLevel levelOf(const QTreeWidgetItem *node);

    TModule m_module;
    std::optional<TDownloadCatalog> m_catalog;
    TDownloadSelection m_selection;
    QVBoxLayout *m_updatesLayout = nullptr;
    // Raised while the program itself adds nodes: their check boxes are not the user's.
    int m_filling = 0;
    // Nodes whose children are being read.
    int m_loading = 0;
};
