/*
 * Keeps docked tool windows as the tabs of a QTabWidget. A window leaving a host of two or fewer
 * pages makes the host float all its windows out and free itself. Three flags (m_unDockAttached,
 * m_dockDropAttached, m_changeAttached) switch off the matching handlers while windows are being
 * moved in bulk, so those moves do not re-run them. The host is freed in one of two ways: Release
 * deletes it later, and postFreeingClose posts a close that deletes it. Both first take it off the
 * tool-window list and clear its name. Tab presses on the tab bar are watched to turn a drag past
 * the bar into an undock.
 */
#include "TabHostForm.h"

#include "DockingForm.h"
#include "TinyButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Returns the first free name. For example, with "TabHostForm" and "TabHostForm_1" taken, it
// returns "TabHostForm_2".
QString freeHostName()
{
    const QString base = QStringLiteral("TabHostForm");
    if (!TBaseToolWindowForm::FindWindowByName(base))
        return base;
    for (int i = 1;; ++i) {
        const QString name = base + QLatin1Char('_') + QString::number(i);
        if (!TBaseToolWindowForm::FindWindowByName(name))
            return name;
    }
}

QSize floatingSize(const TBaseToolWindowForm *window, const TTabHostForm *host)
{
    // A docking form gives its remembered floating size, or its current size when none is
    // remembered; other windows take the host's size.
    if (auto *form = qobject_cast<const TDockingForm *>(window))
        return {form->GetQORUnDockWidth(), form->GetQORUnDockHeight()};
    return host->size();
}

} // namespace

TTabHostForm::TTabHostForm(QWidget *owner)
    : TBaseToolWindowForm(owner, freeHostName(), QSize(200, 150))
    , m_pageControl(new QTabWidget(ClientArea()))
{
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pageControl);
    m_pageControl->setDocumentMode(true);
    // Lets eventFilter see presses and releases on the tabs, so it can detect a tab dragged out of
    // the bar.
    m_pageControl->tabBar()->installEventFilter(this);
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] {
        // Cleared while the host dissolves, so page changes caused by removing tabs do not reset
        // the help context.
        if (m_changeAttached)
            PageControl1Change();
    });
    // A docked window's minimum holds in the host as it does floating.
    SetMinimumFromLayout();
}

TTabHostForm::~TTabHostForm()
{
    // A QTabWidget deletes its page widgets along with it, so the windows are floated out first to
    // survive the host.
    floatOutAll();
}

QList<TBaseToolWindowForm *> TTabHostForm::DockedWindows() const
{
    QList<TBaseToolWindowForm *> windows;
    for (int i = 0; i < m_pageControl->count(); ++i) {
        if (auto *window = qobject_cast<TBaseToolWindowForm *>(m_pageControl->widget(i)))
            windows.append(window);
    }
    return windows;
}

void TTabHostForm::SetMinimized(bool value)
{
    TBaseToolWindowForm::SetMinimized(value);
    m_pageControl->setVisible(!Minimized());
}

void TTabHostForm::UpdateCaption(const TBaseToolWindowForm *except)
{
    QStringList captions;
    for (const TBaseToolWindowForm *window : DockedWindows()) {
        if (window != except)
            captions.append(window->windowTitle());
    }
    setWindowTitle(captions.join(QStringLiteral(", ")));
}

void TTabHostForm::InsertPage(TBaseToolWindowForm *window)
{
    ++window->m_internalVisibility;
    // The guard lowers the counter again on every exit, including an exception from becomeDocked
    // or addTab.
    const auto done = qScopeGuard([window] { --window->m_internalVisibility; });
    window->becomeDocked(this);
    m_pageControl->addTab(window, window->windowTitle());
}

void TTabHostForm::RemovePage(TBaseToolWindowForm *window)
{
    ++window->m_internalVisibility;
    const auto done = qScopeGuard([window] { --window->m_internalVisibility; });
    const int index = m_pageControl->indexOf(window);
    if (index >= 0)
        m_pageControl->removeTab(index);
    // Cleared even when the window was not found among the pages.
    window->m_host = nullptr;
}

void TTabHostForm::NotifyDockDrop(TBaseToolWindowForm *window)
{
    if (m_dockDropAttached)
        PageControl1DockDrop(window);
}

bool TTabHostForm::RequestUnDock(TBaseToolWindowForm *client, TBaseToolWindowForm *newTarget)
{
    if (!m_unDockAttached)
        return true;
    bool allow = true;
    PageControl1UnDock(client, newTarget, allow);
    return allow;
}

void TTabHostForm::PageControl1UnDock(TBaseToolWindowForm *client, TBaseToolWindowForm *newTarget, bool &allow)
{
    // A drag back onto this same host is refused.
    if (newTarget == this) {
        allow = false;
        return;
    }
    // With three pages, one leaves and the caption is rebuilt from the other two. With two, both
    // float out, because a host is never left holding a single window.
    if (m_pageControl->count() > 2) {
        UpdateCaption(client);
        ClearIndustryHarmonyItems(client);
        return;
    }
    // Two pages or fewer: the host dissolves.
    m_unDockAttached = false;
    m_changeAttached = false;
    const QPoint at = pos();
    const QList<TBaseToolWindowForm *> windows = DockedWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        TBaseToolWindowForm *window = *it;
        ClearIndustryHarmonyItems(window);
        // Every window is placed at the host's position, each with its own floating size.
        const QRect bounds(at, floatingSize(window, this));
        window->ManualFloat(bounds);
        window->setGeometry(bounds);
    }
    FFreeOnClose = true;
    postFreeingClose();
}

