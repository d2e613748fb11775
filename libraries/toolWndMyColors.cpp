/*
 * Keeps a user's own colour harmonies: a tree of projects nested by ParentID, and the colours of
 * the selected project as swatches. The user's id and auto-login choice are read from and written
 * to the registry; Login runs once after the first show and either logs in the stored user or
 * opens the user dialog. Tree levels load on expansion through a filtered projects dataset, while
 * the m_filling counter keeps the window's own tree changes from being taken for renames. Edits
 * post to the datasets and are sent through the users dataset, and a refused colour update reloads
 * everything. UpdateActions sets the commands from the selected node, the colours and the picture,
 * and runs each time the event loop is about to wait.
 */
#include "toolWndMyColors.h"

#include "ApplyColorsDlg.h"
#include "AwayFromGui.h"
#include "ChooseColorDlg.h"
#include "ClientDataSet.h"
#include "ClientDataSetModel.h"
#include "ColorLibConnection.h"
#include "ColorManager.h"
#include "ColorNameDlg.h"
#include "CurrentColor.h"
#include "CurrentRecordOnly.h"
#include "DBColorScheme.h"
#include "DragColorObject.h"
#include "Exception.h"
#include "ManageUsersDlg.h"
#include "MessageDlg.h"
#include "Mixwell.h"
#include "Options.h"
#include "PictureHost.h"
#include "ReconcileErrorDlg.h"
#include "Registry.h"
#include "StringTable.h"
#include "SwatchColor.h"
#include "dmUserColors.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

using namespace tw;

// Set by the constructor and cleared by the destructor only while it still points at this window.
TtoolWndMyColors *toolWndMyColors = nullptr;

namespace {

// Field names shared by the filters, the tree and the colour commands.
const QString kProjectID = QStringLiteral("ProjectID");
const QString kParentID = QStringLiteral("ParentID");
const QString kUserID = QStringLiteral("UserID");
const QString kName = QStringLiteral("Name");
const QString kDeleted = QStringLiteral("Deleted");
const QString kQOR = QStringLiteral("QOR");
const QString kColorID = QStringLiteral("ColorID");

// "Deleted <> 1 and ParentID = <parent>": a project not flagged as deleted under `parent`.
TRecordFilter projectsUnder(qint64 parent)
{
    // The parent is captured by value, so the filter stays valid after this call returns.
    return [parent](const TRecordView &r) {
        return r.value(kDeleted).toLongLong() != 1 && r.value(kParentID).toLongLong() == parent;
    };
}

TRecordFilter userFilter(int userId, bool visibleOnly)
{
    // Only visibleOnly demands Deleted = 0. Without it, a user flagged deleted still matches,
    // which lets a choice just made in the user dialog stay selected.
    return [userId, visibleOnly](const TRecordView &r) {
        return r.value(kUserID).toInt() == userId && (!visibleOnly || r.value(kDeleted).toLongLong() == 0);
    };
}

// The projects under `parent` as (name, id) rows; the filter goes again however this ends.
QList<std::pair<QString, qint64>> projectRows(TClientDataSet &projects, qint64 parent)
{
    QList<std::pair<QString, qint64>> rows;
    // The filter stays installed but is switched off by the guard on any return or exception, so
    // the projects are unfiltered again afterwards.
    projects.setFilter(projectsUnder(parent));
    projects.setFiltered(true);
    const auto unfilter = qScopeGuard([&projects] { projects.setFiltered(false); });
    const int name = projects.fieldIndex(kName);
    const int id = projects.fieldIndex(kProjectID);
    for (int row = 0; row < projects.RecordCount(); ++row)
        rows.append({projects.valueAt(row, name).toString(), projects.valueAt(row, id).toLongLong()});
    return rows;
}

void markEditable(QTreeWidgetItem *parent)
{
    // Only the direct children become editable; deeper levels are marked when they load.
    for (int i = 0; i < parent->childCount(); ++i)
        parent->child(i)->setFlags(parent->child(i)->flags() | Qt::ItemIsEditable);
}

} // namespace

