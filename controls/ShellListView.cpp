/*
 * Shows the entries of one folder in two views, an icon list and a report tree. Both share one
 * model and one selection model and are switched in a stacked layout. Populate reads a small
 * folder and adds it at once; a large folder is read on a one-thread pool and handed back to the
 * GUI thread, which inserts it kBatch entries at a time between events. A shared generation
 * counter makes every reader and pending batch stale once another listing starts or the view is
 * destroyed. Each added entry gets a thumbnail slot whose image arrives later through the
 * thumbnail list's signals, and path changes are passed on to a partner tree and combo box.
 */
#include "ShellListView.h"

#include "WaitCursor.h"
#include "MessageDlg.h"
#include "ShellChangeNotifier.h"
#include "ShellComboBox.h"
#include "ShellTreeView.h"
#include "ThumbnailThread.h"
#include "ThumbnailsImageList.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

// The entries of the shown folder for both views.
class TShellListModel : public QAbstractTableModel
{
public:
    explicit TShellListModel(TCustomShellListView &owner)
        : QAbstractTableModel(&owner)
        , m_owner(owner)
    {
    }

    // The model's rows in display order; the model owns them.
    std::vector<std::unique_ptr<TShellFolder>> entries;
    std::vector<QPixmap> thumbnails; // by thumbnail index; null while on its way
    bool showThumbnails = false;

    void reset(std::vector<std::unique_ptr<TShellFolder>> items)
    {
        beginResetModel();
        entries = std::move(items);
        endResetModel();
    }

    // Announces exactly the range added; e.g. 3 entries onto 10 announce rows 10 to 12. An empty
    // batch returns early, since the last row would come before the first.
    void append(std::vector<std::unique_ptr<TShellFolder>> items)
    {
        if (items.empty())
            return;
        const int first = int(entries.size());
        beginInsertRows({}, first, first + int(items.size()) - 1);
        for (auto &item : items)
            entries.push_back(std::move(item));
        endInsertRows();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(entries.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= entries.size())
            return {};
        const TShellFolder &entry = *entries[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return entry.GetDetails(index.column());
        case Qt::EditRole:
            // Only the name column is editable, and editing starts from the display name.
            return index.column() == 0 ? QVariant(entry.DisplayName()) : QVariant();
        case Qt::TextAlignmentRole:
            return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::DecorationRole:
            if (index.column() != 0)
                return {};
            if (showThumbnails) {
                const int t = entry.ThumbnailIndex;
                // An entry with no thumbnail slot, or with one beyond the model's copy of the
                // image list, shows nothing.
                if (t < 0 || size_t(t) >= thumbnails.size())
                    return {};
                // The view asks for the entries it shows: those are the ones made.
                m_owner.Thumbnails().Request(t);
                // A thumbnail that has not arrived yet shows the shared blank image until
                // ThumbnailArrived fills its slot.
                return thumbnails[size_t(t)].isNull() ? blankThumbnail() : thumbnails[size_t(t)];
            }
            return typeIcon(entry);
        default:
            return {};
        }
    }

    // Renames the entry on disk. An unchanged name returns false without touching the file, and
    // renamed is set only after Rename returns, so a rename that throws reports no change.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 0)
            return false;
        const QString name = value.toString();
        TShellFolder &entry = *entries[size_t(index.row())];
        if (name == entry.DisplayName())
            return false;
        bool renamed = false;
        guarded([&] {
            entry.Rename(name);
            renamed = true;
        });
        if (renamed)
            emit dataChanged(index, index.siblingAtColumn(3));
        return renamed;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const names[] = {"Name", "Size", "Type", "Modified"};
        if (orientation != Qt::Horizontal || section < 0 || section > 3)
            return {};
        if (role == Qt::DisplayRole)
            return QLatin1String(names[section]);
        if (role == Qt::TextAlignmentRole)
            return section == 1 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Only the empty area of a view accepts drops; items carry no drop flag, so entries are
        // not drop targets for one another.
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
        if (index.column() == 0)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    // Only column-0 cells add a URL, so a row selected across all four columns gives one URL, not
    // four.
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        QList<QUrl> urls;
        for (const QModelIndex &index : indexes) {
            if (index.column() == 0)
                urls << QUrl::fromLocalFile(entries[size_t(index.row())]->PathName());
        }
        auto *data = new QMimeData;
        data->setUrls(urls);
        return data;
    }