void TTabHostForm::PageControl1DockDrop(TBaseToolWindowForm *source)
{
    if (auto *droppedHost = qobject_cast<TTabHostForm *>(source)) {
        if (droppedHost == this)
            return;
        m_dockDropAttached = false;
        const auto reattach = qScopeGuard([this] { m_dockDropAttached = true; });
        // Guards run in reverse order: the dropped host is released before the drop handler is
        // reattached.
        const auto freeDropped = qScopeGuard([droppedHost] { droppedHost->Release(); });
        // The dropped host is floated first to this host's position at its undock size; then its
        // windows move over page by page.
        droppedHost->ManualFloat(QRect(pos(), QSize(droppedHost->UndockWidth(), droppedHost->UndockHeight())));
        droppedHost->m_unDockAttached = false;
        const QList<TBaseToolWindowForm *> windows = droppedHost->DockedWindows();
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            TBaseToolWindowForm *window = *it;
            ClearIndustryHarmonyItems(window);
            window->SetMinimized(false);
            window->ManualDock(this);
        }
    } else if (source) {
        ClearIndustryHarmonyItems(source);
        source->SetMinimized(false);
    }
    UpdateCaption(nullptr);
    btnMinimize()->update();
    PageControl1Change();
}

void TTabHostForm::PageControl1Change()
{
    // Clamped to the last tool window in case the current tab is not one. For example,
    // currentIndex 2 with two tool windows gives index 1. With no pages the index is -1 and
    // nothing changes.
    const int index = std::min(m_pageControl->currentIndex(), int(DockedWindows().size()) - 1);
    if (index >= 0)
        SetHelpContext(DockedWindows().at(index)->HelpContext());
}

void TTabHostForm::floatOutAll()
{
    m_unDockAttached = false;
    const QPoint at = pos();
    const QList<TBaseToolWindowForm *> windows = DockedWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->ManualFloat(QRect(at, floatingSize(*it, this)));
}

void TTabHostForm::Release()
{
    LeaveToolWindowList();
    // With the name cleared, FindWindowByName no longer finds the host, so freeHostName may hand
    // its name out again at once.
    setObjectName(QString());
    floatOutAll();
    SetShown(false);
    deleteLater();
}

void TTabHostForm::postFreeingClose()
{
    // Until the posted close frees it, nothing may find this host and reuse it.
    LeaveToolWindowList();
    setObjectName(QString());
    // Queued, so the close runs from the event loop after the current undock call has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TTabHostForm::closeEvent(QCloseEvent *event)
{
    // Without FFreeOnClose a close only hides the host. With it, the attribute is set before the
    // close completes, so this close deletes the host.
    if (FFreeOnClose) {
        floatOutAll();
        setAttribute(Qt::WA_DeleteOnClose);
    }
    event->accept();
}

void TTabHostForm::hideEvent(QHideEvent *event)
{
    TBaseToolWindowForm::hideEvent(event);
    for (TBaseToolWindowForm *window : DockedWindows())
        window->FormHide();
}

bool TTabHostForm::event(QEvent *event)
{
    // Activation refreshes the help context from the current tab.
    if (event->type() == QEvent::WindowActivate && m_pageControl->count() > 0 && !DockedWindows().isEmpty())
        PageControl1Change();
    return TBaseToolWindowForm::event(event);
}

bool TTabHostForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pageControl->tabBar())
        return TBaseToolWindowForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // tabAt gives -1 when the press is not on a tab, which rules out a drag on release.
            m_tabDragIndex = m_pageControl->tabBar()->tabAt(mouse->position().toPoint());
            m_tabDragStart = mouse->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Reset on every release, so each drag needs a new press.
        const int index = std::exchange(m_tabDragIndex, -1);
        const QPoint at = mouse->globalPosition().toPoint();
        // A drag counts only when the left button was pressed on a tab, moved at least the
        // start-drag distance, and was released outside the tab bar. Returning true swallows that
        // release.
        if (mouse->button() == Qt::LeftButton && index >= 0
            && (at - m_tabDragStart).manhattanLength() >= QApplication::startDragDistance()
            && !m_pageControl->tabBar()->rect().contains(mouse->position().toPoint())) {
            if (auto *client = qobject_cast<TBaseToolWindowForm *>(m_pageControl->widget(index))) {
                UndockByDrag(client, at);
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return TBaseToolWindowForm::eventFilter(watched, event);
}

void TTabHostForm::UndockByDrag(TBaseToolWindowForm *client, const QPoint &globalPos)
{
    if (client->HostDockSite() != this)
        return;
    TBaseToolWindowForm *target = FindDropTarget(globalPos, nullptr);
    // Dropping onto this host itself is refused through PageControl1UnDock, so the window stays
    // docked.
    if (target == this) {
        bool allow = true;
        PageControl1UnDock(client, this, allow);
        return;
    }
    // When the drop onto the target fails, or there is no target, the window floats at the release
    // point.
    if (target && DropToolWindow(client, target))
        return;
    // The float of a drag takes the size the window had when it was docked; CMFloat
    // then puts back the size remembered by a drop onto a window, when there is one.
    const QRect bounds(globalPos, QSize(client->UndockWidth(), client->UndockHeight()));
    if (auto *form = qobject_cast<TDockingForm *>(client))
        form->CMFloat(bounds);
    else
        client->ManualFloat(bounds);
}