TtoolWndMyColors::TtoolWndMyColors(QWidget *owner, TColorLibConnection &connection, TCurrentColor *currentColor,
                                   TPictureHost *host, TColorHistory *history, TAreaColorTarget *areas)
    : TDockingForm(owner, QStringLiteral("toolWndMyColors"), QSize(250, 430))
    , m_connection(connection)
    , m_currentColor(currentColor)
    , m_host(host)
    , m_history(history)
    , m_areas(areas)
{
    setWindowTitle(QStringLiteral("My Colors"));
    SetHelpContext(2020);
    lcldmUserColors = new TdmUserColors(connection, this);
    // A refused update is referred to the user through the reconcile dialog, whose answer goes
    // back to the module.
    lcldmUserColors->reconcileDialog = [this](TClientDataSet &, const TReconcileError &error) {
        return TReconcileErrorDlg::ask(error, this);
    };
    // Actions come first, because the controls and menus built next add them.
    buildActions();
    buildControls();
    SetMinimumFromLayout();
    showPage(tsEmpty);
    // Any saved path is dropped before the first reload.
    CleanIDList();
    LoadSettings();
    UpdateActions();
    // The commands follow the picture and the lists whenever the event loop runs dry.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TtoolWndMyColors::UpdateActions);
    toolWndMyColors = this;
}

TtoolWndMyColors::~TtoolWndMyColors()
{
    if (toolWndMyColors == this)
        toolWndMyColors = nullptr;
    // The user and the auto-login choice are stored again on every close.
    SaveSettings();
    ClearTree();
    // Closed while the swatches still exist: closing resets their model.
    lcldmUserColors->cdsUsers.Close();
}

// --- Building ----------------------------------------------------------------------

void TtoolWndMyColors::buildActions()
{
    // An action with no handler only gets a caption. Each handled action runs its method through
    // guarded and then refreshes the commands, whether or not the method succeeded.
    auto make = [this](const QString &caption, void (TtoolWndMyColors::*execute)()) {
        auto *action = new QAction(caption, this);
        if (execute)
            connect(action, &QAction::triggered, this, [this, execute] {
                guarded([&] { (this->*execute)(); });
                UpdateActions();
            });
        return action;
    };
    DownloadColorSchemes1 = make(QStringLiteral("Download Color Schemes"), nullptr);
    DownloadColorSchemes1->setVisible(false);
    NewHarmony1 = make(QStringLiteral("&New Harmony"), &TtoolWndMyColors::NewHarmony1Execute);
    Collapse1 = make(LoadStr(1031), &TtoolWndMyColors::Collapse1Execute);
    DeleteHarmony1 = make(QStringLiteral("&Delete"), &TtoolWndMyColors::DeleteHarmony1Execute);
    RenameHarmony1 = make(QStringLiteral("&Rename"), &TtoolWndMyColors::RenameHarmony1Execute);
    ManageUsers1 = make(QStringLiteral("&Manage Users..."), &TtoolWndMyColors::ManageUsers1Execute);
    AddColor1 = make(QStringLiteral("&Add Color..."), &TtoolWndMyColors::AddColor1Execute);
    CopyQOR1 = make(QStringLiteral("&Copy QOR"), &TtoolWndMyColors::CopyQOR1Execute);
    SetCopyCodeShortcut(CopyQOR1);
    FormulateColor1 = make(QStringLiteral("&Formulate Color..."), &TtoolWndMyColors::FormulateColor1Execute);
    DeleteColor1 = make(QStringLiteral("&Delete"), &TtoolWndMyColors::DeleteColor1Execute);
    RenameColor1 = make(QStringLiteral("&Rename..."), &TtoolWndMyColors::RenameColor1Execute);
    Preview1 = make(QStringLiteral("&Preview..."), &TtoolWndMyColors::Preview1Execute);
    PreviewColor1 = make(QStringLiteral("&Preview..."), &TtoolWndMyColors::PreviewColor1Execute);
}

