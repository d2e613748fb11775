#pragma once

#include "DockingForm.h"
#include "LibraryTree.h"

#include <QString>

class QAction;
class QItemSelectionModel;
class QLabel;
class QMenu;
class QMimeData;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QTreeWidgetItem;
class TAreaColorTarget;
class TColorHistory;
class TCurrentColor;
class TDBColorScheme;
class TDragColorObject;
class TdmUserColors;
class TPictureHost;

namespace tw {
class TClientDataSetModel;
class TColorLibConnection;
} // namespace tw

// "My Colors": the colour projects ("harmonies") of the logged-in user as a tree, each
// holding up to five colours shown as swatches. Colours come in by dropping them on the
// swatches or through "Add New Color"; they go out by double-click (the current colour),
// by dragging, as a copied code, to the formulation program or onto the picture's areas.
class TtoolWndMyColors : public TDockingForm
{
    Q_OBJECT

public:
    // `currentColor`, `host`, `history` and `areas` may be null (no such window).
    TtoolWndMyColors(QWidget *owner, tw::TColorLibConnection &connection, TCurrentColor *currentColor,
                     TPictureHost *host, TColorHistory *history = nullptr, TAreaColorTarget *areas = nullptr);
    ~TtoolWndMyColors() override;

    // Clears the tree, freeing the node data.
    void ClearTree() override;
    void ReloadTree() override;
    void LoadSettings();
    void SaveSettings();

    // Handlers.
    void Login();
    void tvSchemesChange(QTreeWidgetItem *node);
    void tvSchemesExpanding(QTreeWidgetItem *node);
    void tvSchemesEdited(QTreeWidgetItem *node);
    void DBColorScheme2DblClick();
    // The payload of a drag from the swatches; none for an empty project.
    TDragColorObject *DBColorScheme2StartDrag();
    // Whether `data` dragged from `source` may be dropped on the swatches.
    bool DBColorScheme2DragOver(const QObject *source, const QMimeData *data) const;
    void DBColorScheme2DragDrop(const QObject *source, const QMimeData *data);
    void mnuColorsPopup();
    void NewHarmony1Execute();
    void RenameHarmony1Execute();
    void DeleteHarmony1Execute();
    void Collapse1Execute();
    void ManageUsers1Execute();
    void AddColor1Execute();
    void DeleteColor1Execute();
    void RenameColor1Execute();
    void CopyQOR1Execute();
    void FormulateColor1Execute();
    void Preview1Execute();
    void PreviewColor1Execute();
    void UpdateActions();

    // The one panel of the status bar.
    QString StatusText() const;

    TdmUserColors *lcldmUserColors = nullptr;
    int FUserID = -1;
    bool FAutoLogin = false;
    bool FCanFormulate = false;

    TLibraryTree *tvSchemes = nullptr;
    QStackedWidget *pgcProperties = nullptr;
    QWidget *tsEmpty = nullptr;
    QWidget *tsUserColors = nullptr;
    TDBColorScheme *DBColorScheme2 = nullptr;
    tw::TClientDataSetModel *srcUserColors = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolBar *tbHarmonies = nullptr;
    QToolBar *tbColors = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QMenu *mnuTree = nullptr;
    QMenu *mnuColors = nullptr;
    QAction *DownloadColorSchemes1 = nullptr;
    QAction *NewHarmony1 = nullptr;
    QAction *Collapse1 = nullptr;
    QAction *DeleteHarmony1 = nullptr;
    QAction *RenameHarmony1 = nullptr;
    QAction *ManageUsers1 = nullptr;
    QAction *AddColor1 = nullptr;
    QAction *CopyQOR1 = nullptr;
    QAction *FormulateColor1 = nullptr;
    QAction *DeleteColor1 = nullptr;
    QAction *RenameColor1 = nullptr;
    QAction *Preview1 = nullptr;
    QAction *PreviewColor1 = nullptr;

    static constexpr int kMaxColors = 5;
    static constexpr char kSettingsKey[] = "\\MyColorsTools";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;
    void FormStartDock() override;

private:
    void buildActions();
    void buildControls();
    void showPage(QWidget *page);
    void showUser();
    void addRootOnly();
    QTreeWidgetItem *rootNode() const;
    bool colorsOpen() const;
    bool colorsNotEmpty() const;
    QString storedCode() const;
    void applyUpdates();
    // Applies a change of the current harmony's colours; when the service refused a
    // row, reads the user's harmonies again so the window shows what is stored.
    void applyColorUpdates();
    void rerunChange();

    tw::TColorLibConnection &m_connection;
    TCurrentColor *m_currentColor;
    TPictureHost *m_host;
    TColorHistory *m_history;
    TAreaColorTarget *m_areas;
    QLabel *m_statusPanel = nullptr;
    QItemSelectionModel *m_colorsSelection = nullptr;
    bool m_loginPosted = false;
    bool m_loggedIn = false;
    int m_filling = 0;
};

// The program's My Colors window while it exists; set by its constructor.
extern TtoolWndMyColors *toolWndMyColors;
