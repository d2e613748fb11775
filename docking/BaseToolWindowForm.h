#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QTreeWidgetItem;
class QVBoxLayout;
class TQORTreeView;
class TTabHostForm;
class TTinyButton;
class TToolWindowTitleBar;

// A floating palette of the main program: a frameless tool window owned by the main
// window (so it stays above that window only), with a caption of its own that carries
// the roll-up button. It can be rolled up to its caption and docked into a tab host.
//
// While the main window is minimized its palettes are hidden by the program itself, not
// left to the window manager (not every manager minimizes a window's tool windows with
// it), and come back at their places and sizes when it is restored.
//
// Qt reports a window on a hidden tab page as not visible, so each tool window keeps its
// own shown state: IsShown(). Floating windows follow show() and hide(); for a docked
// window use SetShown().
class TBaseToolWindowForm : public QWidget
{
    Q_OBJECT

public:
    // `owner` is the main window; `name` the component name that layouts use.
    TBaseToolWindowForm(QWidget *owner, const QString &name, QSize designSize);
    ~TBaseToolWindowForm() override;

    QWidget *Owner() const noexcept { return m_owner; }
    // Where the window's controls go.
    QWidget *ClientArea() const noexcept { return m_client; }
    TToolWindowTitleBar *TitleBar() const noexcept { return m_titleBar; }
    TTinyButton *btnMinimize() const noexcept;

    // Roll-up to the caption.
    bool Minimized() const noexcept { return FMinimized; }
    virtual void SetMinimized(bool value);
    int RestoreHeight() const noexcept { return FRestoreHeight; }
    void SetRestoreHeight(int height) noexcept { FRestoreHeight = height; }
    // The height of a rolled-up window: its caption and frame.
    static int CaptionHeight();

    void InitParams();
    void InitMinimizeButton();
    void ArrangeTitleButtons();
    // Hides or shows every control of the window but the caption.
    void HideChildren(bool hide);

    // The window's own shown state.
    bool IsShown() const noexcept { return m_shown; }
    void SetShown(bool shown);
    void setVisible(bool visible) override;

    // Docked windows are available when they and their host are shown.
    bool GetAvailable() const;

    // Docking. The undock size is the size a window had when it was last docked.
    TTabHostForm *HostDockSite() const noexcept { return m_host; }
    bool IsDocked() const noexcept { return m_host != nullptr; }
    // Docks into the host's page control; false when the current host refused to let go.
    bool ManualDock(TTabHostForm *host);
    // Floats at the bounds (screen coordinates); false when the current host refused.
    bool ManualFloat(const QRect &bounds);
    int UndockWidth() const noexcept { return m_undockSize.width(); }
    int UndockHeight() const noexcept { return m_undockSize.height(); }
    // Whether another tool window may be dropped onto this one now.
    virtual bool IsDockSite() const { return false; }
    // Whether the window may be dropped into a tab host or onto another window.
    virtual bool IsDockable() const { return true; }

    int HelpContext() const noexcept { return m_helpContext; }
    void SetHelpContext(int context) noexcept { m_helpContext = context; }

    // A window whose tree must be emptied before a dock, undock or float and filled again
    // afterwards returns that tree; the others return none.
    virtual TQORTreeView *ReloadableTree() const { return nullptr; }
    virtual void ClearTree() {}
    virtual void ReloadTree() {}
    // Called by a tab host that is being hidden, for each window docked in it.
    virtual void FormHide() {}
    // Called before the window is docked, undocked or floated by a drop.
    virtual void FormStartDock() {}

    // The saved selection path of a tree, as record ids from the root down.
    const QList<quint32> &FIDList() const noexcept { return m_idList; }
    void SaveIDList(TQORTreeView *tree, bool keepExisting);
    void RestoreSelection(TQORTreeView *tree, QTreeWidgetItem *startNode);
    void CleanIDList() { m_idList.clear(); }