void TtoolWndMyColors::buildControls()
{
    ToolBar1 = new QToolBar(ClientArea());
    ToolBar1->addAction(ManageUsers1);
    ToolBar1->addAction(Preview1);
    ToolBar1->addAction(DownloadColorSchemes1);
    QSplitter *splitter = BuildLibraryClient(ClientArea(), ToolBar1);

    auto *treePanel = new QWidget(splitter);
    auto *treeLayout = new QVBoxLayout(treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    tvSchemes = new TLibraryTree(treePanel, [] { return LoadStr(1093); });
    tvSchemes->setObjectName(QStringLiteral("tvSchemes"));
    // Renaming stays off until ReloadTree turns it on, so a tree with only its root can't be
    // edited.
    tvSchemes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSchemes->setAutoScroll(true);
    // The tree gives way first: at the window's smallest the swatches below keep their room.
    tvSchemes->setMinimumHeight(2 * tvSchemes->fontMetrics().height() + 2 * tvSchemes->frameWidth());
    treeLayout->addWidget(tvSchemes, 1);
    tbHarmonies = new QToolBar(treePanel);
    tbHarmonies->setObjectName(QStringLiteral("tbHarmonies"));
    tbHarmonies->addAction(NewHarmony1);
    tbHarmonies->addAction(DeleteHarmony1);
    treeLayout->addWidget(tbHarmonies);

    mnuTree = new QMenu(this);
    mnuTree->setObjectName(QStringLiteral("mnuTree"));
    for (QAction *action : {NewHarmony1, Collapse1, DeleteHarmony1, RenameHarmony1, ManageUsers1})
        mnuTree->addAction(action);
    // The default action is the one a double-click on a node runs.
    mnuTree->setDefaultAction(Collapse1);
    connect(mnuTree, &QMenu::aboutToShow, this, &TtoolWndMyColors::UpdateActions);
    tvSchemes->SetPopupMenu(mnuTree);
    connect(tvSchemes, &TQORTreeView::nodeChanged, this,
            [this](QTreeWidgetItem *node) { guarded([&] { tvSchemesChange(node); }); });
    connect(tvSchemes, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { guarded([&] { tvSchemesExpanding(node); }); });
    // Changes made while m_filling is above zero come from the window itself and are ignored; only
    // the user's own edits reach the rename handler.
    connect(tvSchemes, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) {
        if (m_filling == 0)
            guarded([&] { tvSchemesEdited(node); });
    });

    pgcProperties = new QStackedWidget(splitter);
    pgcProperties->setObjectName(QStringLiteral("pgcProperties"));
    tsEmpty = new QWidget(pgcProperties);
    tsEmpty->setObjectName(QStringLiteral("tsEmpty"));
    pgcProperties->addWidget(tsEmpty);

    tsUserColors = new QWidget(pgcProperties);
    tsUserColors->setObjectName(QStringLiteral("tsUserColors"));
    auto *colorsLayout = new QVBoxLayout(tsUserColors);
    colorsLayout->setContentsMargins(0, 0, 0, 0);
    colorsLayout->setSpacing(0);
    DBColorScheme2 = new TDBColorScheme(tsUserColors);
    DBColorScheme2->setObjectName(QStringLiteral("DBColorScheme2"));
    srcUserColors = new TClientDataSetModel(&lcldmUserColors->cdsUserColors, this);
    // The model and the swatch widget share one selection model, so both see the same current
    // colour.
    m_colorsSelection = new QItemSelectionModel(srcUserColors, this);
    srcUserColors->setSelectionModel(m_colorsSelection);
    DBColorScheme2->SetDescriptionFieldName(kName);
    DBColorScheme2->SetQORFieldName(kQOR);
    DBColorScheme2->SetDataSource(srcUserColors, m_colorsSelection);
    DBColorScheme2->SetDragMode(TDBColorScheme::dmAutomatic);
    // Drags are started by the widget itself, and the payload comes from the current colour.
    DBColorScheme2->SetOnStartDrag([this](TDBColorScheme &) {
        TDragColorObject *payload = nullptr;
        guarded([&] { payload = DBColorScheme2StartDrag(); });
        return payload;
    });
    DBColorScheme2->setAcceptDrops(true);
    // Drag and drop on the swatches is handled by this window's eventFilter.
    DBColorScheme2->installEventFilter(this);
    DBColorScheme2->setContextMenuPolicy(Qt::CustomContextMenu);
    DBColorScheme2->addAction(CopyQOR1);
    connect(DBColorScheme2, &TDBColorScheme::doubleClicked, this, [this] { guarded([&] { DBColorScheme2DblClick(); }); });
    // A harmony's five colours show with their names from the start; the pane is never
    // squeezed away by the tree, and the window is never smaller than the pane and its
    // bar below, so the bar never lies over the swatches.
    const QMargins border = DBColorScheme2->contentsMargins();
    DBColorScheme2->setMinimumHeight(DBColorSchemeMath::FiveSwatchesHeight(DBColorScheme2->fontMetrics().height())
                                     + border.top() + border.bottom());
    colorsLayout->addWidget(DBColorScheme2, 1);
    tbColors = new QToolBar(tsUserColors);
    tbColors->setObjectName(QStringLiteral("tbColors"));
    tbColors->addAction(AddColor1);
    tbColors->addAction(DeleteColor1);
    tbColors->addAction(RenameColor1);
    colorsLayout->addWidget(tbColors);
    pgcProperties->addWidget(tsUserColors);

    mnuColors = new QMenu(this);
    mnuColors->setObjectName(QStringLiteral("mnuColors"));
    for (QAction *action : {AddColor1, CopyQOR1, FormulateColor1, DeleteColor1, RenameColor1, PreviewColor1, ManageUsers1})
        mnuColors->addAction(action);
    connect(mnuColors, &QMenu::aboutToShow, this, [this] { guarded([&] { mnuColorsPopup(); }); });
    connect(DBColorScheme2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mnuColors->popup(DBColorScheme2->mapToGlobal(pos)); });

    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The colours pane can't be collapsed by the splitter.
    splitter->setCollapsible(1, false);

    StatusBar1 = new QStatusBar(ClientArea());
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(StatusBar1);
    m_statusPanel->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(m_statusPanel, 1);
    ClientArea()->layout()->addWidget(StatusBar1);

    TClientDataSet &colors = lcldmUserColors->cdsUserColors;
    // Opening, closing, resetting, adding or removing colours changes which colour commands apply.
    for (auto signal : {&TClientDataSet::reset, &TClientDataSet::closed, &TClientDataSet::opened})
        connect(&colors, signal, this, &TtoolWndMyColors::UpdateActions);
    connect(&colors, &TClientDataSet::rowsInserted, this, &TtoolWndMyColors::UpdateActions);
    connect(&colors, &TClientDataSet::rowsRemoved, this, &TtoolWndMyColors::UpdateActions);
}