private:
    QPixmap blankThumbnail() const
    {
        // Made on first use and kept for every later row.
        if (m_blank.isNull())
            m_blank = QPixmap::fromImage(tw::thumbnails::BlankThumbnail());
        return m_blank;
    }

    // The icon of the entry's type, told by its name: looking at a file's first bytes
    // or searching the icon theme for every entry stalled the window on big folders.
    static QIcon typeIcon(const TShellFolder &entry)
    {
        const TNameTypeIcons &icons = tw::shell::NameTypeIcons();
        return entry.IsFolder() ? icons.icon(QAbstractFileIconProvider::Folder) : icons.iconForName(entry.DisplayName());
    }

    TCustomShellListView &m_owner;
    // Mutable so that the const data() can fill this cache.
    mutable QPixmap m_blank;
};

// What both views of the list do alike: the notice of an empty folder, the typing
// search by "contains", drops from outside, double clicks and the entry menu.
template<typename View>
class TShellListPane : public View
{
public:
    // Both panes start as drag sources and drop targets that move by default; renaming starts only
    // from the edit key, never from clicks.
    explicit TShellListPane(TCustomShellListView &owner)
        : View(&owner)
        , m_owner(owner)
    {
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setDragEnabled(true);
        this->setAcceptDrops(true);
        this->viewport()->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        this->setDefaultDropAction(Qt::MoveAction);
        this->setEditTriggers(QAbstractItemView::EditKeyPressed);
    }