    // Every live tool window, tab hosts included, in creation order.
    static QList<TBaseToolWindowForm *> GetToolWindowList();
    static TBaseToolWindowForm *FindWindowByName(const QString &name);
    // Hides every shown window (a docked one through its host) and remembers them.
    static void SaveVisibleWindows();
    static QList<QPointer<TBaseToolWindowForm>> SavedVisibleWindows();
    static void ClearIndustryHarmonyItems(TBaseToolWindowForm *window);
    static void ReloadIndustryHarmonyItems(TBaseToolWindowForm *window);
    // The main window's "Show/Hide All Palettes" action, run by Ctrl+Shift+F12.
    static void SetPalettesAction(QAction *action);

    // The topmost floating, shown tool window under the point, other than `except`.
    static TBaseToolWindowForm *FindDropTarget(const QPoint &globalPos, const TBaseToolWindowForm *except);
    // Drops `dragged` onto `target` as a mouse drop would; false when the target refuses.
    static bool DropToolWindow(TBaseToolWindowForm *dragged, TBaseToolWindowForm *target);

    // Resize events reach FormResize only while attached (the loader detaches it while
    // it docks windows into a host).
    void SetOnResizeAttached(bool attached) noexcept { m_onResizeAttached = attached; }
    bool OnResizeAttached() const noexcept { return m_onResizeAttached; }

    // Caption mouse handling (called by the title bar).
    void CaptionButtonPressed();
    void BeginCaptionDrag(const QPoint &globalPos);
    void MoveCaptionDrag(const QPoint &globalPos);
    void EndCaptionDrag(const QPoint &globalPos);
    // Raises the window and remembers it as the topmost one.
    void BringToFront();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    virtual void FormResize();
    virtual void FormShow();
    // The smallest size the window takes while not rolled up (never below the caption's);
    // the window grows to it at once.
    void SetNormalMinimumSize(QSize size);
    // From now on the smallest size is what the layout needs, taken again whenever the
    // layout changes: smaller, controls of a fixed or least size would be cut off or lie
    // over one another. Docked, the host is held to it too.
    void SetMinimumFromLayout();
    bool FormCanResize() const noexcept { return !FMinimized; }
    virtual void FormKeyDown(QKeyEvent *event);

    void LeaveToolWindowList();

private:
    friend class TTabHostForm;
    friend class TOwnerStateWatcher;

    // Whether the window stays hidden now because its main window is minimized; it is
    // then remembered and shown when the main window comes back.
    bool deferredWhileOwnerMinimized(bool visible);
    void hideWithOwner();
    // Whether the window came back.
    bool showWithOwner();
    void rollUpInsteadOfWindowState();

    // Moves between floating and docked form; the host handles its page control.
    void becomeDocked(TTabHostForm *host);
    void becomeFloating(const QRect &bounds);
    void setQtVisible(bool visible);
    void applyFrame();
    Qt::Edges edgesAt(const QPoint &pos) const;

    QPointer<QWidget> m_owner;
    TToolWindowTitleBar *m_titleBar = nullptr;
    QWidget *m_client = nullptr;
    QVBoxLayout *m_layout = nullptr;
    TTabHostForm *m_host = nullptr;
    bool FMinimized = false;
    int FRestoreHeight = 0;
    QSize m_undockSize;
    QSize m_normalMinimum;
    bool m_shown = false;
    int m_internalVisibility = 0;
    bool m_onResizeAttached = true;
    bool m_minimumFromLayout = false;
    bool m_changingState = false;
    // Hidden because the main window is minimized, with the bounds to come back at.
    bool m_hiddenWithOwner = false;
    QRect m_boundsBeforeOwnerMinimized;
    int m_helpContext = 0;
    QList<quint32> m_idList;
    quint64 m_raiseSerial = 0;

    // A drag of the caption or of the frame.
    bool m_captionDrag = false;
    bool m_captionMoved = false;
    QPoint m_dragStart;
    QPoint m_windowStart;
    Qt::Edges m_resizeEdges;
    QRect m_resizeStart;
};
