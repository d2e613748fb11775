#pragma once

#include "DockingForm.h"
#include "LibraryTree.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
class QTreeWidgetItem;
class TCurrentColor;
class TDragColorObject;
class TPictureHost;
class TfrmSearchColor;

namespace tw {
class TClientDataSet;
} // namespace tw

// What the industry palette and the harmonies browser share: a lazy tree of
// industries, companies and the company's colour lists over a page control (an empty
// page, the company page with its web link, the colours), the colours applied by a
// double-click, dragged, copied as their code or sent to the formulation program, and
// search results selected in the tree. The tree is filled when the window is first
// shown and around each re-dock.
class TColorLibraryWindow : public TDockingForm
{
    Q_OBJECT

public:
    ~TColorLibraryWindow() override;

    TQORTreeView *ReloadableTree() const override;
    // Clears the tree, freeing the node data.
    void ClearTree() override;
    void ReloadTree() override;

    // Selects the colour of a search result: its industry among the top-level nodes
    // (CategoryID), the company and the colour list below it, then the colour; starts
    // at the top-level nodes without a node.
    void GotoColor(QTreeWidgetItem *node, tw::TClientDataSet &dataset);

    // Handlers.
    void tvSchemesChange(QTreeWidgetItem *node);
    void tvSchemesExpanding(QTreeWidgetItem *node);
    void lblURLClick();
    // The colour menu opens: whether the formulation program is installed.
    void ColorsMenuPopup();
    void Collapse1Execute();
    void CopyQOR1Execute();
    void FormulateColor1Execute();
    virtual void UpdateActions();

    // Applies the current colour: the colour window makes it current, and the selected
    // area (when not locked) takes its code and "company: colour" as its material name.
    void ApplyCurrentColor();
    // The payload of a drag of the current colour; none for no colour or a code that
    // does not decode.
    TDragColorObject *CurrentColorPayload() const;

    // The empty tree's text, drawn centred in the tree.
    static QString EmptyTreeText();

    TLibraryTree *tvSchemes = nullptr;
    QStackedWidget *pgcProperties = nullptr;
    QWidget *tsEmpty = nullptr;
    QWidget *tsCompany = nullptr;
    QLabel *lblCompanyName = nullptr;
    QLabel *lblPhone = nullptr;
    QLabel *lblURL = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *mnuTree = nullptr;
    QAction *Collapse1 = nullptr;
    QAction *CopyQOR1 = nullptr;
    QAction *FormulateColor1 = nullptr;
    bool FCanFormulate = false;

protected:
    // `currentColor` and `host` may be null (no colour window, no picture).
    TColorLibraryWindow(QWidget *owner, const QString &name, TCurrentColor *currentColor, TPictureHost *host);

    using TNodeRows = QList<std::pair<QString, qint64>>;
    struct TChildren
    {
        TNodeRows rows;
        bool haveChildren = false; // the children can be expanded in turn
        int image = 0;             // 0 a folder, 1 a colour list
    };

    // The datasets of the colours shown and of the companies.
    virtual tw::TClientDataSet &ColorsDataSet() const = 0;
    virtual tw::TClientDataSet &CompaniesDataSet() const = 0;
    // Opens the industries and lists the roots; false leaves the tree empty.
    virtual bool OpenRoots(TNodeRows &rows) = 0;
    // The children of a level-0 or level-1 node with that id.
    virtual TChildren ChildRows(QTreeWidgetItem *node, int level, qint64 id) = 0;
    // Puts the datasets on the node (its parents are handled) and names the page to
    // show; none keeps the page.
    virtual QWidget *SelectNode(int level, qint64 id) = 0;
    // The search result's field of the child at level + 1 (the colour's at level 2).
    virtual QString GotoField(int level) const = 0;
    // Moves the colour view to the dataset's current row and focuses it when it can.
    virtual void FocusColor() = 0;

    // Shows a colour search modally; its "&Go to Color" selects the result here.
    void RunSearch(TfrmSearchColor &search);
    // An action whose handler runs guarded.
    QAction *MakeAction(const QString &caption, std::function<void()> execute);
    // The (text, id) rows of a dataset's visible rows.
    static TNodeRows NodeRows(const tw::TClientDataSet &ds, const QString &textField, const QString &idField);
    void showPage(QWidget *page);
    // Shows the current company on the company page.
    void ShowCompany();
    // The trimmed code of the current colour; empty without one.
    QString CurrentCode() const;
    // Adds a page to the page control.
    void AddPage(QWidget *page);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;

    TCurrentColor *m_currentColor;
    TPictureHost *m_host;

private:
    QTreeWidgetItem *childWithId(QTreeWidgetItem *parent, qint64 id) const;

    bool m_reloadPosted = false;
};