    // Finds the next row whose name contains the typed text anywhere, ignoring case, and wraps
    // around past the last row.
    void keyboardSearch(const QString &search) override
    {
        // Typed letters add up while they come quickly, as in Qt's own search.
        if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        m_typing.restart();
        const bool more = !m_typed.isEmpty();
        m_typed += search;
        const int count = this->model()->rowCount();
        if (count == 0)
            return;
        // No current row (-1) counts as row 0.
        const int current = std::max(0, this->currentIndex().row());
        // A new search starts below the current row, so typing the same letter again moves on;
        // while letters add up it starts at the current row and stays there if that row still
        // matches. E.g. with 5 rows and row 4 current, a new search starts at row 0.
        const int start = more ? current : (current + 1) % count;
        for (int i = 0; i < count; ++i) {
            const int row = (start + i) % count;
            const QModelIndex index = this->model()->index(row, 0);
            if (index.data().toString().contains(m_typed, Qt::CaseInsensitive)) {
                this->setCurrentIndex(index);
                this->scrollTo(index);
                return;
            }
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        View::paintEvent(event);
        // The notice shows only for a folder with no rows and no background listing pending, so a
        // big folder being read does not flash it.
        if (this->model() && this->model()->rowCount() == 0 && !m_owner.Listing()) {
            QPainter painter(this->viewport());
            painter.setFont(this->font());
            const QFontMetrics metrics(this->font());
            const QString text = QLatin1String(TCustomShellListView::kEmptyText);
            const QRect r = this->viewport()->rect();
            // Centred; e.g. a 400-pixel-wide viewport and 100-pixel text put x at 150.
            const int x = (r.width() - metrics.horizontalAdvance(text)) / 2;
            const int y = (r.height() - metrics.height()) / 2; // the height of "W" in this font
            painter.setPen(this->palette().color(QPalette::Text));
            // drawText takes the baseline, hence the ascent is added to the top edge.
            painter.drawText(QPoint(x, y + metrics.ascent()), text);
        }
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        View::mouseDoubleClickEvent(event);
        guarded([&] {
            // Without AutoNavigate the double click is only reported through DblClick; with it,
            // the current row is opened, folders by navigating and files by their default handler.
            if (!m_owner.AutoNavigate)
                emit m_owner.DblClick();
            else if (this->currentIndex().isValid())
                m_owner.openEntry(this->currentIndex().row());
        });
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Backspace and Enter are left to the editor while a name is being edited.
        if (this->state() != QAbstractItemView::EditingState && m_owner.AutoNavigate) {
            if (event->key() == Qt::Key_Backspace) {
                guarded([&] { m_owner.Back(); });
                return;
            }
            if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && this->currentIndex().isValid()) {
                guarded([&] { m_owner.openEntry(this->currentIndex().row()); });
                return;
            }
        }
        // F5 refreshes in every state and is not passed on to the view.
        if (event->key() == Qt::Key_F5) {
            guarded([&] { m_owner.Refresh(); });
            return;
        }
        View::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The base view never sees this event, so nothing else shows a menu when AutoContextMenus
        // is off.
        if (m_owner.AutoContextMenus)
            m_owner.contextMenu(event->globalPos());
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Drags from this same pane are refused, so entries cannot be dropped back into their own
        // view; only URL drags from elsewhere are taken.
        if (event->source() != this && event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->source() != this && event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        // Nothing happens unless OnDropFiles is set; the handler alone decides what to do with the
        // files and the drop action.
        if (event->source() == this || !m_owner.OnDropFiles)
            return;
        const QStringList files = tw::shell::BuildFileList(event->mimeData());
        const QPoint pos = event->position().toPoint();
        event->acceptProposedAction();
        guarded([&] { m_owner.OnDropFiles(&m_owner, pos.x(), pos.y(), files, event->dropAction()); });
    }

private:
    TCustomShellListView &m_owner;
    QString m_typed;
    QElapsedTimer m_typing;
};

TCustomShellListView::TCustomShellListView(QWidget *parent)
    : QWidget(parent)
    , FThumbnails(new TThumbnailsImageList(this))
    , FModel(new TShellListModel(*this))
{
    // Both panes show the one model; the report also uses the list's selection model, so a
    // selection survives a switch between styles.
    FList = new TShellListPane<QListView>(*this);
    FList->setObjectName(QStringLiteral("list"));
    FReport = new TShellListPane<QTreeView>(*this);
    FReport->setObjectName(QStringLiteral("report"));
    FList->setModel(FModel);
    // Hundreds of entries are laid out a batch at a time between events, so the window
    // keeps answering while a big folder opens.
    FList->setLayoutMode(QListView::Batched);
    FReport->setModel(FModel);
    FReport->setSelectionModel(FList->selectionModel());
    FReport->setRootIsDecorated(false);
    FReport->setUniformRowHeights(true);
    FReport->setItemsExpandable(false);
    // Column widths scale with the font; e.g. if "X" is 8 pixels wide, Name gets 200 pixels.
    const int x = FReport->fontMetrics().horizontalAdvance(QLatin1Char('X'));
    // Name, Size, Type and Modified: widths in letters "X".
    const int widths[] = {25, 10, 10, 14};
    for (int column = 0; column < 4; ++column)
        FReport->header()->resizeSection(column, widths[column] * x);

    // One folder read at a time: a stale reader's result is handed over before the next.
    FReader.setMaxThreadCount(1);

    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
    FStack->addWidget(FList);
    FStack->addWidget(FReport);
    setFocusProxy(FList);

    // Copies an arrived image into the model's slot; indexes beyond the slots the model holds are
    // ignored.
    connect(FThumbnails, &TThumbnailsImageList::ThumbnailArrived, this, [this](int index) {
        if (size_t(index) < FModel->thumbnails.size())
            FModel->thumbnails[size_t(index)] = QPixmap::fromImage(FThumbnails->Image(index));
    });
    // A dropped thumbnail empties its slot, so data() shows the blank image again and requests it
    // anew.
    connect(FThumbnails, &TThumbnailsImageList::ThumbnailDropped, this, [this](int index) {
        if (size_t(index) < FModel->thumbnails.size())
            FModel->thumbnails[size_t(index)] = QPixmap();
    });
    // One repaint for every thumbnail that arrived together.
    connect(FThumbnails, &TThumbnailsImageList::ThumbnailsArrived, this, [this] { ItemView()->viewport()->update(); });

    // The style is applied before the first listing; the constructor lists the desktop root, which
    // rootFolder maps to "/".
    applyViewStyle();
    SetRoot(QStringLiteral("rfDesktop"));
}

// Raising the generation makes a running reader's stale check succeed; clearing drops queued
// readers, and waiting ensures none still runs once the members are destroyed.
TCustomShellListView::~TCustomShellListView()
{
    // A folder still being read: its reader stops early and its result is dropped.
    FGeneration->fetch_add(1);
    FReader.clear();
    FReader.waitForDone();
}

void TCustomShellListView::SetAutoRefresh(bool autoRefresh)
{
    if (autoRefresh == FAutoRefresh)
        return;
    FAutoRefresh = autoRefresh;
    // Turning refresh off deletes the notifier. Turning it on makes a new one that watches only
    // the current folder, not its subfolders, and each change it reports triggers Refresh.
    delete FNotifier;
    FNotifier = nullptr;
    if (FAutoRefresh) {
        FNotifier = new TShellChangeNotifier(this);
        FNotifier->SetWatchSubTree(false);
        FNotifier->SetRoot(FFolder);
        connect(FNotifier, &TShellChangeNotifier::OnChange, this, [this] { guarded([this] { Refresh(); }); });
    }
}

void TCustomShellListView::SetSorted(bool sorted)
{
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    // Changing the order rereads the whole folder.
    Populate();
}

void TCustomShellListView::SetRoot(const QString &root)
{
    // ResolveRoot throws before FRoot changes, so a bad root leaves the view as it was.
    const QString folder = tw::shell::ResolveRoot(root);
    FRoot = root;
    SetPath(folder);
}

QString TCustomShellListView::Path() const
{
    return FFolder;
}

void TCustomShellListView::SetPath(const QString &folder)
{
    // A pending reselection belongs to the old folder, so it is dropped; showFolder throws on a
    // non-folder before the partners are told anything.
    FSelectAfter = -1;
    showFolder(folder);
    if (FTree)
        FTree->PartnerPathChanged(FFolder);
    if (FCombo)
        FCombo->PartnerPathChanged(FFolder);
}

void TCustomShellListView::PartnerPathChanged(const QString &folder)
{
    // Unlike SetPath this does not notify the partners, since the call comes from one of them.
    FSelectAfter = -1;
    showFolder(folder);
}

void TCustomShellListView::showFolder(const QString &folder)
{
    const QString cleaned = QDir::cleanPath(folder);
    // Checked after cleaning, while the message quotes the text as given.
    if (!QFileInfo(cleaned).isDir())
        throw EInvalidPath(QStringLiteral("Error setting path: \"%1\"").arg(folder));
    // PathChanged fires only on a real change, but the folder is reread either way; this is how
    // Refresh rereads the same folder.
    const bool changed = cleaned != FFolder;
    FFolder = cleaned;
    if (FNotifier)
        FNotifier->SetRoot(FFolder);
    Populate();
    if (changed)
        emit PathChanged(FFolder);
}

namespace {

// Whether `folder` holds at most `count` entries that `filters` let through (names
// only, so a big folder is told quickly).
bool holdsAtMost(const QString &folder, QDir::Filters filters, int count)
{
    // Reads at most count+1 names; e.g. with count 3 it returns false as soon as a fourth entry
    // exists, without reading the rest.
    QDirIterator it(folder, filters);
    for (int n = 0; it.hasNext(); ++n) {
        if (n == count)
            return false;
        it.next();
    }
    return true;
}

// The entries of `folder` that `filters` let through, files before folders and by name
// when sorted. Gives up (nothing) once `stale` says the result is no longer wanted.
std::vector<std::unique_ptr<TShellFolder>> readFolder(const QString &folder, QDir::Filters filters, bool sorted,
                                                      const std::function<bool()> &stale = {})
{
    // Read unsorted, since the order is made below only when asked for.
    const QFileInfoList infos = QDir(folder).entryInfoList(filters, QDir::NoSort);
    std::vector<std::unique_ptr<TShellFolder>> items;
    items.reserve(size_t(infos.size()));
    for (const QFileInfo &info : infos) {
        // The stale check runs every 1024 entries to keep it cheap; an empty result is all a stale
        // reader hands back.
        if (stale && items.size() % 1024 == 0 && stale())
            return {};
        items.push_back(std::make_unique<TShellFolder>(info.absoluteFilePath()));
    }
    if (stale && stale())
        return {};
    if (sorted) {
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Each entry's name and kind once, not twice per comparison (a collation key
        // would be quicker still, but keys do not ignore case everywhere).
        struct TSortEntry
        {
            bool folder;
            QString name;
            std::unique_ptr<TShellFolder> item;
        };
        std::vector<TSortEntry> order;
        order.reserve(items.size());
        for (auto &item : items) {
            const bool isFolder = item->IsFolder();
            QString name = item->DisplayName();
            order.push_back({isFolder, std::move(name), std::move(item)});
        }
        // Files come before folders, then names in natural, case-insensitive order, e.g. "file2"
        // before "file10". Names the collator calls equal fall back to plain comparison, so the
        // order is fixed.
        std::stable_sort(order.begin(), order.end(), [&](const TSortEntry &a, const TSortEntry &b) {
            if (a.folder != b.folder)
                return !a.folder; // files first
            const int byName = collator.compare(a.name, b.name);
            return byName != 0 ? byName < 0 : a.name < b.name;
        });
        // The sorted owners are moved back into items, which kept its size.
        for (size_t i = 0; i < order.size(); ++i)
            items[i] = std::move(order[i].item);
    }
    return items;
}

} // namespace

void TCustomShellListView::Populate()
{
    if (FFolder.isEmpty())
        return;
    // QDir::System also lets through FIFOs, sockets and device files.
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::System;
    if (ObjectTypes & otFolders)
        filters |= QDir::Dirs;
    if (ObjectTypes & otNonFolders)
        filters |= QDir::Files;
    if (ObjectTypes & otHidden)
        filters |= QDir::Hidden;
    // Any listing still in hand is stale from here on.
    const quint64 generation = FGeneration->fetch_add(1) + 1;
    FReader.clear();
    FArriving.clear();
    FArrived = 0;
    if (FListing) {
        FListing = false;
        unsetCursor();
    }
    // Up to kListedAtOnce entries are read and added on this thread under a wait cursor; larger
    // folders go to the reader.
    if (holdsAtMost(FFolder, filters, kListedAtOnce)) {
        const TWaitCursor wait;
        FModel->reset({});
        addEntries(readFolder(FFolder, filters, FSorted));
        finishListing();
        return;
    }
    // The old rows go at once; FListing keeps the empty notice hidden while the reader works.
    FModel->reset({});
    FListing = true;
    setCursor(Qt::BusyCursor);
    // The reader captures its own copies of the folder, filters, sort flag and generation, so
    // later changes on the view do not reach it.
    FReader.start([this, folder = FFolder, filters, sorted = FSorted, generation, current = FGeneration] {
        auto read = std::make_shared<std::vector<std::unique_ptr<TShellFolder>>>(
            readFolder(folder, filters, sorted, [&] { return current->load() != generation; }));
        // The list waits for this reader when it goes, and drops calls still queued.
        QMetaObject::invokeMethod(
            this,
            [this, generation, read] {
                // A result that arrives after another Populate is discarded here, on the GUI
                // thread.
                if (generation != FGeneration->load())
                    return;
                FArriving = std::move(*read);
                FArrived = 0;
                insertBatch(generation);
            },
            Qt::QueuedConnection);
    });
}

// Adds the next kBatch entries of FArriving and, through a zero timer, calls itself again until
// all are in, then finishes the listing. A new listing stops the chain at the generation check.
void TCustomShellListView::insertBatch(quint64 generation)
{
    if (generation != FGeneration->load())
        return;
    // E.g. if kBatch were 500 and 1200 entries arrived, the calls would add 500, 500 and 200.
    const size_t end = std::min(FArriving.size(), FArrived + size_t(kBatch));
    std::vector<std::unique_ptr<TShellFolder>> batch;
    batch.reserve(end - FArrived);
    for (; FArrived < end; ++FArrived)
        batch.push_back(std::move(FArriving[FArrived]));
    // addEntries runs the OnAddFolder handler, so the generation is checked again before FArriving
    // is touched.
    guarded([&] { addEntries(std::move(batch)); });
    if (generation != FGeneration->load())
        return;
    if (FArrived < FArriving.size()) {
        // The next batch after the paints and input this one let through.
        QTimer::singleShot(0, this, [this, generation] { insertBatch(generation); });
        return;
    }
    finishListing();
}

// Filters a batch through OnAddFolder, gives each kept entry a thumbnail slot, brings the model's
// thumbnail copy up to the image list's count, appends the rows and applies a pending reselection.
void TCustomShellListView::addEntries(std::vector<std::unique_ptr<TShellFolder>> read)
{
    std::vector<std::unique_ptr<TShellFolder>> items;
    items.reserve(read.size());
    for (auto &entry : read) {
        bool canAdd = true;
        // The handler sees each entry and clears canAdd to leave it out; without a handler every
        // entry is kept.
        if (OnAddFolder)
            OnAddFolder(this, *entry, canAdd);
        if (canAdd)
            items.push_back(std::move(entry));
    }
    // Thumbnails in display order, so the first rows come first.
    for (const auto &entry : items) {
        FThumbnails->SetPathName(entry->PathName());
        // The returned slot index is kept on the entry so that data() can find its image.
        entry->ThumbnailIndex = FThumbnails->AddThumbnailImage(entry->PathName());
    }
    // The first entries of a folder: the image list may have been cleared for another
    // folder, so take what it holds now; later ones only add.
    const size_t known = FModel->entries.empty() ? 0 : FModel->thumbnails.size();
    // Shrinking and then growing drops stale pixmaps. On the first batch known is 0, so every slot
    // is refilled from the image list. Later batches keep their slots; e.g. with 100 known and 50
    // added, 100 stay and 50 are filled from images already made.
    FModel->thumbnails.resize(known);
    FModel->thumbnails.resize(size_t(FThumbnails->Count()));
    for (int i = int(known); i < FThumbnails->Count(); ++i) {
        // Only images the list has already made are copied; the rest stay null until data()
        // requests them.
        if (FThumbnails->Made(i))
            FModel->thumbnails[size_t(i)] = QPixmap::fromImage(FThumbnails->Image(i));
    }
    FModel->append(std::move(items));
    // A row picked meanwhile wins over the one a refresh keeps.
    if (FSelectAfter >= 0 && FList->selectionModel()->hasSelection())
        FSelectAfter = -1;
    // E.g. after a refresh with row 7 selected, row 7 is selected by the first batch that brings
    // the count past 7.
    if (FSelectAfter >= 0 && FSelectAfter < Count()) {
        SelectItem(FSelectAfter);
        FSelectAfter = -1;
    }
}

void TCustomShellListView::finishListing()
{
    FArriving.clear();
    FArrived = 0;
    // A pending reselection ends here even if its row never arrived, e.g. when the folder shrank
    // below it.
    FSelectAfter = -1;
    if (FListing) {
        FListing = false;
        unsetCursor();
    }
    // Repaints so the empty notice follows the new FListing.
    ItemView()->viewport()->update();
    emit Listed();
}

void TCustomShellListView::Refresh()
{
    const QModelIndex current = FList->currentIndex();
    // Only the current row's index is kept, and only when that row is selected.
    const int selected = FList->selectionModel()->isSelected(current) ? current.row() : -1;
    // The thumbnail list gets an empty path and the model's copy is cleared, so every image is
    // fetched afresh.
    FThumbnails->SetPathName(QString());
    FModel->thumbnails.clear();
    // Selected again when its row arrives.
    FSelectAfter = selected;
    // A folder deleted meanwhile gives way to its nearest existing parent instead of throwing.
    showFolder(tw::shell::NearestExistingFolder(FFolder));
}

void TCustomShellListView::Back()
{
    if (FFolder.isEmpty() || FFolder == QLatin1String("/"))
        return;
    // QFileInfo::path of "/a/b" is "/a", and of "/a" is "/".
    SetPath(QFileInfo(FFolder).path());
}

int TCustomShellListView::Count() const
{
    return int(FModel->entries.size());
}

const TShellFolder *TCustomShellListView::GetFolder(int index) const
{
    return index >= 0 && index < Count() ? FModel->entries[size_t(index)].get() : nullptr;
}

const TShellFolder *TCustomShellListView::SelectedFolder() const
{
    // The icon views select single cells of the four columns, the report view whole
    // rows: a row counts as selected when any of its cells is, and the current row
    // (the one clicked last) comes first.
    const QItemSelectionModel *selection = FList->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->rowIntersectsSelection(current.row()))
        return GetFolder(current.row());
    const QModelIndexList cells = selection->selectedIndexes();
    return cells.isEmpty() ? nullptr : GetFolder(cells.first().row());
}