// --- Settings ----------------------------------------------------------------------

void TtoolWndMyColors::LoadSettings()
{
    // The defaults come first, so a missing registry key means no stored user and no auto-login.
    FUserID = -1;
    FAutoLogin = false;
    TRegistry registry;
    // The key is opened for reading only and is not created.
    if (!registry.OpenKey(GetRegistryBaseKey() + QLatin1String(kSettingsKey), false))
        return;
    FUserID = ReadIntegerDef(registry, QStringLiteral("UserID"), -1);
    FAutoLogin = ReadBoolDef(registry, QStringLiteral("AutoLogin"), false);
}

void TtoolWndMyColors::SaveSettings()
{
    TRegistry registry;
    // Saving creates the key when it is missing.
    if (!registry.OpenKey(GetRegistryBaseKey() + QLatin1String(kSettingsKey), true))
        return;
    registry.WriteInteger(QStringLiteral("UserID"), FUserID);
    registry.WriteBool(QStringLiteral("AutoLogin"), FAutoLogin);
    registry.Flush();
}

// --- Showing and logging in --------------------------------------------------------

void TtoolWndMyColors::FormShow()
{
    TDockingForm::FormShow();
    // Once: a host's tab switching back to the window keeps the user and the tree.
    if (!m_loginPosted) {
        m_loginPosted = true;
        // Login is deferred through runWhenNotWaiting, not run inside the show itself, and the
        // commands are refreshed after it whether it succeeds or fails.
        runWhenNotWaiting(this, [this] {
            guarded([&] { Login(); });
            UpdateActions();
        });
    }
}

void TtoolWndMyColors::FormStartDock()
{
    if (tvSchemes)
        SaveIDList(tvSchemes, false);
}

void TtoolWndMyColors::Login()
{
    // The colours page is hidden until a user is logged in. The settings are read again because
    // the registry may have changed since construction.
    showPage(tsEmpty);
    LoadSettings();
    TClientDataSet &users = lcldmUserColors->cdsUsers;
    lcldmUserColors->OpenUsers();
    // With no stored user, or with auto-login off, the user dialog decides instead.
    if (FUserID == -1 || !FAutoLogin) {
        ManageUsers1Execute();
        return;
    }
    // The users dataset is narrowed to the stored user, and that user only counts when not flagged
    // deleted.
    users.setFilter(userFilter(FUserID, true));
    users.setFiltered(true);
    if (users.IsEmpty()) {
        // The stored user is gone: nobody is logged in.
        users.setFiltered(false);
        FUserID = -1;
        ManageUsers1Execute();
        return;
    }
    m_loggedIn = true;
    // The name shown is the current user row's, which the filter has narrowed to that user.
    showUser();
    ReloadTree();
}

void TtoolWndMyColors::showUser()
{
    // The user's name is placed into the status format string.
    m_statusPanel->setText(FormatStr(LoadStr(1115), {lcldmUserColors->cdsUsers.value(kName).toString()}));
}

QString TtoolWndMyColors::StatusText() const
{
    return m_statusPanel->text();
}

