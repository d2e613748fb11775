#pragma once

#include "DockingForm.h"
#include "LibraryTree.h"

#include <QPoint>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QStackedWidget;
class QTableView;
class QToolBar;
class QTreeWidgetItem;
class TCurrentColor;
class TDragColorObject;
class TdmCCSchemes;
class TPictureHost;

namespace tw {
class TClientDataSet;
class TClientDataSetModel;
class TColorLibConnection;
} // namespace tw

// "Industry Color Palette": the paint makers' colour charts of the local colour
// database as a tree of industries, companies and products, with the colours of the
// selected product in a grid. A colour is applied by a double-click, dragged, copied
// as its code or sent to the formulation program.
class TtoolWndIndustry : public TDockingForm
{
    Q_OBJECT

public:
    // `currentColor` and `host` may be null (no colour window, no picture).
    TtoolWndIndustry(QWidget *owner, tw::TColorLibConnection &connection, TCurrentColor *currentColor,
                     TPictureHost *host);
    ~TtoolWndIndustry() override;

    TQORTreeView *ReloadableTree() const override;
    // Clears the tree, freeing the node data.
    void ClearTree() override;
    void ReloadTree() override;

    // Selects the colour of a search result with the fields CategoryID, CompanyID,
    // ProductID and ColorID; starts at the top-level nodes without a node.
    void GotoColor(QTreeWidgetItem *node, tw::TClientDataSet &dataset);

    // Handlers.
    void tvSchemesChange(QTreeWidgetItem *node);
    void tvSchemesExpanding(QTreeWidgetItem *node);
    void wwDBGrid1DblClick();
    void lblURLClick();
    // The payload of a drag from the grid; none for an empty grid or a code that does not decode.
    TDragColorObject *wwDBGrid1StartDrag();
    void mnuGridPopup();
    void DownloadColors1Execute();
    void SearchColor1Execute();
    void Collapse1Execute();
    void CopyQOR1Execute();
    void FormulateColor1Execute();
    void UpdateActions();

    // The empty tree's text, drawn centred in the tree.
    static QString EmptyTreeText();

    TdmCCSchemes *lcldmSchemes = nullptr;
    TLibraryTree *tvSchemes = nullptr;
    QStackedWidget *pgcProperties = nullptr;
    QWidget *tsEmpty = nullptr;
    QWidget *tsCompany = nullptr;
    QWidget *tsProducts = nullptr;
    QWidget *tsGridColors = nullptr;
    QLabel *lblCompanyName = nullptr;
    QLabel *lblPhone = nullptr;
    QLabel *lblURL = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *mnuTree = nullptr;
    QMenu *mnuGrid = nullptr;
    QAction *DownloadColors1 = nullptr;
    QAction *SearchColor1 = nullptr;
    QAction *Collapse1 = nullptr;
    QAction *CopyQOR1 = nullptr;
    QAction *FormulateColor1 = nullptr;
    bool FCanFormulate = false;

    // The number of the message posted to itself on show.
    static constexpr int kReloadMessage = 2025;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;

private:
    void buildControls();
    void buildActions();
    QTreeWidgetItem *childWithId(QTreeWidgetItem *parent, qint64 id) const;
    void showPage(QWidget *page);
    void showCompany();
    QString currentCode() const;

    tw::TClientDataSetModel *m_colorsModel = nullptr;
    TCurrentColor *m_currentColor;
    TPictureHost *m_host;
    QPoint m_pressPoint;
    bool m_pressed = false;
    bool m_reloadPosted = false;
};

// The program's industry palette while it exists; set by its constructor.
extern TtoolWndIndustry *toolWndIndustry;