QStringList TCustomShellListView::SelectedPaths() const
{
    QStringList paths;
    // Column-0 cells only, so each selected row gives one path.
    for (const QModelIndex &index : FList->selectionModel()->selectedIndexes()) {
        if (index.column() == 0)
            paths << FModel->entries[size_t(index.row())]->PathName();
    }
    return paths;
}

void TCustomShellListView::SelectItem(int index, bool add)
{
    const QModelIndex row = FModel->index(index, 0);
    if (!row.isValid())
        return;
    // Selects the whole row and makes it current; add keeps the rest of the selection.
    FList->selectionModel()->setCurrentIndex(
        row, (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
}

void TCustomShellListView::EditText()
{
    const QModelIndex current = FList->currentIndex();
    // Edits through the view being shown; the name column is the only editable one.
    if (current.isValid())
        ItemView()->edit(current.siblingAtColumn(0));
}

QAbstractItemView *TCustomShellListView::ItemView() const
{
    return FViewStyleEx == vsExReport ? static_cast<QAbstractItemView *>(FReport) : FList;
}

bool TCustomShellListView::IsDragSource(const QObject *source) const
{
    // Drags from either pane or from the widget itself count as coming from this list.
    return source && (source == this || source == FList || source == FReport);
}

void TCustomShellListView::SetViewStyleEx(TViewStyleEx style)
{
    if (style == FViewStyleEx)
        return;
    FViewStyleEx = style;
    applyViewStyle();
}

void TCustomShellListView::applyViewStyle()
{
    // Thumbnails are shown only in the thumbnail style; the other styles use type icons.
    FModel->showThumbnails = FViewStyleEx == vsExThumbnails;
    switch (FViewStyleEx) {
    case vsExIcon:
        FList->setViewMode(QListView::IconMode);
        FList->setIconSize(QSize(32, 32));
        FList->setGridSize(QSize(80, 64));
        break;
    case vsExThumbnails:
        FList->setViewMode(QListView::IconMode);
        FList->setIconSize(QSize(120, 120));
        FList->setGridSize(QSize(136, 150));
        FList->setUniformItemSizes(true);
        break;
    case vsExSmallIcon:
    case vsExList:
    case vsExReport:
        FList->setViewMode(QListView::ListMode);
        // Small icons run in rows and the list style in columns; the report style also sets up the
        // list pane, though the report pane is the one shown.
        FList->setFlow(FViewStyleEx == vsExSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
        FList->setWrapping(true);
        FList->setIconSize(QSize(16, 16));
        FList->setGridSize(QSize());
        break;
    }
    // Entries stay in the folder's order; dragging moves files, not icons.
    FList->setMovement(QListView::Static);
    FList->setResizeMode(QListView::Adjust);
    FList->setDragEnabled(true);
    FStack->setCurrentWidget(FViewStyleEx == vsExReport ? static_cast<QWidget *>(FReport) : FList);
    FList->viewport()->update();
}

void TCustomShellListView::SetShellTreeView(TCustomShellTreeView *tree)
{
    if (tree == FTree)
        return;
    // FTree is set before the partner is told, so a call back from the partner returns at the
    // first check.
    FTree = tree;
    if (tree) {
        if (tree->ShellListView() != this)
            tree->SetShellListView(this);
    }
}

void TCustomShellListView::SetShellComboBox(TCustomShellComboBox *combo)
{
    if (combo == FCombo)
        return;
    // FCombo is set before the partner is told, so a call back from the partner returns at the
    // first check.
    FCombo = combo;
    if (combo) {
        if (combo->ShellListView() != this)
            combo->SetShellListView(this);
    }
}

void TCustomShellListView::openEntry(int index)
{
    const TShellFolder *entry = GetFolder(index);
    if (!entry)
        return;
    // Folders are entered, which also tells the partners; files are opened by the desktop's
    // handler.
    if (entry->IsFolder())
        SetPath(entry->PathName());
    else
        entry->ExecuteDefault();
}

void TCustomShellListView::contextMenu(QPoint globalPos)
{
    const TShellFolder *entry = SelectedFolder();
    if (!entry)
        return;
    // The entry is copied because the menu's refresh action repopulates the list, which destroys
    // the model's entries.
    const TShellFolder copy = *entry;
    tw::shell::InvokeContextMenu(
        this, copy, globalPos, [this] { EditText(); }, [this] { Refresh(); });
}

TCustomShellTreeView *TCustomShellListView::ShellTreeView() const
{
    return FTree;
}

TCustomShellComboBox *TCustomShellListView::ShellComboBox() const
{
    return FCombo;
}
