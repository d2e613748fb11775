/*
 * The albums window: a shell combo box and tool bar above a splitter holding an optional folder
 * tree and a page stack with a thumbnail list and a picture preview. Tree, list and combo box are
 * linked, and a path change while the preview shows returns to the list. Double-clicking a picture
 * loads it away from the GUI thread and shows it in the viewer, whose zoom actions are enabled
 * only while it holds a picture. Files and folders dropped on the tree are moved or copied through
 * the shell file operation, and the tree's shown flag is read and written under a settings key.
 */
#include "toolWndAlbums.h"

#include "AwayFromGui.h"
#include "DocumentError.h"
#include "Exception.h"
#include "Help.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "Options.h"
#include "PictureFilters.h"
#include "PictureLoader.h"
#include "Registry.h"
#include "ShellComboBox.h"
#include "ShellFolder.h"
#include "ShellListView.h"
#include "ShellTreeView.h"
#include "StringTable.h"
#include "TabHostForm.h"
#include "UserInterface.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <utility>

// Points at the live window; set by the constructor and cleared by the destructor only while it
// still points at that window.
TtoolWndAlbums *toolWndAlbums = nullptr;

namespace {

// Appended to the registry base key on both load and save.
const QString kSettingsKey = QStringLiteral("\\AlbumsTools");
const QString kShowFolders = QStringLiteral("ShowFolders");

// Turns the known list into lower-case bare suffixes: "*.JPG;*.png" gives "jpg" and "png"; entries
// without "*." are kept whole and empty entries are skipped.
QStringList knownExtensions()
{
    QStringList extensions;
    for (const QString &entry : GetKnownImageExtensions().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        extensions << entry.mid(entry.startsWith(QLatin1String("*.")) ? 2 : 0).toLower();
    return extensions;
}

// A lone "/" is kept so the root stays a path; "/a/b//" gives "/a/b".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The slash is stripped first because QFileInfo gives an empty file name for "/a/b/"; with it
// stripped the result is "b".
QString lastComponent(const QString &path)
{
    return QFileInfo(withoutTrailingSlash(path)).fileName();
}

} // namespace

// Actions come before controls because the buttons and tool bar take them; settings come after
// because they touch the tree and the folders pane; UpdateActions last disables the zoom actions
// while the viewer is empty.
TtoolWndAlbums::TtoolWndAlbums(QWidget *owner)
    : TDockingForm(owner, QStringLiteral("toolWndAlbums"), QSize(391, 325))
    , FKnownExtensions(knownExtensions())
{
    setWindowTitle(QStringLiteral("Image Color Palette"));
    SetAcceptsClients(false);
    buildActions();
    buildControls();
    LoadSettings();
    SetHelpContext(2028);
    toolWndAlbums = this;
    UpdateActions();
}

TtoolWndAlbums::~TtoolWndAlbums()
{
    // Settings are saved while the tree still exists, before the child controls are destroyed.
    guarded([this] { SaveSettings(); });
    if (toolWndAlbums == this)
        toolWndAlbums = nullptr;
}

void TtoolWndAlbums::buildActions()
{
    auto make = [this](const QString &caption, const QString &hint, void (TtoolWndAlbums::*execute)()) {
        auto *action = new QAction(caption, this);
        // The hint splits at the first '|': "Refresh|" gives the tool tip "Refresh" and an empty
        // status tip.
        action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        action->setStatusTip(hint.section(QLatin1Char('|'), 1));
        connect(action, &QAction::triggered, this, [this, execute] { guarded([&] { (this->*execute)(); }); });
        return action;
    };
    ViewFolders1 = make(QStringLiteral("Folders"), QStringLiteral("Folders|"), &TtoolWndAlbums::ViewFolders1Execute);
    ViewFolders1->setObjectName(QStringLiteral("ViewFolders1"));
    ViewFolders1->setCheckable(true);
    Refresh1 = make(QStringLiteral("&Refresh"), QStringLiteral("Refresh|"), &TtoolWndAlbums::Refresh1Execute);
    Refresh1->setObjectName(QStringLiteral("Refresh1"));
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 fires while focus is anywhere inside this window.
    Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    SearchImages1 = make(QStringLiteral("&Search For Images..."), QStringLiteral("Search For Images|"),
                         &TtoolWndAlbums::SearchImages1Execute);
    SearchImages1->setObjectName(QStringLiteral("SearchImages1"));
    ZoomIn1 = make(QStringLiteral("Zoom In"), QString(), nullptr);
    ZoomOut1 = make(QStringLiteral("Zoom Out"), QString(), nullptr);
    ZoomToFit1 = make(QStringLiteral("Zoom To Fit"), QString(), nullptr);
    ZoomIn1->setObjectName(QStringLiteral("ZoomIn1"));
    ZoomOut1->setObjectName(QStringLiteral("ZoomOut1"));
    ZoomToFit1->setObjectName(QStringLiteral("ZoomToFit1"));
    // Added to the window as well, so their shortcuts work from it and not only from the buttons.
    for (QAction *a : {ViewFolders1, Refresh1, SearchImages1, ZoomIn1, ZoomOut1, ZoomToFit1})
        addAction(a);
}

void TtoolWndAlbums::buildControls()
{
    QWidget *client = ClientArea();
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel3 = new QWidget(client);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *top = new QHBoxLayout(Panel3);
    top->setContentsMargins(2, 2, 2, 2);
    ShellComboBox1 = new TShellComboBox(Panel3);
    ShellComboBox1->setObjectName(QStringLiteral("ShellComboBox1"));
    top->addWidget(ShellComboBox1, 1);
    ToolBar1 = new QToolBar(Panel3);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->addAction(ViewFolders1);
    ToolBar1->addAction(Refresh1);
    btnColorPicker = new QToolButton(ToolBar1);
    btnColorPicker->setObjectName(QStringLiteral("btnColorPicker"));
    btnColorPicker->setText(QStringLiteral("Color Grabber"));
    // Stays disabled until SetColorGrabberAction gives it an action.
    btnColorPicker->setEnabled(false);
    ToolBar1->addWidget(btnColorPicker);
    ToolBar1->addAction(SearchImages1);
    top->addWidget(ToolBar1);
    layout->addWidget(Panel3);

    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *body = new QHBoxLayout(Panel1);
    body->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither pane can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    body->addWidget(Splitter1);
    layout->addWidget(Panel1, 1);

    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *treeLayout = new QVBoxLayout(Panel2);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    shtvFolders = new TShellTreeView(Panel2);
    shtvFolders->setObjectName(QStringLiteral("shtvFolders"));
    shtvFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeLayout->addWidget(shtvFolders);
    Splitter1->addWidget(Panel2);
    // The folders pane starts hidden; ViewFolders1 toggles it.
    Panel2->hide();

    pgcMain = new QStackedWidget(Splitter1);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    Splitter1->addWidget(pgcMain);
    // Extra width goes to the page stack, not the tree.
    Splitter1->setStretchFactor(1, 1);

    tsShellListView = new QWidget(pgcMain);
    tsShellListView->setObjectName(QStringLiteral("tsShellListView"));
    auto *listLayout = new QVBoxLayout(tsShellListView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    shlvFolder = new TShellListView(tsShellListView);
    shlvFolder->setObjectName(QStringLiteral("shlvFolder"));
    shlvFolder->AutoNavigate = false;
    // Decides entry by entry what the list shows; see shlvFolderAddFolder.
    shlvFolder->OnAddFolder = [this](QObject *, const TShellFolder &folder, bool &canAdd) {
        shlvFolderAddFolder(folder, canAdd);
    };
    shlvFolder->SetViewStyleEx(vsExThumbnails);
    listLayout->addWidget(shlvFolder);
    pgcMain->addWidget(tsShellListView);

    tsPreview = new QWidget(pgcMain);
    tsPreview->setObjectName(QStringLiteral("tsPreview"));
    auto *previewLayout = new QVBoxLayout(tsPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    Panel4 = new QWidget(tsPreview);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(28);
    auto button = [this](const char *name, QAction *action) {
        auto *b = new QToolButton(Panel4);
        b->setObjectName(QLatin1String(name));
        if (action)
            b->setDefaultAction(action);
        return b;
    };
    btnZoomOut = button("btnZoomOut", ZoomOut1);
    btnZoomIn = button("btnZoomIn", ZoomIn1);
    btnZoomToFit = button("btnZoomToFit", ZoomToFit1);
    btnClose = button("btnClose", nullptr);
    btnClose->setText(QStringLiteral("&Back"));
    // The three zoom buttons sit at fixed places from the left, 2 pixels apart; Back is placed at
    // the right edge by Panel4Resize.
    int x = 2;
    for (QToolButton *b : {btnZoomOut, btnZoomIn, btnZoomToFit}) {
        b->adjustSize();
        b->move(x, 2);
        x += b->width() + 2;
    }
    btnClose->adjustSize();
    // Lets eventFilter catch the panel's resizes so Back stays at the right edge.
    Panel4->installEventFilter(this);
    previewLayout->addWidget(Panel4);
    ImageViewer1 = new TImageViewer(tsPreview);
    ImageViewer1->setObjectName(QStringLiteral("ImageViewer1"));
    ImageViewer1->SetOptions(TImageViewer::ivShowNavigator);
    ImageViewer1->SetNavigatorOptions(TImageViewer::ivHotTrack | TImageViewer::ivAutoClose);
    ImageViewer1->SetZoomFactors({QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"),
                                  QStringLiteral("75"), QStringLiteral("100"), QStringLiteral("200"),
                                  QStringLiteral("400"), QStringLiteral("600"), QStringLiteral("800"),
                                  QStringLiteral("1200"), QStringLiteral("1600")});
    previewLayout->addWidget(ImageViewer1, 1);
    pgcMain->addWidget(tsPreview);
    pgcMain->setCurrentWidget(tsShellListView);

    // The three shell controls follow each other.
    shtvFolders->SetShellListView(shlvFolder);
    shtvFolders->SetShellComboBox(ShellComboBox1);
    shlvFolder->SetShellComboBox(ShellComboBox1);
    // Every rename in the tree is refused.
    shtvFolders->OnEditing = [](const QString &) { return false; };
    shtvFolders->OnDragOver = [this](QObject *source, QPoint pos, Qt::KeyboardModifiers modifiers) {
        return shtvFoldersDragOver(source, pos, modifiers);
    };
    shtvFolders->OnDragDrop = [this](QObject *source, QPoint pos) { shtvFoldersDragDrop(source, pos); };
    shtvFolders->OnDropFiles = [this](QObject *, int x, int y, const QStringList &files, Qt::DropAction action) {
        shtvFoldersDropFiles(x, y, files, action);
    };
    // A new path while the preview shows clears the viewer and returns to the list.
    connect(shtvFolders, &TCustomShellTreeView::PathChanged, this, [this] {
        if (pgcMain->currentWidget() == tsPreview)
            ShowList();
    });
    connect(ShellComboBox1, &TCustomShellComboBox::PathChanged, this, [this] {
        if (pgcMain->currentWidget() == tsPreview)
            ShowList();
    });
    connect(shlvFolder, &TCustomShellListView::DblClick, this, [this] { guarded([this] { shlvFolderDblClick(); }); });
    connect(btnClose, &QToolButton::clicked, this, [this] { guarded([this] { ShowList(); }); });
    connect(btnColorPicker, &QToolButton::clicked, this, [this] { guarded([this] { btnColorPickerClick(); }); });
    connect(ZoomIn1, &QAction::triggered, this, [this] { ImageViewer1->FactorZoomIn(); });
    connect(ZoomOut1, &QAction::triggered, this, [this] { ImageViewer1->FactorZoomOut(); });
    connect(ZoomToFit1, &QAction::triggered, this, [this] { ImageViewer1->ZoomToFit(); });
}

bool TtoolWndAlbums::eventFilter(QObject *watched, QEvent *event)
{
    // Only Panel4's resize is acted on; every event still goes on to the base filter.
    if (watched == Panel4 && event->type() == QEvent::Resize)
        Panel4Resize();
    return TDockingForm::eventFilter(watched, event);
}

void TtoolWndAlbums::Panel4Resize()
{
    // Back is kept 2 pixels from the right edge: a 300-wide panel and a 50-wide button give x =
    // 248. Its y is kept once it is positive, else set to 2.
    btnClose->move(Panel4->contentsRect().width() - btnClose->width() - 2, btnClose->y() > 0 ? btnClose->y() : 2);
}

void TtoolWndAlbums::LoadSettings()
{
    TRegistry registry;
    // The key is opened without being created, so when it is absent the tree keeps its default
    // visibility.
    if (registry.OpenKey(GetRegistryBaseKey() + kSettingsKey, false))
        shtvFolders->setVisible(ReadBoolDef(registry, kShowFolders, true));
    // The check mark follows the pane's actual state.
    ViewFolders1->setChecked(!Panel2->isHidden());
}

void TtoolWndAlbums::SaveSettings()
{
    TRegistry registry;
    if (!registry.OpenKey(GetRegistryBaseKey() + kSettingsKey, true))
        return;
    // The tree's own flag: isVisible() is false inside the hidden pane.
    registry.WriteBool(kShowFolders, !shtvFolders->isHidden());
    registry.Flush();
}

// When docked in a tab host, the host's visibility decides.
bool TtoolWndAlbums::isShownNow() const
{
    if (TTabHostForm *host = HostDockSite())
        return host->isVisible();
    return isVisible();
}

void TtoolWndAlbums::SetAlbumsFolder(const QString &path)
{
    // The path is stored whether or not the window is shown; FormShow applies it when the window
    // appears.
    if (path != FAlbumsFolder)
        FAlbumsFolder = path;
    if (!isShownNow() || FAlbumsFolder.isEmpty())
        return;
    // A stored folder that has gone: its nearest existing parent, without a word.
    shtvFolders->SetPath(tw::shell::NearestExistingFolder(FAlbumsFolder));
}

void TtoolWndAlbums::FormShow()
{
    TDockingForm::FormShow();
    guarded([this] { SetAlbumsFolder(FAlbumsFolder); });
}

void TtoolWndAlbums::SetColorGrabberAction(QAction *action)
{
    FColorGrabber = action;
    // A null action leaves the button disabled.
    if (action)
        btnColorPicker->setDefaultAction(action);
    else
        btnColorPicker->setEnabled(false);
}

void TtoolWndAlbums::btnColorPickerClick()
{
    if (FColorGrabber && FColorGrabber->isEnabled() && !btnColorPicker->defaultAction())
        FColorGrabber->trigger();
}

void TtoolWndAlbums::ViewFolders1Execute()
{
    // Toggles the pane and sets the check mark from the result rather than flipping it.
    Panel2->setVisible(Panel2->isHidden());
    ViewFolders1->setChecked(!Panel2->isHidden());
}

void TtoolWndAlbums::Refresh1Execute()
{
    shlvFolder->Refresh();
}

void TtoolWndAlbums::SearchImages1Execute()
{
    OpenUrlOrSay(QUrl(QLatin1String(kSearchImagesUrl)));
}

void TtoolWndAlbums::ShowList()
{
    // Emptying the viewer makes UpdateActions disable the zoom actions.
    ImageViewer1->SetBitmap(QImage());
    pgcMain->setCurrentWidget(tsShellListView);
    UpdateActions();
}

void TtoolWndAlbums::UpdateActions()
{
    // A null or zero-size picture counts as no picture.
    const bool hasPicture = !ImageViewer1->bitmap().isNull() && !ImageViewer1->bitmap().size().isEmpty();
    for (QAction *a : {ZoomIn1, ZoomOut1, ZoomToFit1})
        a->setEnabled(hasPicture);
}

void TtoolWndAlbums::shlvFolderAddFolder(const TShellFolder &folder, bool &canAdd) const
{
    if (folder.IsFolder()) {
        // Subfolders are listed only outside the thumbnail view.
        canAdd = shlvFolder->ViewStyleEx() != vsExThumbnails;
        return;
    }
    // Whole entries of the known list; cameras write ".JPG", so case does not count.
    const QString name = QFileInfo(folder.PathName()).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "photo.JPG" gives "jpg" and is listed; "README" has no dot and is not; ".png" gives "png"
    // and is listed.
    canAdd = dot >= 0 && FKnownExtensions.contains(name.mid(dot + 1).toLower());
}

// A folder opens in the list; a file is loaded and shown in the preview page.
void TtoolWndAlbums::shlvFolderDblClick()
{
    const TShellFolder *entry = shlvFolder->SelectedFolder();
    if (!entry)
        return;
    if (entry->IsFolder()) {
        shlvFolder->SetPath(entry->PathName());
        return;
    }
    if (FPreviewLoading) {
        // Another picture chosen while one decodes: the latest is the one shown.
        FNextPreview = entry->PathName();
        return;
    }
    QImage bitmap;
    QString path = entry->PathName();
    // Loops while newer requests arrive during a load: each result, and any error, is dropped in
    // favour of the latest path.
    while (true) {
        std::exception_ptr error;
        FPreviewLoading = true;
        try {
            bitmap = runAwayFromGui([path] { return tw::document::loadPicture(path).bitmap; });
        } catch (...) {
            error = std::current_exception();
        }
        FPreviewLoading = false;
        if (!FNextPreview.isEmpty()) {
            path = std::exchange(FNextPreview, QString());
            continue;
        }
        if (!error)
            break;
        // Only an unreadable picture becomes the loader's message; any other error leaves this
        // method as it was raised.
        try {
            std::rethrow_exception(error);
        } catch (const EPictureUnreadableError &) {
            throw Exception(LoadStr(1085));
        }
    }
    pgcMain->setCurrentWidget(tsPreview);
    ImageViewer1->SetBitmap(bitmap);
    const QSize client = ImageViewer1->contentsRect().size();
    // A picture larger than the viewer in either direction is fitted; otherwise it is shown at 100
    // percent.
    if (bitmap.width() > client.width() || bitmap.height() > client.height())
        ImageViewer1->ZoomToFit();
    else
        ImageViewer1->SetZoom(100.0);
    UpdateActions();
}

bool TtoolWndAlbums::shtvFoldersDragOver(QObject *source, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    // Only drags from the list or from the tree itself are taken, and only over a point with a
    // folder path.
    const bool fromHere = shlvFolder->IsDragSource(source) || source == shtvFolders
                          || source == shtvFolders->viewport();
    if (!fromHere || shtvFolders->PathAt(pos).isEmpty())
        return false;
    // Whether Ctrl is held during the drag decides, at the drop, between copy and move.
    FCopyOnDrop = modifiers.testFlag(Qt::ControlModifier);
    return true;
}

void TtoolWndAlbums::shtvFoldersDragDrop(QObject *source, QPoint pos)
{
    const QString destination = shtvFolders->PathAt(pos);
    if (destination.isEmpty())
        return;
    const QDir into(destination);
    QStringList sources;
    QStringList targets;
    bool rebuild = false;
    QString followTree;
    // From the list, each selected path goes into the destination under its own name; any folder
    // among them means the tree must be rebuilt.
    if (shlvFolder->IsDragSource(source)) {
        for (const QString &path : shlvFolder->SelectedPaths()) {
            sources << path;
            targets << into.filePath(QFileInfo(path).fileName());
            rebuild = rebuild || QFileInfo(path).isDir();
        }
    } else {
        // From the tree, the current folder goes into the destination, and the tree may follow it
        // there.
        const QString current = withoutTrailingSlash(shtvFolders->GetPath());
        if (current.isEmpty())
            return;
        sources << current;
        targets << into.filePath(lastComponent(current));
        rebuild = true;
        followTree = targets.last();
    }
    const bool copy = FCopyOnDrop;
    ShellFileOperation(sources, targets, copy ? TShellFileOperation::foCopy : TShellFileOperation::foMove);
    if (rebuild) {
        // A moved tree folder: the tree follows it to its new place.
        const QString path = !copy && !followTree.isEmpty() && QFileInfo(followTree).isDir() ? followTree
                                                                                             : shtvFolders->GetPath();
        shtvFolders->Rebuild();
        shtvFolders->SetPath(path);
    } else {
        shlvFolder->Refresh();
    }
}

void TtoolWndAlbums::shtvFoldersDropFiles(int x, int y, const QStringList &files, Qt::DropAction action)
{
    const QString destination = shtvFolders->PathAt(QPoint(x, y));
    // A drop away from any folder raises a message instead of operating.
    if (destination.isEmpty())
        throw Exception(LoadStr(1010));
    const QDir into(destination);
    QStringList targets;
    for (const QString &path : files)
        targets << into.filePath(lastComponent(path));
    // As the drop asked: Ctrl copies, Shift moves, else what the source proposed.
    ShellFileOperation(files, targets,
                       action == Qt::CopyAction ? TShellFileOperation::foCopy : TShellFileOperation::foMove);
    shlvFolder->Refresh();
}

// Every file operation in this window runs through here with this window as owner.
void TtoolWndAlbums::ShellFileOperation(const QStringList &sources, const QStringList &targets,
                                        TShellFileOperation::TOperation operation)
{
    TShellFileOperation::Execute(this, sources, targets, operation);
}
