#pragma once

#include "ShellCtrls.h"
#include "ShellFolder.h"

#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QAbstractItemView;
class QListView;
class QModelIndex;
class QStackedLayout;
class QTreeView;
class TCustomShellComboBox;
class TCustomShellTreeView;
class TShellChangeNotifier;
class TShellListModel;
class TThumbnailsImageList;

// The entries of one folder as icons, a list, a report of four columns or 120 x 120
// thumbnails made in the background. Files come before folders when sorted; typing
// finds the next entry whose name contains the typed text.
class TCustomShellListView : public QWidget
{
    Q_OBJECT

public:
    explicit TCustomShellListView(QWidget *parent = nullptr);
    ~TCustomShellListView() override;

    bool AutoContextMenus = true;
    bool AutoNavigate = true;
    unsigned ObjectTypes = otFolders | otNonFolders;
    TAddFolderEvent OnAddFolder;
    TDropFilesEvent OnDropFiles;

    bool AutoRefresh() const noexcept { return FAutoRefresh; }
    void SetAutoRefresh(bool autoRefresh);
    bool Sorted() const noexcept { return FSorted; }
    void SetSorted(bool sorted);

    QString Root() const { return FRoot; }
    // A root name or a folder; throws EInvalidPath and keeps the previous root.
    void SetRoot(const QString &root);
    // Shows the folder and tells the linked tree and combo box.
    void SetPath(const QString &folder);
    QString Path() const;

    TViewStyleEx ViewStyleEx() const noexcept { return FViewStyleEx; }
    void SetViewStyleEx(TViewStyleEx style);

    void SetShellTreeView(TCustomShellTreeView *tree);
    void SetShellComboBox(TCustomShellComboBox *combo);
    TCustomShellTreeView *ShellTreeView() const;
    TCustomShellComboBox *ShellComboBox() const;

    // Reads the folder's entries again. A folder of more than kListedAtOnce entries is
    // read and sorted away from the GUI thread and its entries arrive kBatch at a time,
    // one batch per turn of the event loop, so the window paints and answers meanwhile.
    void Populate();
    // Whether entries of the shown folder are still to arrive.
    bool Listing() const noexcept { return FListing; }
    static constexpr int kListedAtOnce = 1000;
    static constexpr int kBatch = 5000;
    // Shows the same folder afresh (thumbnails made again) and keeps the selected row.
    void Refresh();
    // The parent folder.
    void Back();

    int Count() const;
    const TShellFolder *GetFolder(int index) const;
    const TShellFolder *SelectedFolder() const;
    // The selected entries' paths in the order they were selected.
    QStringList SelectedPaths() const;
    void SelectItem(int index, bool add = false);
    // Starts renaming the selected entry in place.
    void EditText();

    TThumbnailsImageList &Thumbnails() noexcept { return *FThumbnails; }
    // Where big folders are read (tests wait on it).
    QThreadPool &Reader() noexcept { return FReader; }
    // The view showing the entries in the present style.
    QAbstractItemView *ItemView() const;
    // Whether a drag started in this list (its drop source is one of its views).
    bool IsDragSource(const QObject *source) const;

    // A partner's folder changed: show it without telling anyone.
    void PartnerPathChanged(const QString &folder);

    static constexpr char kEmptyText[] = "No image(s) found in selected folder.";

signals:
    void PathChanged(const QString &folder);
    void DblClick();
    // Every entry of the shown folder has arrived.
    void Listed();

private:
    template<typename View>
    friend class TShellListPane;
    void showFolder(const QString &folder);
    void openEntry(int index);
    void contextMenu(QPoint globalPos);
    void applyViewStyle();
    void addEntries(std::vector<std::unique_ptr<TShellFolder>> read);
    void insertBatch(quint64 generation);
    void finishListing();

    QString FRoot;
    QString FFolder;
    TViewStyleEx FViewStyleEx = vsExIcon;
    bool FAutoRefresh = false;
    bool FSorted = true;
    QPointer<TCustomShellTreeView> FTree;
    QPointer<TCustomShellComboBox> FCombo;
    TThumbnailsImageList *FThumbnails;
    TShellListModel *FModel;
    QStackedLayout *FStack;
    QListView *FList;
    QTreeView *FReport;
    TShellChangeNotifier *FNotifier = nullptr;
    // The listing in hand: a new one makes every older one's results stale.
    std::shared_ptr<std::atomic<quint64>> FGeneration = std::make_shared<std::atomic<quint64>>(0);
    std::vector<std::unique_ptr<TShellFolder>> FArriving;
    size_t FArrived = 0;
    bool FListing = false;
    // The row to select once it has arrived (a refresh keeps the selected row).
    int FSelectAfter = -1;
    QThreadPool FReader;
};

class TShellListView : public TCustomShellListView
{
    Q_OBJECT

public:
    using TCustomShellListView::TCustomShellListView;
};