void TtoolWndMyColors::ManageUsers1Execute()
{
    TClientDataSet &users = lcldmUserColors->cdsUsers;
    lcldmUserColors->OpenUsers();
    // The dialog sees every user; the earlier filter state is kept so it can be put back.
    const TFilterState saved = users.filterState();
    const bool wasLoggedIn = m_loggedIn;
    users.setFiltered(false);
    int result = QDialog::Rejected;
    {
        // The list goes back as it was when the dialog fails.
        auto restore = qScopeGuard([&] { users.setFilterState(saved); });
        TManageUsersDlg dialog(this, FUserID, users, *lcldmUserColors);
        // The dialog opens on the stored user's row.
        dialog.cdsUsers.Locate(kUserID, FUserID);
        dialog.FAutoLogin = FAutoLogin;
        result = dialog.exec();
        if (result == QDialog::Accepted) {
            FUserID = dialog.SelectedUserID();
            FAutoLogin = dialog.FAutoLogin;
        }
        restore.dismiss();
    }
    // Saved whether the dialog was accepted or cancelled, since it may have changed the stored
    // user.
    SaveSettings();
    if (result == QDialog::Accepted) {
        // The chosen user is matched even when flagged deleted; see userFilter.
        users.setFilter(userFilter(FUserID, false));
        users.setFiltered(true);
        m_loggedIn = true;
        showUser();
        ReloadTree();
        return;
    }
    // The dialog may have deleted the current user; without one logged in before, nobody
    // is logged in now either.
    if (FUserID == -1 || !wasLoggedIn) {
        m_loggedIn = false;
        m_statusPanel->clear();
        ClearTree();
        addRootOnly();
        return;
    }
    // A cancel by a user who was already logged in keeps that user. The tree is rebuilt because
    // the dialog may have changed the data.
    users.setFilterState(saved);
    ReloadTree();
}

// --- The tree ----------------------------------------------------------------------

QTreeWidgetItem *TtoolWndMyColors::rootNode() const
{
    // The root is the first top-level item; it is null when the tree is empty.
    return tvSchemes->topLevelItemCount() > 0 ? tvSchemes->topLevelItem(0) : nullptr;
}

// The logged-out state: only the root, and no colour page.
void TtoolWndMyColors::addRootOnly()
{
    ++m_filling;
    const auto done = qScopeGuard([this] { --m_filling; });
    tvSchemes->AddLibraryNode(nullptr, windowTitle(), std::nullopt, false, 1);
    showPage(tsEmpty);
    UpdateActions();
}

void TtoolWndMyColors::ClearTree()
{
    // Also reached from the destructor, where the tree may not exist.
    if (!tvSchemes)
        return;
    ++m_filling;
    const auto done = qScopeGuard([this] { --m_filling; });
    tvSchemes->ClearAll();
}

void TtoolWndMyColors::ReloadTree()
{
    {
        // Everything inside the braces runs under m_filling, so no node made here is taken for an
        // edit.
        const TTreeReload reload(tvSchemes);
        ++m_filling;
        const auto done = qScopeGuard([this] { --m_filling; });
        // The selection is dropped before the nodes go.
        tvSchemes->SelectNode(nullptr);
        // From this point on, a selected node can be renamed by a click or by the edit key.
        tvSchemes->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
        ClearTree();
        TClientDataSet &projects = lcldmUserColors->cdsProjects;
        // An open projects dataset is moved back to its first row; a closed one is opened through
        // OpenUsers, and only an open dataset adds children below.
        if (projects.Active())
            projects.First();
        else
            lcldmUserColors->OpenUsers();
        QTreeWidgetItem *root = tvSchemes->AddLibraryNode(nullptr, windowTitle(), std::nullopt, false, 1);
        if (projects.Active()) {
            // ParentID 0 marks a top-level project.
            tvSchemes->AddSortedChildren(root, projectRows(projects, 0), true, 0);
            markEditable(root);
        }
        root->setExpanded(true);
        // Selects the path saved by the last dock or failed update, when there is one.
        RestoreSelection(tvSchemes, root);
        // A path is restored once; the next dock saves the selection of that time.
        CleanIDList();
    }
    // Runs after the scope closes, with the tree complete and m_filling back at zero.
    UpdateActions();
}

