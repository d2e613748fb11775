/*
 * A tool window that can act as a drop target. Dropping another window, or a whole tab host, onto
 * it creates a new tab host with this window's geometry, then docks this window and every dropped
 * window into that host. Before docking, it stores its floating size in FQORUnDockWidth and
 * FQORUnDockHeight. CMFloat puts that size back once a float succeeds and resets both fields to
 * -1. m_dockSite is true only while FAcceptsClients is set and the window is not rolled up; both
 * SetMinimized and SetAcceptsClients recompute it.
 */
#include "DockingForm.h"

#include "TabHostForm.h"
#include "TinyButton.h"

TDockingForm::TDockingForm(QWidget *owner, const QString &name, QSize designSize)
    : TBaseToolWindowForm(owner, name, designSize)
    , FCreatedHeight(height())
{
}

TDockingForm::~TDockingForm() = default;

void TDockingForm::SetMinimized(bool value)
{
    TBaseToolWindowForm::SetMinimized(value);
    // Computed after the base call so it reads the new roll-up state; a rolled-up window stops
    // being a dock site.
    m_dockSite = FAcceptsClients && !Minimized();
    InitMinimizeButton();
}

void TDockingForm::SetAcceptsClients(bool accepts)
{
    if (accepts == FAcceptsClients)
        return;
    FAcceptsClients = accepts;
    m_dockSite = FAcceptsClients && !Minimized();
}

void TDockingForm::CMDockClientHandler(TBaseToolWindowForm *dropped)
{
    // A docked window already has a host of its own, so a drop onto it is ignored, as is a null or
    // self drop.
    if (!dropped || dropped == this || IsDocked())
        return;
    auto *host = new TTabHostForm(Owner());
    host->setGeometry(geometry());

    // A window that accepts drops is never rolled up here.
    FQORUnDockWidth = width();
    FQORUnDockHeight = height();
    // The size is taken before ManualDock, so CMFloat later restores the floating size rather than
    // the page's size.
    ManualDock(host);

    if (auto *droppedHost = qobject_cast<TTabHostForm *>(dropped)) {
        // With the undock handler detached, RequestUnDock allows every window to leave without
        // running PageControl1UnDock, so the emptying host does not float them back out.
        droppedHost->SetUnDockAttached(false);
        const QList<TBaseToolWindowForm *> windows = droppedHost->DockedWindows();
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            TBaseToolWindowForm *window = *it;
            ClearIndustryHarmonyItems(window);
            window->SetMinimized(false);
            window->ManualDock(host);
        }
        // Emptied and hidden; the next layout load frees it.
        droppedHost->close();
    } else {
        ClearIndustryHarmonyItems(dropped);
        if (auto *form = qobject_cast<TDockingForm *>(dropped)) {
            form->SetMinimized(false);
            form->FQORUnDockWidth = form->width();
            form->FQORUnDockHeight = form->height();
        }
        dropped->ManualDock(host);
    }
    if (!host->IsShown())
        host->show();
    btnMinimize()->update();
}

void TDockingForm::CMFloat(const QRect &bounds)
{
    if (!ManualFloat(bounds))
        return;
    // Width and height are restored separately; -1 in either field means that dimension keeps its
    // current value.
    if (FQORUnDockWidth != -1) {
        resize(FQORUnDockWidth, height());
        FQORUnDockWidth = -1;
    }
    if (FQORUnDockHeight != -1) {
        resize(width(), FQORUnDockHeight);
        FQORUnDockHeight = -1;
    }
    btnMinimize()->update();
}

void TDockingForm::MakeVisible()
{
    if (IsShown() && IsDocked())
        HostDockSite()->SetShown(true);
}

int TDockingForm::GetQORUnDockWidth() const
{
    return FQORUnDockWidth == -1 ? width() : FQORUnDockWidth;
}

int TDockingForm::GetQORUnDockHeight() const
{
    return FQORUnDockHeight == -1 ? height() : FQORUnDockHeight;
}
