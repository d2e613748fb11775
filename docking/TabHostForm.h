#pragma once

#include "BaseToolWindowForm.h"

class QTabWidget;

// A tool window whose page control holds docked tool windows as tabs. Hosts are named
// "TabHostForm", "TabHostForm_1", ... (the first name no live tool window has).
//
// Freeing a host never frees the windows docked in it: they are floated out first.
class TTabHostForm : public TBaseToolWindowForm
{
    Q_OBJECT

public:
    explicit TTabHostForm(QWidget *owner);
    ~TTabHostForm() override;

    QTabWidget *PageControl1() const noexcept { return m_pageControl; }
    // The docked windows in page order.
    QList<TBaseToolWindowForm *> DockedWindows() const;

    void SetMinimized(bool value) override;

    // Caption := the captions of the docked windows but `except`, joined by ", ".
    void UpdateCaption(const TBaseToolWindowForm *except);

    // Drag handling of the page control.
    bool PageControl1DockOver() const noexcept { return !Minimized(); }
    void PageControl1DockDrop(TBaseToolWindowForm *source);
    void PageControl1UnDock(TBaseToolWindowForm *client, TBaseToolWindowForm *newTarget, bool &allow);
    void PageControl1Change();

    // Whether a close frees the host instead of hiding it.
    bool FreeOnClose() const noexcept { return FFreeOnClose; }
    void SetUnDockAttached(bool attached) noexcept { m_unDockAttached = attached; }

    // Floats the docked windows out, takes the host off the tool-window list and its
    // name away at once, and deletes it when control returns to the event loop.
    void Release();

    // A tab dragged out of the page control and dropped at a screen point.
    void UndockByDrag(TBaseToolWindowForm *client, const QPoint &globalPos);

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TBaseToolWindowForm;

    // Asks the page control's undock handler (when attached) whether the client may leave.
    bool RequestUnDock(TBaseToolWindowForm *client, TBaseToolWindowForm *newTarget);
    void InsertPage(TBaseToolWindowForm *window);
    void RemovePage(TBaseToolWindowForm *window);
    void NotifyDockDrop(TBaseToolWindowForm *window);
    void floatOutAll();
    void postFreeingClose();

    QTabWidget *m_pageControl;
    bool FFreeOnClose = false;
    bool m_unDockAttached = true;
    bool m_dockDropAttached = true;
    bool m_changeAttached = true;
    int m_tabDragIndex = -1;
    QPoint m_tabDragStart;
};