void TtoolWndMyColors::tvSchemesExpanding(QTreeWidgetItem *node)
{
    // Only nodes still waiting to load pass: a record id, no children yet, and an expander shown.
    // The root has no id and is skipped.
    const auto id = node ? TQORTreeView::NodeRecordId(node) : std::nullopt;
    if (!id || node->childCount() > 0 || node->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
        return;
    TClientDataSet &projects = lcldmUserColors->cdsProjects;
    if (!projects.Active())
        return;
    {
        ++m_filling;
        const auto done = qScopeGuard([this] { --m_filling; });
        // The children are loaded under m_filling, so adding them and marking them editable do not
        // count as edits.
        tvSchemes->AddSortedChildren(node, projectRows(projects, qint32(*id)), true, 0);
        markEditable(node);
    }
    // Unfiltering moved the projects' cursor: it goes back to the selected node.
    rerunChange();
}

void TtoolWndMyColors::tvSchemesChange(QTreeWidgetItem *node)
{
    // The root and empty space have no record id and leave the page empty.
    const auto id = node ? TQORTreeView::NodeRecordId(node) : std::nullopt;
    if (!id) {
        showPage(tsEmpty);
        UpdateActions();
        return;
    }
    TClientDataSet &projects = lcldmUserColors->cdsProjects;
    // The projects cursor moves to the selected project before its colour page shows.
    if (projects.Active())
        projects.Locate(kProjectID, qint32(*id));
    showPage(tsUserColors);
    UpdateActions();
}

void TtoolWndMyColors::rerunChange()
{
    tvSchemesChange(tvSchemes->currentItem());
}

void TtoolWndMyColors::tvSchemesEdited(QTreeWidgetItem *node)
{
    const auto id = node ? TQORTreeView::NodeRecordId(node) : std::nullopt;
    TClientDataSet &projects = lcldmUserColors->cdsProjects;
    if (!id || !projects.Active())
        return;
    // The change handler runs first, so the cursor sits on the edited project before its name is
    // read.
    tvSchemesChange(node);
    if (!projects.Locate(kProjectID, qint32(*id)))
        return;
    const QString text = node->text(0);
    // Painting and marking a node change it too; only a new name is written.
    if (projects.value(kName).toString() == text)
        return;
    // The new name is posted and sent at once; the node then moves to its sorted place.
    TdmUserColors::EditAndPost(projects, kName, text);
    applyUpdates();
    tvSchemes->PlaceSortedLater(node);
}

void TtoolWndMyColors::showPage(QWidget *page)
{
    pgcProperties->setCurrentWidget(page);
}

void TtoolWndMyColors::applyUpdates()
{
    // Every pending change is sent through the users dataset, with the module's error limit.
    lcldmUserColors->cdsUsers.ApplyUpdates(TdmUserColors::maxErrors);
}

void TtoolWndMyColors::applyColorUpdates()
{
    TClientDataSet &users = lcldmUserColors->cdsUsers;
    // Zero means the update went through; any other result reloads everything.
    if (users.ApplyUpdates(TdmUserColors::maxErrors) == 0)
        return;
    // Another client may have filled the harmony: this window counted only the
    // colours it had read. The refused rows leave with the old data.
    SaveIDList(tvSchemes, false);
    users.Close();
    lcldmUserColors->OpenUsers();
    ReloadTree();
}

void TtoolWndMyColors::NewHarmony1Execute()
{
    // A harmony needs a logged-in user.
    if (FUserID == -1 || !m_loggedIn)
        return;
    m_connection.Connect();
    // The id is taken from the connection before the row is appended.
    const int id = m_connection.GetNextProjectID();
    QTreeWidgetItem *parent = tvSchemes->currentItem();
    if (!parent)
        parent = rootNode();
    // An empty tree gets its root first, so the new harmony has a parent.
    if (!parent) {
        addRootOnly();
        parent = rootNode();
    }
    const auto parentId = TQORTreeView::NodeRecordId(parent);
    // The parent's own children come first, so that they are not taken for loaded.
    if (parentId && parent->childCount() == 0)
        parent->setExpanded(true);
    TClientDataSet &projects = lcldmUserColors->cdsProjects;
    const QString name = LoadStr(1033);
    projects.Append();
    // Setting a field can fail; the half-filled row is cancelled before the error goes on.
    try {
        projects.setValue(kProjectID, id);
        projects.setValue(kParentID, parentId ? qint32(*parentId) : 0);
        projects.setValue(kUserID, FUserID);
        projects.setValue(kName, name);
        // A row left without the flag would vanish under the tree's own filter.
        projects.setValue(kDeleted, 0);
    } catch (...) {
        projects.Cancel();
        throw;
    }
    TdmUserColors::PostOrCancel(projects);
    QTreeWidgetItem *node = nullptr;
    {
        ++m_filling;
        const auto done = qScopeGuard([this] { --m_filling; });
        // Adding the node, flagging it and sorting it happen under m_filling, so none of it is
        // taken for a rename.
        node = tvSchemes->AddLibraryNode(parent, name, id, true, 0);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        tvSchemes->PlaceSorted(node);
    }
    // Sent after the node is in place, then shown, selected and opened for naming; the name typed
    // there is written by tvSchemesEdited.
    applyUpdates();
    parent->setExpanded(true);
    tvSchemes->scrollToItem(node);
    tvSchemes->SelectNode(node);
    tvSchemes->editItem(node);
}

void TtoolWndMyColors::RenameHarmony1Execute()
{
    QTreeWidgetItem *node = tvSchemes->currentItem();
    if (node && TQORTreeView::NodeRecordId(node))
        tvSchemes->editItem(node);
}

void TtoolWndMyColors::DeleteHarmony1Execute()
{
    QTreeWidgetItem *node = tvSchemes->currentItem();
    const auto id = node ? TQORTreeView::NodeRecordId(node) : std::nullopt;
    if (!id)
        return;
    // Nothing is deleted without the user's yes.
    if (ShowMessageDlg(FormatStr(LoadStr(1120), {node->text(0)}), TMsgDlgType::mtWarning,
                       TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo)
        != mrYes)
        return;
    lcldmUserColors->DeleteProject(qint32(*id), true);
    QTreeWidgetItem *parent = node->parent();
    // The parent is selected first, so the current item is never the node about to be destroyed.
    tvSchemes->SelectNode(parent);
    ++m_filling;
    const auto done = qScopeGuard([this] { --m_filling; });
    // The node is cleared and destroyed under m_filling, so its removal is not taken for an edit.
    tvSchemes->Clear(node);
    delete node;
    UpdateActions();
}

void TtoolWndMyColors::Collapse1Execute()
{
    // Toggles the node between expanded and collapsed.
    if (QTreeWidgetItem *node = tvSchemes->currentItem())
        node->setExpanded(!node->isExpanded());
}

// --- The colours -------------------------------------------------------------------

bool TtoolWndMyColors::colorsOpen() const
{
    return lcldmUserColors->cdsUserColors.Active();
}

bool TtoolWndMyColors::colorsNotEmpty() const
{
    return colorsOpen() && !lcldmUserColors->cdsUserColors.IsEmpty();
}

QString TtoolWndMyColors::storedCode() const
{
    return lcldmUserColors->cdsUserColors.value(kQOR).toString();
}

void TtoolWndMyColors::mnuColorsPopup()
{
    // Whether the formulation program is installed is checked only when the colour menu opens;
    // UpdateActions and FormulateColor1Execute use that stored answer.
    FCanFormulate = IsMixwellInstalled();
    UpdateActions();
}

void TtoolWndMyColors::AddColor1Execute()
{
    TClientDataSet &colors = lcldmUserColors->cdsUserColors;
    // A harmony holds fewer than kMaxColors colours; when full, nothing opens.
    if (!colors.Active() || colors.RecordCount() >= kMaxColors)
        return;
    TChooseColorDlg chooser(this, m_currentColor, m_history, m_areas);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QString code = chooser.GetChosenCode();
    QString name;
    if (!AskColorName(this, name))
        return;
    // AddUserColor is given -1 as the id; the row is sent at once, and the page is shown again.
    int id = -1;
    lcldmUserColors->AddUserColor(name, code, id, QString());
    applyColorUpdates();
    rerunChange();
}

void TtoolWndMyColors::DeleteColor1Execute()
{
    if (!colorsNotEmpty())
        return;
    TClientDataSet &colors = lcldmUserColors->cdsUserColors;
    if (ShowMessageDlg(FormatStr(LoadStr(1036), {LoadStr(1035), colors.value(kName).toString()}),
                       TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo)
        != mrYes)
        return;
    // The current colour is deleted only after the user's yes, then sent.
    colors.Delete();
    applyColorUpdates();
}

void TtoolWndMyColors::RenameColor1Execute()
{
    if (!colorsNotEmpty())
        return;
    TClientDataSet &colors = lcldmUserColors->cdsUserColors;
    QString name = colors.value(kName).toString();
    if (!AskColorName(this, name))
        return;
    // Posted and sent at once, and the page is shown again.
    TdmUserColors::EditAndPost(colors, kName, name);
    applyColorUpdates();
    rerunChange();
}

void TtoolWndMyColors::CopyQOR1Execute()
{
    if (colorsNotEmpty())
        QGuiApplication::clipboard()->setText(storedCode());
}

void TtoolWndMyColors::FormulateColor1Execute()
{
    if (FCanFormulate && colorsNotEmpty())
        RunMixwell(storedCode());
}

void TtoolWndMyColors::Preview1Execute()
{
    // A preview needs colours and a picture open in the host.
    if (!colorsNotEmpty() || !m_host || !m_host->hasImage())
        return;
    TApplyColorsDlg dialog(this, kQOR, kName, &lcldmUserColors->cdsUserColors,
                           m_areas ? m_areas : TApplyColorsDlg::AreaTarget);
    dialog.exec();
}

void TtoolWndMyColors::PreviewColor1Execute()
{
    if (!colorsNotEmpty() || !m_host || !m_host->hasImage())
        return;
    // The same preview, limited to the current colour by its ColorID.
    RunOnCurrentRecordOnly(lcldmUserColors->cdsUserColors, kColorID, [this] { Preview1Execute(); });
}

void TtoolWndMyColors::DBColorScheme2DblClick()
{
    // Applying needs the current-colour window; without it, the double-click fails with this
    // error.
    if (!m_currentColor)
        throw Exception(QStringLiteral("Assertion failed: toolWndColor does not exist."));
    if (!colorsNotEmpty())
        return;
    const QString code = storedCode();
    // The stored code is turned into a colour, then set together with that code.
    const TColor color = TColorManager::QORtoTColor(code, true);
    m_currentColor->SetCurrentColor(color, code, TSyncView::svAll);
}

TDragColorObject *TtoolWndMyColors::DBColorScheme2StartDrag()
{
    if (!colorsNotEmpty())
        return nullptr;
    auto *payload = new TDragColorObject;
    payload->AddColor(lcldmUserColors->cdsUserColors.value(kName).toString(), storedCode(), QString());
    return payload;
}

bool TtoolWndMyColors::DBColorScheme2DragOver(const QObject *source, const QMimeData *data) const
{
    // Drops are refused from the swatches themselves and while no colours are open.
    if (source == DBColorScheme2 || !colorsOpen())
        return false;
    const auto colors = TDragColorObject::colorsFrom(data);
    return colors && !colors->empty();
}

void TtoolWndMyColors::DBColorScheme2DragDrop(const QObject *source, const QMimeData *data)
{
    if (!DBColorScheme2DragOver(source, data))
        return;
    const auto dropped = TDragColorObject::colorsFrom(data);
    TClientDataSet &colors = lcldmUserColors->cdsUserColors;
    int added = 0;
    std::exception_ptr failure;
    try {
        for (const TDragColor &entry : *dropped) {
            // Once the harmony already holds kMaxColors rows, the user is warned and the rest of
            // the drop is skipped.
            if (colors.RecordCount() > kMaxColors - 1) {
                ShowMessageDlgRes(1073, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
                break;
            }
            // A material name, when present, is stored as the code instead of the colour code.
            const QString code = entry.MaterialName.isEmpty() ? entry.Code : entry.MaterialName;
            TColor color;
            bool outOfGamut = false;
            // Entries whose code does not decode are skipped and do not count.
            if (!TDBColorScheme::ProcessColor(code, color, outOfGamut))
                continue;
            // Each colour asks for its own id: the next one may be another client's.
            int id = -1;
            lcldmUserColors->AddUserColor(entry.Name, code, id, entry.Name);
            ++added;
        }
    } catch (...) {
        // A failure is held until after the send, so the colours added before it are not lost.
        failure = std::current_exception();
    }
    // What was added before a failure is sent all the same.
    if (added > 0)
        applyColorUpdates();
    // The page is refreshed even when nothing was added.
    rerunChange();
    if (failure)
        std::rethrow_exception(failure);
}

bool TtoolWndMyColors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBColorScheme2) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag-enter event is also a drag-move event, so both are checked the same way.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (DBColorScheme2DragOver(drag->source(), drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // Drag events on the swatches are consumed whether they are accepted or not.
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const bool accepted = DBColorScheme2DragOver(drop->source(), drop->mimeData());
            if (accepted) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                // The drop is accepted before the colours are added; a failure while adding goes
                // to guarded.
                guarded([&] { DBColorScheme2DragDrop(drop->source(), drop->mimeData()); });
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return TDockingForm::eventFilter(watched, event);
}

// --- Commands ----------------------------------------------------------------------

void TtoolWndMyColors::UpdateActions()
{
    // May run from the event loop before the controls exist.
    if (!tvSchemes)
        return;
    QTreeWidgetItem *node = tvSchemes->currentItem();
    const bool project = node && TQORTreeView::NodeRecordId(node).has_value();
    // New harmonies need a logged-in user; renaming and deleting need a project node.
    NewHarmony1->setEnabled(FUserID != -1 && m_loggedIn);
    RenameHarmony1->setEnabled(project);
    DeleteHarmony1->setEnabled(project);
    TLibraryTree::UpdateCollapseAction(Collapse1, node);
    ManageUsers1->setEnabled(true);
    const TClientDataSet &colors = lcldmUserColors->cdsUserColors;
    // Adding is allowed only while the harmony is below kMaxColors.
    AddColor1->setEnabled(colors.Active() && colors.RecordCount() < kMaxColors);
    const bool some = colorsNotEmpty();
    DeleteColor1->setEnabled(some);
    RenameColor1->setEnabled(some);
    CopyQOR1->setEnabled(some);
    // This follows only the answer from the last colour-menu check; the command itself also needs
    // colours.
    FormulateColor1->setEnabled(FCanFormulate);
    // Both previews need colours and a picture open in the host.
    const bool preview = some && m_host && m_host->hasImage();
    Preview1->setEnabled(preview);
    PreviewColor1->setEnabled(preview);
}
